'use strict';
// Another window on the same storage. Two copies of the program can share one web profile while
// both run (on Windows two copies, or a normal and a portable copy, see the same storage live):
// when one changes a record, the browser tells every other page of the origin with a "storage"
// event (never the page that wrote it, which has drawn its change already), and this page draws
// what is stored now. Nothing here writes: every change reads storage afresh (progress.js,
// corrections.js), so a change made here builds on the other window's, never on a stale copy.
/* global CORRECTIONS_KEY, CORRECTIONS_UNDO_KEY, reloadCorrections -- app/corrections.js */
/* global PROFILES_KEY, STORAGE_KEY, storageKeyIsFixed -- app/state.js */
/* global progress -- app/progress.js */
/* global followProfiles -- app/profiles.js */
/* global renderList -- app/list.js */
/* exported installStorageSync, showUndoState */

function onStorageChange(event) {
  if (event.storageArea !== localStorage) return;
  const key = event.key; // null: the other window cleared the whole storage
  if (key === null && storageKeyIsFixed) progress.follow(null, null);
  if ((key === null || key === PROFILES_KEY) && storageKeyIsFixed) followProfiles(); // a switch draws the other record
  if (key === null || key === CORRECTIONS_KEY) {
    reloadCorrections(); // redraws the tabs and the list when start-up has drawn them
  } else if (key === STORAGE_KEY && storageKeyIsFixed) {
    progress.follow(event.oldValue, event.newValue);
    renderList(); // the marks, the counts on the tabs, the route map
  }
  showUndoState();
}

// The 数据 dialog's undo buttons, while it is open: whether there is an import to undo.
function showUndoState() {
  const undo = document.getElementById('btnUndoImport');
  if (undo && storageKeyIsFixed) undo.disabled = !progress.hasUndo();
  const undoCatalogue = document.getElementById('btnUndoCatalogue');
  if (undoCatalogue) {
    try {
      undoCatalogue.disabled = localStorage.getItem(CORRECTIONS_UNDO_KEY) === null;
    } catch (e) { /* storage unavailable: as it was */ }
  }
}

function installStorageSync() {
  window.addEventListener('storage', onStorageChange);
}
