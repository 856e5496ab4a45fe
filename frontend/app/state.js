'use strict';
// The page's state: every top-level variable that changes while the page lives, and how
// start-up fixes the values that depend on the host's answers.
/* global MAPS -- catalogue.js */
/* global startingProfileRecord -- app/profiles.js */
/* exported APP_VERSION, COPY_RECORD_KEY, IS_PORTABLE, PORTABLE_SUFFIX, PROFILES_KEY,
  PROFILES_RECORD, PROGRESS_KEY, STORAGE_KEY, UI_SCALE_KEY, aboutOverlay, collapsed, currentMap,
  currentRoute, dialogOpener, fixStartupValues, isPinned, lastLogical, noticeTimer, opacityIdx,
  sizeAsked, storageKeyFixed, storageKeyIsFixed, tabCountsFixQueued, uiScale */

// Start-up's fixed values (fixStartupValues): the built-in defaults serve a page without a host.
let APP_VERSION = '__TARROWIN_VERSION__'; // the build writes the program's version here
let IS_PORTABLE = false;
const PROGRESS_KEY = 'chest_collected'; // the normal copy's progress record
const PORTABLE_SUFFIX = '_portable'; // what a portable copy adds to its storage keys
let COPY_RECORD_KEY = PROGRESS_KEY; // this copy's first profile's record, where it always was
let STORAGE_KEY = PROGRESS_KEY; // the current profile's progress record (profiles.js)
const PROFILES_RECORD = 'chest_profiles'; // the normal copy's profiles: their names and which one is current
let PROFILES_KEY = PROFILES_RECORD; // this copy's
let UI_SCALE_KEY = 'ui_scale'; // where older versions kept the scale; only ever removed

// The progress record's key depends on the host's portable answer. Until start-up has fixed
// it, the key names the normal copy's record, so the store refuses to touch storage, and the
// controls that change progress wait for this promise.
let storageKeyIsFixed = false;
let resolveStorageKey;
const storageKeyFixed = new Promise((resolve) => { resolveStorageKey = resolve; });

// Start-up's fixed values, set once and together: nothing reads progress before this.
function fixStartupValues(version, portable) {
  if (version) APP_VERSION = String(version);
  IS_PORTABLE = portable;
  if (IS_PORTABLE) {
    COPY_RECORD_KEY += PORTABLE_SUFFIX;
    PROFILES_KEY += PORTABLE_SUFFIX;
    UI_SCALE_KEY += PORTABLE_SUFFIX;
  }
  STORAGE_KEY = startingProfileRecord();
  storageKeyIsFixed = true;
  resolveStorageKey();
}

let currentMap = Object.keys(MAPS)[0];
let currentRoute = Object.keys(MAPS[currentMap])[0];

let isPinned = true;
let uiScale = 1;
let lastLogical = { w: 500, h: 600 }; // what the last successful scale step gave the window
let opacityIdx = 0;
let collapsed = false;
let sizeAsked = 0; // number of the latest window size asked for (see askSize)
let aboutOverlay = null; // the About or 数据 dialog while it is open
let dialogOpener = '.btn-about'; // the title-bar button that opened it, which has the focus back
let noticeTimer = 0; // closes the host's notice
let tabCountsFixQueued = false; // the tab rows are measured again before the next frame (afterCountsDrawn)
