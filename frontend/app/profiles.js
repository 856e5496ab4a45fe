'use strict';
// Profiles (存档): one progress record per character of the player.
//
// The first profile ("默认", id 0) keeps the record where it always was (COPY_RECORD_KEY:
// "chest_collected", "chest_collected_portable" for a portable copy); profile id N keeps its own
// record under COPY_RECORD_KEY + "_profile_N", with its own undo copy and unreadable text beside it
// (progress.js adds their suffixes to whichever record is current). Ids are never used twice.
//
// Which profiles there are, their names and the current one are stored under PROFILES_KEY as
//   { "list": [{ "id": 0, "name": "默认" }, …], "current": 0, "next": 1, "deleted": null }
// and written only when the player changes them: a copy whose player never made a profile has
// no such item, and reads as the one profile "默认". `deleted` holds the profile just deleted
// ({ id, name, index }) while it can still be undone; its record goes once that time is over (or
// at the next start, when the page was closed meanwhile).
//
// The progress record of the current profile is STORAGE_KEY; switching sets it and redraws. The
// catalogue's corrections, the look and the window's settings are shared by every profile.
/* global COPY_RECORD_KEY, PROFILES_KEY, STORAGE_KEY:writable, storageKeyIsFixed -- app/state.js */
/* global UNDO_SUFFIX, UNREADABLE_SUFFIX, progress -- app/progress.js */
/* global showProfileControl -- app/profile_menu.js */
/* global renderList -- app/list.js */
/* global forgetSeenDone -- app/route_map.js */
/* global showUndoState -- app/sync.js */
/* exported DEFAULT_PROFILE_NAME, MAX_PROFILES, PROFILE_INFIX, PROFILE_NAME_MAX, PROFILE_UNDO_MS,
  STORAGE_REFUSED, followProfiles, profileIdOf, profileLook, profileNameProblem, profileRecordKey,
  profileRecords, profiles, readProfiles, siblingRecords, startingProfileRecord, writeProfiles */

const DEFAULT_PROFILE_NAME = '默认';
const PROFILE_NAME_MAX = 20; // characters
const MAX_PROFILES = 10; // per copy: a few characters each, and a bound on what a backup carries
const PROFILE_INFIX = '_profile_';
const PROFILE_UNDO_MS = 8000; // how long a deleted profile can be brought back

let profileUndoTimer = 0;

const profileRecordKey = (id, base = COPY_RECORD_KEY) => (id === 0 ? base : base + PROFILE_INFIX + id);

// The profile id a record key names in the copy of `base`, or null when it names none.
function profileIdOf(recordKey, base = COPY_RECORD_KEY) {
  if (recordKey === base) return 0;
  if (!recordKey.startsWith(base + PROFILE_INFIX)) return null;
  const digits = recordKey.slice(base.length + PROFILE_INFIX.length);
  return /^[1-9]\d{0,8}$/.test(digits) ? Number(digits) : null;
}

const defaultProfiles = () => ({ list: [{ id: 0, name: DEFAULT_PROFILE_NAME }], current: 0, next: 1, deleted: null });

// The stored profiles of a copy, checked; anything that does not read as them reads as the one
// default profile (its record is where it always was, so nothing is lost by that).
function readProfiles(key = PROFILES_KEY) {
  let doc;
  try {
    doc = JSON.parse(localStorage.getItem(key));
  } catch (e) {
    return defaultProfiles();
  }
  if (!doc || typeof doc !== 'object' || !Array.isArray(doc.list)) return defaultProfiles();
  const list = [], ids = new Set();
  for (const p of doc.list) {
    if (!p || !Number.isSafeInteger(p.id) || p.id < 0 || ids.has(p.id) || typeof p.name !== 'string' || profileNameProblem(p.name, list)) continue;
    ids.add(p.id);
    list.push({ id: p.id, name: p.name });
  }
  if (!list.length) return defaultProfiles();
  const top = Math.max(...list.map((p) => p.id));
  const d = doc.deleted;
  const deleted = d && Number.isSafeInteger(d.id) && d.id >= 0 && !ids.has(d.id) && typeof d.name === 'string' && Number.isSafeInteger(d.index) ? { id: d.id, name: d.name, index: d.index } : null;
  const next = Math.max(Number.isSafeInteger(doc.next) ? doc.next : 0, top + 1, deleted ? deleted.id + 1 : 0);
  return { list, current: ids.has(doc.current) ? doc.current : list[0].id, next, deleted };
}

function writeProfiles(state) {
  localStorage.setItem(PROFILES_KEY, JSON.stringify(state));
}

const profileLook = (name) => name.normalize('NFKC').toLowerCase();

// Why `name` (as typed) cannot name a profile beside those of `list` (leaving out the profile
// `exceptId`, when renaming it), or null.
function profileNameProblem(name, list, exceptId = null) {
  const trimmed = name.trim();
  if (!trimmed) return '存档名不能为空';
  if ([...trimmed].length > PROFILE_NAME_MAX) return `存档名最多 ${PROFILE_NAME_MAX} 个字`;
  if (/[\p{Cc}\p{Cf}]/u.test(trimmed)) return '存档名里有看不见的字符';
  const same = list.find((p) => p.id !== exceptId && profileLook(p.name) === profileLook(trimmed));
  return same ? `已有同名的存档“${same.name}”` : null;
}

// The record start-up takes: the stored current profile's. A profile whose deletion was not
// finished (the page closed while it could still be undone) is deleted now.
function startingProfileRecord() {
  const state = readProfiles();
  if (state.deleted) finishProfileDeletion(state.deleted.id);
  return profileRecordKey(state.current);
}

// A profile's record and what progress.js keeps beside it: its undo copy and unreadable text.
function dropProfileRecord(id) {
  const record = profileRecordKey(id);
  for (const key of [record, record + UNDO_SUFFIX, record + UNREADABLE_SUFFIX]) localStorage.removeItem(key);
}

// Removes a deleted profile's record and what goes with it, once it can no longer be undone.
function finishProfileDeletion(id) {
  const state = readProfiles();
  if (!state.deleted || state.deleted.id !== id) return;
  try {
    dropProfileRecord(id);
    writeProfiles({ ...state, deleted: null });
  } catch (e) { /* storage unavailable: the record stays, and the next start tries again */ }
}

const STORAGE_REFUSED = '本机存储拒绝写入（空间已满或不可用）';

// Every change below reads the stored profiles afresh, changes them and writes them back, with
// no wait in between (another window may have changed them). → { ok } or { error: text }.
function changeProfiles(fn) {
  const state = readProfiles();
  const problem = fn(state);
  if (problem) return { error: problem };
  try {
    writeProfiles(state);
  } catch (e) {
    return { error: '没有保存：' + STORAGE_REFUSED };
  }
  followProfiles();
  return { ok: true };
}

const profiles = {
  list: () => readProfiles().list,
  current() {
    const state = readProfiles();
    return state.list.find((p) => p.id === state.current);
  },
  select(id) {
    return changeProfiles((state) => {
      if (!state.list.some((p) => p.id === id)) return '没有这个存档';
      state.current = id;
    });
  },
  create(name) {
    return changeProfiles((state) => {
      const problem = profileNameProblem(name, state.list);
      if (problem) return problem;
      if (state.list.length >= MAX_PROFILES) return `最多 ${MAX_PROFILES} 个存档`;
      state.list.push({ id: state.next, name: name.trim() });
      state.current = state.next++;
    });
  },
  rename(id, name) {
    return changeProfiles((state) => {
      const p = state.list.find((q) => q.id === id);
      if (!p) return '没有这个存档';
      const problem = profileNameProblem(name, state.list, id);
      if (problem) return problem;
      p.name = name.trim();
    });
  },
  // Takes the profile out of the list; its record stays for PROFILE_UNDO_MS, then goes.
  remove(id) {
    let gone;
    const r = changeProfiles((state) => {
      const index = state.list.findIndex((p) => p.id === id);
      if (index < 0) return '没有这个存档';
      if (state.list.length === 1) return '只剩这一个存档，不能删除';
      if (state.deleted) dropProfileRecord(state.deleted.id); // the one deleted before can no longer be brought back
      gone = state.list.splice(index, 1)[0];
      state.deleted = { id, name: gone.name, index };
      if (state.current === id) state.current = state.list[Math.min(index, state.list.length - 1)].id;
    });
    if (r.error) return r;
    clearTimeout(profileUndoTimer);
    profileUndoTimer = setTimeout(() => finishProfileDeletion(id), PROFILE_UNDO_MS);
    return { ok: true, name: gone.name };
  },
  // Brings back the profile deleted last, as current, while it still can be.
  undoRemove() {
    return changeProfiles((state) => {
      const d = state.deleted;
      if (!d) return '删除的存档已经不能恢复';
      if (state.list.length >= MAX_PROFILES) return `最多 ${MAX_PROFILES} 个存档`;
      const clash = profileNameProblem(d.name, state.list);
      if (clash) return clash + '，请先给它改名';
      state.list.splice(Math.min(d.index, state.list.length), 0, { id: d.id, name: d.name });
      state.current = d.id;
      state.deleted = null;
      clearTimeout(profileUndoTimer);
    });
  },
};

// Draws what the stored profiles say now: after a change here, or one another window made.
function followProfiles() {
  if (!storageKeyIsFixed) return;
  const state = readProfiles();
  const record = profileRecordKey(state.current);
  if (record !== STORAGE_KEY) {
    STORAGE_KEY = record;
    progress.switched();
    forgetSeenDone();
    renderList();
    showUndoState();
  }
  showProfileControl();
}

// Record keys of every profile of the copy whose records start at `base`, with their names.
function profileRecords(base, profilesKey) {
  return readProfiles(profilesKey).list.map((p) => [profileRecordKey(p.id, base), p.name]);
}

// The current profile's siblings: the other records an import may have gone into.
const siblingRecords = () => profiles.list().map((p) => profileRecordKey(p.id)).filter((key) => key !== STORAGE_KEY);
