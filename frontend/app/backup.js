'use strict';
// Progress backup: both copies' records exported to a file the player picks, one imported back
// into this copy's record (a union: nothing finished is lost), and the last import undone.

const BACKUP_FORMAT = 'tarrowin-progress';
const BACKUP_VERSION = 1; // a file of a newer version is refused, never half read
const BACKUP_MAX_BYTES = 1024 * 1024; // far above both records of the whole catalogue (~100 KB)
const BACKUP_RECORDS = [PROGRESS_KEY, PROGRESS_KEY + PORTABLE_SUFFIX]; // both copies', by storage key
const UNDO_SUFFIX = '_before_import'; // this copy's undo copy: STORAGE_KEY + this

// A stored record as it is, or null when there is none or it is no record (as getCollected
// reads it, without its console line).
function storedRecord(key) {
  try {
    const data = JSON.parse(localStorage.getItem(key));
    return data && typeof data === 'object' && !Array.isArray(data) ? data : null;
  } catch (e) {
    return null;
  }
}

function backupText(now = new Date()) {
  const records = {};
  for (const key of BACKUP_RECORDS) records[key] = storedRecord(key);
  return JSON.stringify({ format: BACKUP_FORMAT, version: BACKUP_VERSION, exported: now.toISOString(),
    program: APP_VERSION, records }, null, 1);
}

function backupFileName(now = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `tarrowin-进度-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.json`;
}

// → { records } with every record checked, or { error } naming the first thing wrong.
function parseBackup(text) {
  let doc;
  try {
    doc = JSON.parse(text);
  } catch (e) {
    return { error: '文件不是 JSON 文本，无法读取' };
  }
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  if (!isObject(doc) || doc.format !== BACKUP_FORMAT) return { error: `不是 Tarrowin 进度文件（缺少 "format": "${BACKUP_FORMAT}"）` };
  if (!Number.isInteger(doc.version) || doc.version < 1) return { error: `进度文件的版本 ${JSON.stringify(doc.version)} 无法识别` };
  if (doc.version > BACKUP_VERSION) return { error: `进度文件的版本 ${doc.version} 比本程序能读的版本 ${BACKUP_VERSION} 新，请先更新 Tarrowin` };
  if (!isObject(doc.records)) return { error: '进度文件里没有 "records"' };
  const records = {};
  for (const name of BACKUP_RECORDS) {
    const rec = doc.records[name];
    if (rec === undefined || rec === null) continue;
    // An entry is named by its key: a list has numbered places, not entry keys.
    if (Array.isArray(rec)) return { error: `记录 "${name}" 是列表，条目名必须是字符串键` };
    if (!isObject(rec)) return { error: `记录 "${name}" 不是以条目名为键的对象` };
    for (const [key, value] of Object.entries(rec)) {
      if (value !== true) return { error: `记录 "${name}" 中 "${key}" 的值是 ${JSON.stringify(value)}，只能是 true` };
    }
    records[name] = rec;
  }
  return { records };
}

// Merges this copy's record from the file into the stored one, keeping the record as it was
// as the undo copy first. → the message for the player.
function mergeImported(records) {
  const incoming = Object.keys(records[STORAGE_KEY] || {});
  const data = getCollected();
  const added = incoming.filter((key) => data[key] !== true);
  const undoKey = STORAGE_KEY + UNDO_SUFFIX, lastUndo = localStorage.getItem(undoKey);
  localStorage.setItem(undoKey, JSON.stringify({ before: data, added }));
  try {
    saveCollected(Object.assign({}, data, Object.fromEntries(added.map((key) => [key, true]))));
  } catch (e) { // storage full: the record is as it was, and so is the undo copy
    if (lastUndo === null) localStorage.removeItem(undoKey);
    else localStorage.setItem(undoKey, lastUndo);
    throw e;
  }
  renderList();
  const unknown = incoming.filter((key) => !pointRoute(key)).length;
  // A file from the other copy: say so, or the player sees "0 条" and wonders why.
  const other = BACKUP_RECORDS.find((key) => key !== STORAGE_KEY);
  const othersOnly = !incoming.length && Object.keys(records[other] || {}).length > 0;
  return `导入 ${incoming.length} 条，新增 ${added.length} 条` + (unknown ? `（其中 ${unknown} 条不在目录中，已保留）` : '') +
    (othersOnly ? `（文件里只有${IS_PORTABLE ? '普通版' : '便携版'}的记录）` : '');
}

// Takes back what the last import added; marks changed since then stay as they are.
function undoImport() {
  requireStorageKey();
  const undo = storedRecord(STORAGE_KEY + UNDO_SUFFIX);
  if (!undo || !Array.isArray(undo.added)) return '没有可撤销的导入';
  const before = undo.before && typeof undo.before === 'object' ? undo.before : {};
  const data = getCollected();
  let removed = 0;
  for (const key of undo.added) {
    if (before[key] === true || data[key] !== true) continue;
    delete data[key];
    delete axCopied[key];
    removed++;
  }
  saveCollected(data);
  localStorage.removeItem(STORAGE_KEY + UNDO_SUFFIX);
  renderList();
  return `已撤销上次导入，移除 ${removed} 条`;
}

function hasUndoCopy() {
  return storageKeyIsFixed && localStorage.getItem(STORAGE_KEY + UNDO_SUFFIX) !== null;
}

// The About dialog's backup section: three controls and the line that reports on them.
function backupSection() {
  const box = document.createElement('div');
  box.className = 'backup';
  box.innerHTML = '<div class="backup-title"></div><div class="backup-row">' +
    '<button class="backup-btn" id="btnExport">导出进度</button><button class="backup-btn" id="btnImport">导入进度</button>' +
    '<button class="backup-btn" id="btnUndoImport">撤销导入</button></div>' +
    '<input type="file" id="importFile" accept=".json,application/json" hidden><div class="backup-msg" id="backupMsg"></div>';
  box.querySelector('.backup-title').textContent = IS_PORTABLE ? '进度备份（便携版的记录）' : '进度备份';
  const msg = box.querySelector('#backupMsg'), undo = box.querySelector('#btnUndoImport'), file = box.querySelector('#importFile');
  const say = (text, bad) => {
    msg.textContent = text;
    msg.classList.toggle('bad', !!bad);
    undo.disabled = !hasUndoCopy();
  };
  say('');
  box.querySelector('#btnExport').addEventListener('click', async () => {
    say('');
    await storageKeyFixed;
    if (!hasBridge()) return say('导出需要在 Tarrowin 程序里进行', true);
    try {
      const path = await invoke('save_file', { title: '导出进度', name: backupFileName(), text: backupText() });
      if (path !== null && path !== undefined) say('已导出到 ' + path);
    } catch (e) {
      say(String(e), true);
    }
  });
  box.querySelector('#btnImport').addEventListener('click', () => {
    file.value = '';
    file.click();
  });
  file.addEventListener('change', async () => {
    const chosen = file.files && file.files[0];
    if (!chosen) return;
    await storageKeyFixed;
    if (chosen.size > BACKUP_MAX_BYTES) return say(`文件有 ${chosen.size} 字节，进度文件不会超过 1 MiB`, true);
    let text;
    try {
      text = await chosen.text();
    } catch (e) {
      return say('文件无法读取', true);
    }
    const parsed = parseBackup(text);
    if (parsed.error) return say('没有导入：' + parsed.error, true);
    try {
      say(mergeImported(parsed.records));
    } catch (e) {
      say('导入失败：' + e, true);
    }
  });
  undo.addEventListener('click', () => {
    try {
      say(undoImport());
    } catch (e) {
      say('撤销失败：' + e, true);
    }
  });
  return box;
}
