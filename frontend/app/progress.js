'use strict';
// Progress store: the one place that changes the record of finished points.
//
// The record lives in local storage under STORAGE_KEY as compact JSON, entry key → true. The
// store owns it, the copy tracker (axes copied per entry key since the page loaded, never
// stored) and this copy's undo copy of the last import (STORAGE_KEY + UNDO_SUFFIX, stored as
// { before, added }). Nothing else writes any of the three. Storage stays the only source of
// truth: every read reads it afresh, every change is one read-modify-write of the whole record
// with no wait in between.
//
//   progress.read()              → the record (a fresh object; empty when missing or unreadable)
//   progress.isDone(key)         → whether the record holds key
//   progress.mark(key)           → ticked or completed by a copy: sets key; also takes key out of
//                                  the undo set, since the player earned it. → true when saved
//   progress.unmark(key)         → removes key and its copied axes. → true when saved
//   progress.reset()             → removes the record, empties the tracker, ends the undo.
//                                  → true when done
//   progress.merge(keys, recordKey, stamp) → adds the keys the record lacks (an import; the
//                                  current record unless recordKey names another profile's); when
//                                  it adds any, that record's undo copy becomes exactly those,
//                                  tagged with the import's stamp. → { added } or { error }
//   progress.undoImport(siblings) → removes what the last merge added and nobody earned since,
//                                  from the current record and from each sibling record the same
//                                  import (stamp) went into. → { removed } | { none: true } | { error }
//   progress.switched()          → another profile's record is current now: the copy tracker empties
//   progress.hasUndo()           → whether there is an import to undo
//   progress.axes(key)           → the Set of axes copied for key (created when absent). A copy
//                                  that waits for the clipboard keeps the Set it got: an unmark
//                                  or a reset replaces it, and the copy then no longer counts.
//   progress.forgetCopies(keys)  → drops the axes copied for these keys (their points were
//                                  corrected: a copy of the old values must not count)
//   progress.copied(key, held, axis, needed) → records axis in held (if still current) and marks
//                                  key once every needed axis is in. → true when this completed it
//   progress.follow(before, after) → another window changed the stored record from the text before
//                                  to the text after (null: removed): the axes of every entry it
//                                  unfinished go, all of them after a reset, as here.
//   progress.onChange(fn)        → fn({ kind, keys, error, record }) after every change, saved or
//                                  not: kind is 'mark' | 'unmark' | 'reset' | 'merge' | 'undo', keys
//                                  the entry keys it touched (empty for a reset), error set when
//                                  storage refused the write (the record then is as it was); record,
//                                  after a mark or an unmark that was saved, the record as saved
//                                  (so that drawing it needs no second read), else undefined.
//
// A record that does not read as one (not JSON, not an object) reads as empty; before anything
// replaces it, its text is kept once under STORAGE_KEY + UNREADABLE_SUFFIX, where an export
// finds it (backup.js).
/* global STORAGE_KEY, storageKeyFixed, storageKeyIsFixed -- app/state.js */
/* global renderList, showMarks -- app/list.js */
/* global showNotice -- app/host.js */
/* exported UNDO_SUFFIX, UNREADABLE_SUFFIX, onProgressChange, parseRecord, progress,
  resetProgress, toggleCollect */

const UNDO_SUFFIX = '_before_import'; // this copy's undo copy of the last import
const UNREADABLE_SUFFIX = '_unreadable'; // the first unreadable record replaced, kept as text

// Before start-up has fixed the key it names the normal copy's record (see state.js).
function requireStorageKey() {
  if (!storageKeyIsFixed) throw new Error('progress touched before the storage key was fixed');
}

// The stored text as a record, or null when it is none (no JSON, or JSON but not an object).
// A missing item and the JSON null read as an empty record.
function parseRecord(raw) {
  if (raw === null) return {};
  let data;
  try {
    data = JSON.parse(raw);
  } catch (e) {
    return null;
  }
  if (data === null) return {};
  return typeof data === 'object' && !Array.isArray(data) ? data : null;
}

function getCollected(recordKey = STORAGE_KEY) {
  requireStorageKey();
  let data;
  try {
    data = parseRecord(localStorage.getItem(recordKey));
  } catch (e) {
    return {}; // storage unavailable
  }
  if (!data) return {};
  console.log('读取收集状态: ' + Object.keys(data).length + ' 条');
  return data;
}

// Keeps an unreadable stored record aside before it is replaced or removed. Once: a text already
// kept stays (the first one is the player's last readable progress gone bad, later ones are
// nearly always the empty record's successors). Throws when storage refuses, so that nothing
// replaces the text that could not be kept.
function keepUnreadable(recordKey = STORAGE_KEY) {
  const raw = localStorage.getItem(recordKey);
  if (raw === null || parseRecord(raw) !== null) return;
  const aside = recordKey + UNREADABLE_SUFFIX;
  if (localStorage.getItem(aside) === null) localStorage.setItem(aside, raw);
}

function saveCollected(data, recordKey = STORAGE_KEY) {
  requireStorageKey();
  keepUnreadable(recordKey);
  localStorage.setItem(recordKey, JSON.stringify(data));
  console.log('保存收集状态: ' + Object.keys(data).length + ' 条');
}

const progress = (() => {
  let axCopied = {}; // entry key → Set of copied axes since the page loaded; never stored
  const listeners = [];
  const undoKey = (recordKey = STORAGE_KEY) => recordKey + UNDO_SUFFIX;
  const tell = (kind, keys, error, record) => {
    for (const fn of listeners) fn({ kind, keys, error, record });
  };
  // The undo copy as stored, or null when there is none (or it is no undo copy).
  const readUndo = (recordKey = STORAGE_KEY) => {
    let undo;
    try {
      undo = JSON.parse(localStorage.getItem(undoKey(recordKey)));
    } catch (e) {
      return null;
    }
    return undo && typeof undo === 'object' && Array.isArray(undo.added) ? undo : null;
  };
  // The player earned key: the last import's undo must leave it. Written before the record, so a
  // failure leaves at worst an undo that spares a key, never one that takes an earned key back.
  const spareFromUndo = (key) => {
    const undo = readUndo();
    if (!undo || !undo.added.includes(key)) return;
    undo.added = undo.added.filter((k) => k !== key);
    localStorage.setItem(undoKey(), JSON.stringify(undo));
  };
  // One change: fn reads, changes and writes; a refusal by storage is told, not thrown.
  const change = (kind, keys, fn) => {
    requireStorageKey();
    let result, error;
    try {
      result = fn();
    } catch (e) {
      error = e;
    }
    tell(kind, keys, error, error || !result ? undefined : result.record);
    return error ? { error } : { result };
  };

  return {
    read: getCollected,
    isDone: (key) => getCollected()[key] === true,
    hasUndo() {
      requireStorageKey();
      return readUndo() !== null;
    },
    axes: (key) => axCopied[key] || (axCopied[key] = new Set()),
    onChange(fn) {
      listeners.push(fn);
    },
    follow(before, after) {
      if (after === null) {
        axCopied = {};
        return;
      }
      const was = parseRecord(before) || {}, now = parseRecord(after) || {};
      for (const key of Object.keys(was)) if (was[key] === true && now[key] !== true) delete axCopied[key];
    },

    mark(key) {
      return !change('mark', [key], () => {
        spareFromUndo(key);
        const data = getCollected();
        if (data[key] !== true) {
          data[key] = true;
          saveCollected(data);
        }
        return { record: data };
      }).error;
    },

    unmark(key) {
      delete axCopied[key]; // the coordinates have to be copied in full again
      return !change('unmark', [key], () => {
        const data = getCollected();
        delete data[key];
        saveCollected(data);
        return { record: data };
      }).error;
    },

    reset() {
      axCopied = {};
      return !change('reset', [], () => {
        keepUnreadable();
        localStorage.removeItem(undoKey()); // what the import added is gone already
        localStorage.removeItem(STORAGE_KEY);
      }).error;
    },

    forgetCopies(keys) {
      for (const key of keys) delete axCopied[key];
    },

    // Another record became the current one (a profile switch): the copies tracked so far were
    // made for the one before and count for nothing now.
    switched() {
      axCopied = {};
    },

    copied(key, held, axis, needed) {
      if (axCopied[key] !== held) return false; // unmarked or reset while the copy waited
      held.add(axis);
      if (!needed.every((a) => held.has(a)) || this.isDone(key)) return false;
      return this.mark(key);
    },

    merge(keys, recordKey = STORAGE_KEY, stamp = undefined) {
      const r = change('merge', keys, () => {
        const data = getCollected(recordKey);
        const added = [...new Set(keys)].filter((key) => data[key] !== true);
        if (!added.length) return added; // nothing new: the last import's undo stays
        const lastUndo = localStorage.getItem(undoKey(recordKey));
        localStorage.setItem(undoKey(recordKey), JSON.stringify(stamp === undefined ? { before: data, added } : { before: data, added, import: stamp }));
        try {
          saveCollected(Object.assign(data, Object.fromEntries(added.map((key) => [key, true]))), recordKey);
        } catch (e) { // the record is as it was, and so is the undo copy
          if (lastUndo === null) localStorage.removeItem(undoKey(recordKey));
          else localStorage.setItem(undoKey(recordKey), lastUndo);
          throw e;
        }
        return added;
      });
      return r.error ? r : { added: r.result };
    },

    // The current record's last import, and the same import's part in each of `siblings` (the
    // other records it went into, by storage key): one import is taken back whole.
    undoImport(siblings = []) {
      requireStorageKey();
      const undo = readUndo();
      if (!undo) return { none: true };
      const parts = [[STORAGE_KEY, undo]];
      if (undo.import !== undefined) {
        for (const key of siblings) {
          const other = key === STORAGE_KEY ? null : readUndo(key);
          if (other && other.import === undo.import) parts.push([key, other]);
        }
      }
      const r = change('undo', undo.added.slice(), () => {
        let removed = 0;
        for (const [recordKey, part] of parts) {
          const before = part.before && typeof part.before === 'object' ? part.before : {};
          const data = getCollected(recordKey);
          for (const key of part.added) {
            if (before[key] === true || data[key] !== true) continue;
            delete data[key];
            if (recordKey === STORAGE_KEY) delete axCopied[key];
            removed++;
          }
          saveCollected(data, recordKey);
          localStorage.removeItem(undoKey(recordKey));
        }
        return removed;
      });
      return r.error ? r : { removed: r.result };
    },
  };
})();

// What the player is told when storage refused a change, by the change's kind.
const UNSAVED_TEXT = {
  mark: '完成标记没有保存：本机存储拒绝写入（空间已满或不可用），这一项仍算未完成',
  unmark: '取消标记没有保存：本机存储拒绝写入（空间已满或不可用），这一项仍算已完成',
  reset: '重置没有完成：本机存储拒绝写入（空间已满或不可用），进度保持原样',
  merge: '导入没有保存：本机存储拒绝写入（空间已满或不可用）',
  undo: '撤销导入没有保存：本机存储拒绝写入（空间已满或不可用）',
};

// The page's views follow every change, saved or not (a refused tick is drawn unticked again).
// A tick or an untick (also a copy that completes a point) redraws its own card and the counts.
function onProgressChange(change) {
  if (change.kind === 'mark' || change.kind === 'unmark') showMarks(change.keys, change.record);
  else renderList();
  if (change.error) showNotice(UNSAVED_TEXT[change.kind]);
}

function toggleCollect(key, checked) {
  if (checked) progress.mark(key);
  else progress.unmark(key);
}

async function resetProgress() {
  if (!confirm('确定要重置所有收集进度吗？')) return;
  await storageKeyFixed;
  progress.reset();
}
