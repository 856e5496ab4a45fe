'use strict';
// Progress backup: both copies' records exported to a file the player picks, one imported back
// into this copy's record (a union: nothing finished is lost), and the last import undone.

const BACKUP_FORMAT = 'tarrowin-progress';
const BACKUP_VERSION = 1; // a file of a newer version is refused, never half read
const BACKUP_MAX_BYTES = 1024 * 1024; // far above both records of the whole catalogue (~100 KB)
const BACKUP_RECORDS = [PROGRESS_KEY, PROGRESS_KEY + PORTABLE_SUFFIX]; // both copies', by storage key

// Stored records, as they are: null when there is none or it is no record (as getCollected
// reads it, without its console line), with the text of each one that does not read, and of
// each record kept aside as unreadable before it was replaced (progress.js), so that a backup
// still carries them.
function storedRecords() {
  const records = {}, unreadable = {};
  for (const key of BACKUP_RECORDS) {
    let raw = null;
    try {
      raw = localStorage.getItem(key);
    } catch (e) { /* storage unavailable: no record */ }
    const data = parseRecord(raw);
    records[key] = raw === null || !data ? null : data;
    if (raw !== null && !data) unreadable[key] = raw;
    try {
      const aside = localStorage.getItem(key + UNREADABLE_SUFFIX);
      if (aside !== null) unreadable[key + UNREADABLE_SUFFIX] = aside;
    } catch (e) { /* as above */ }
  }
  return { records, unreadable };
}

function backupText(now = new Date()) {
  const { records, unreadable } = storedRecords();
  const doc = { format: BACKUP_FORMAT, version: BACKUP_VERSION, exported: now.toISOString(), program: APP_VERSION, records };
  // Texts no record could be read from, by storage key: for a person to rescue, never imported.
  if (Object.keys(unreadable).length) doc.unreadable = unreadable;
  return JSON.stringify(doc, null, 1);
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
  if (!Number.isInteger(doc.version) || doc.version < 1) return { error: `进度文件的版本 ${describeValue(doc.version)} 无法识别` };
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
      if (value !== true) return { error: `记录 "${name}" 中 ${JSON.stringify(cut(key, 40))} 的值是 ${describeValue(value)}，只能是 true` };
    }
    records[name] = rec;
  }
  return { records };
}

// Why an entry key from a file can name no point, or null when it can.
function keyRefusal(key) {
  if (keyPlace(key)) return null;
  const at = key.lastIndexOf('_');
  const where = at > 0 ? key.slice(0, at) : '';
  for (const map of Object.keys(MAPS)) for (const route of Object.keys(MAPS[map])) {
    if (map + '_' + route === where) return '位置不是整数';
  }
  return '不是目录里的地图和路线';
}

// Merges this copy's record from the file into the stored one: the keys that can name a point,
// also past the end of a route as this catalogue has it. → [message, whether it is bad]
function mergeImported(records) {
  const inFile = Object.keys(records[STORAGE_KEY] || {});
  const incoming = inFile.filter((key) => !keyRefusal(key));
  const refused = inFile.filter((key) => keyRefusal(key));
  const r = progress.merge(incoming);
  if (r.error) return ['导入失败：' + r.error, true];
  const unknown = incoming.filter((key) => !pointRoute(key)).length;
  // A file from the other copy: say so, or the player sees "0 条" and wonders why.
  const other = BACKUP_RECORDS.find((key) => key !== STORAGE_KEY);
  const othersOnly = !inFile.length && Object.keys(records[other] || {}).length > 0;
  return [`导入 ${incoming.length} 条，新增 ${r.added.length} 条` + (unknown ? `（其中 ${unknown} 条不在目录中，已保留）` : '') +
    (othersOnly ? `（文件里只有${IS_PORTABLE ? '普通版' : '便携版'}的记录）` : '') +
    (refused.length ? `；${refused.length} 条没有导入：${JSON.stringify(cut(refused[0], 40))}${keyRefusal(refused[0])}` +
      (refused.length > 1 ? '，等' : '') : ''), false];
}

// Takes back what the last import added; marks earned since then stay. → [message, bad]
function undoImport() {
  const r = progress.undoImport();
  if (r.none) return ['没有可撤销的导入', false];
  if (r.error) return ['撤销失败：' + r.error, true];
  return [`已撤销上次导入，移除 ${r.removed} 条`, false];
}

function hasUndoCopy() {
  return storageKeyIsFixed && progress.hasUndo();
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
  wireFileButtons({
    say, file, exportButton: box.querySelector('#btnExport'), importButton: box.querySelector('#btnImport'),
    title: '导出进度', fileName: backupFileName, fileText: backupText, maxBytes: BACKUP_MAX_BYTES, kind: '进度文件',
    take(text) {
      const parsed = parseBackup(text);
      if (parsed.error) return say('没有导入：' + parsed.error, true);
      say(...mergeImported(parsed.records));
    },
  });
  undo.addEventListener('click', () => {
    say(...undoImport());
  });
  return box;
}

// The About dialog's pair of file buttons, shared by the progress backup and the catalogue data:
// export writes fileText() through the host's save dialog; import lets the player pick a file,
// refuses one over maxBytes, and hands its text to take.
function wireFileButtons({ say, file, exportButton, importButton, title, fileName, fileText, maxBytes, kind, take }) {
  exportButton.addEventListener('click', async () => {
    say('');
    await storageKeyFixed;
    if (!hasBridge()) return say('导出需要在 Tarrowin 程序里进行', true);
    try {
      const path = await invoke('save_file', { title, name: fileName(), text: fileText() });
      if (path !== null && path !== undefined) say('已导出到 ' + path);
    } catch (e) {
      say(String(e), true);
    }
  });
  importButton.addEventListener('click', () => {
    file.value = '';
    file.click();
  });
  file.addEventListener('change', async () => {
    const chosen = file.files && file.files[0];
    if (!chosen) return;
    await storageKeyFixed; // what the import changes is drawn with the progress record
    if (chosen.size > maxBytes) return say(`文件有 ${chosen.size} 字节，${kind}不会超过 1 MiB`, true);
    let text;
    try {
      text = await chosen.text();
    } catch (e) {
      return say('文件无法读取', true);
    }
    take(text);
  });
}
