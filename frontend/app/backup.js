'use strict';
// Progress backup: every profile's record of both copies exported to a file the player picks, with
// the profiles' names; this copy's records imported back (a union: nothing finished is lost), each
// into the profile of its name (made when missing), and the last import undone.
//
// The file: { format, version, exported, program, records, profiles }. `records` holds each
// record by its storage key (the first profiles' always, null when there is none); `profiles`
// names each profile's record by its key. A file without `profiles` (from a version before
// profiles) goes into the current profile; a version before profiles reads the first profiles'
// records of a newer file and leaves the rest.
//
// What an import keeps and what an export writes are bounded together, so that the page's own
// export is always taken back whole: an import keeps marks at most BACKUP_PAST_END positions past
// a route's end; an export writes every mark an import keeps, and of the rest (another catalogue's
// routes, marks far past an end, unreadable texts) only as much as fits the budgets below; and an
// import takes a file as large as the largest export this catalogue allows (largestBackupBytes).
/* global MAPS -- catalogue.js */
/* global cut, describeValue -- app/catalogue_check.js */
/* global APP_VERSION, COPY_RECORD_KEY, IS_PORTABLE, PORTABLE_SUFFIX, PROFILES_RECORD,
  PROGRESS_KEY, STORAGE_KEY, storageKeyFixed, storageKeyIsFixed -- app/state.js */
/* global UNREADABLE_SUFFIX, parseRecord, progress -- app/progress.js */
/* global DEFAULT_PROFILE_NAME, MAX_PROFILES, PROFILE_INFIX, PROFILE_NAME_MAX, STORAGE_REFUSED,
  followProfiles, profileIdOf, profileLook, profileNameProblem, profileRecordKey, profileRecords,
  readProfiles, siblingRecords, writeProfiles -- app/profiles.js */
/* global keyPlace, pointRoute -- app/tabs.js */
/* global hasBridge, invoke -- app/shell.js */
/* exported backupSection, wireFileButtons */

const BACKUP_FORMAT = 'tarrowin-progress';
const BACKUP_VERSION = 1; // a file of a newer version is refused, never half read
const BACKUP_RECORDS = [PROGRESS_KEY, PROGRESS_KEY + PORTABLE_SUFFIX]; // both copies' first profiles', by storage key
const BACKUP_COPIES = [[PROGRESS_KEY, PROFILES_RECORD], [PROGRESS_KEY + PORTABLE_SUFFIX, PROFILES_RECORD + PORTABLE_SUFFIX]];
// Marks kept past a route's end, for points a newer catalogue appends (the longest route has 153
// points): enough for any growth of a route between versions, and a bound on what a file of
// made-up positions adds to the record. Every redraw reads the whole record: 30,000 such marks
// make each tick take 170 ms, and an export of them too large to import.
const BACKUP_PAST_END = 200;
const BACKUP_MIN_BYTES = 1024 * 1024; // what an import takes whatever the catalogue: the built-in one's largest export is ~0.7 MiB
const BACKUP_OTHER_BYTES = 16 * 1024; // per record: marks an import here refuses, kept for a person or a newer catalogue
const BACKUP_UNREADABLE_BYTES = 64 * 1024; // per unreadable text: a record of every point is some 50 KB

const utf8 = new TextEncoder();
const byteLength = (text) => utf8.encode(text).length;
// One mark as the export writes it (JSON.stringify with an indent of 1, three levels deep):
// a line break, three spaces, the quoted key, ": true" and a comma.
const markLineBytes = (quotedKeyBytes) => quotedKeyBytes + 11;

// Stored records, as they are: null when there is none or it is no record (as getCollected
// reads it, without its console line), with the text of each one that does not read, and of
// each record kept aside as unreadable before it was replaced (progress.js), so that a backup
// still carries them.
function storedRecords() {
  const records = {}, unreadable = {};
  for (const key of backupRecordKeys()) {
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

// A stored record as the export writes it: every mark an import here keeps, then the others in
// their stored order while they fit BACKUP_OTHER_BYTES. Members that are not true are no marks.
// → { record, left } with the number of marks left out.
function exportedRecord(data) {
  const record = Object.create(null); // a key "__proto__" is a member like any other
  const others = [];
  for (const key of Object.keys(data)) {
    if (data[key] !== true) continue;
    if (keyRefusal(key)) others.push(key);
    else record[key] = true;
  }
  let room = BACKUP_OTHER_BYTES, left = 0;
  for (const key of others) {
    const line = markLineBytes(byteLength(JSON.stringify(key)));
    if (line > room) {
      left++;
      continue;
    }
    room -= line;
    record[key] = true;
  }
  return { record, left };
}

// Every profile's record of both copies, by storage key, with its name: the first profiles' first.
function backupNames() {
  const names = {};
  for (const base of BACKUP_RECORDS) names[base] = DEFAULT_PROFILE_NAME;
  for (const [base, profilesKey] of BACKUP_COPIES) {
    const listed = profileRecords(base, profilesKey);
    if (!listed.some(([key]) => key === base)) delete names[base]; // the first profile was deleted
    for (const [key, name] of listed) names[key] = name;
  }
  return names;
}
const backupRecordKeys = () => [...new Set([...BACKUP_RECORDS, ...Object.keys(backupNames())])];

// → { text, note }: the file, and what the player is told beside where it went.
function backupText(now = new Date()) {
  const stored = storedRecords(), records = {}, unreadable = {};
  let left = 0, tooLarge = 0;
  for (const key of backupRecordKeys()) {
    if (!stored.records[key]) records[key] = null;
    else {
      const r = exportedRecord(stored.records[key]);
      records[key] = r.record;
      left += r.left;
    }
  }
  // Texts no record could be read from, by storage key: for a person to rescue, never imported.
  for (const [key, text] of Object.entries(stored.unreadable)) {
    if (byteLength(JSON.stringify(text)) <= BACKUP_UNREADABLE_BYTES) unreadable[key] = text;
    else tooLarge++;
  }
  const doc = { format: BACKUP_FORMAT, version: BACKUP_VERSION, exported: now.toISOString(), program: APP_VERSION, records, profiles: backupNames() };
  if (Object.keys(unreadable).length) doc.unreadable = unreadable;
  const note = (left ? `；另有 ${left} 条无法导入的记录没有写入` : '') +
    (tooLarge ? `；${tooLarge} 段无法读取的旧记录超过 ${BACKUP_UNREADABLE_BYTES / 1024} KiB，没有写入` : '');
  return { text: JSON.stringify(doc, null, 1), note };
}

// The largest file backupText can write with this catalogue: every profile of both copies with a
// record holding every mark an import keeps and its share of other marks, or an unreadable text
// (a record that does not read is written as null), and the text kept aside beside each; the
// frame with the longest date, record keys and names.
function largestBackupBytes(profilesPerCopy = MAX_PROFILES) {
  let marks = 0;
  for (const map of Object.keys(MAPS)) {
    for (const route of Object.keys(MAPS[map])) {
      const n = MAPS[map][route].length + BACKUP_PAST_END;
      marks += n * markLineBytes(byteLength(JSON.stringify(`${map}_${route}_`)) + String(n - 1).length);
    }
  }
  const record = marks + BACKUP_OTHER_BYTES + 8; // + the record's braces
  // Ids are never used twice: the longest a profile's key can be.
  const slots = BACKUP_RECORDS.flatMap((base) => Array.from({ length: profilesPerCopy }, (_, i) => (i ? base + PROFILE_INFIX + (999999990 + i) : base)));
  const frame = byteLength(JSON.stringify({ format: BACKUP_FORMAT, version: BACKUP_VERSION, exported: new Date(-8.64e15).toISOString(),
    program: APP_VERSION, records: Object.fromEntries(slots.map((k) => [k, {}])),
    profiles: Object.fromEntries(slots.map((k) => [k, '字'.repeat(PROFILE_NAME_MAX)])),
    unreadable: Object.fromEntries(slots.flatMap((k) => [[k, ''], [k + UNREADABLE_SUFFIX, '']])) }, null, 1));
  return frame + slots.length * (Math.max(record, BACKUP_UNREADABLE_BYTES) + BACKUP_UNREADABLE_BYTES);
}

// The largest file an import takes: the largest export of this catalogue, and never less than
// BACKUP_MIN_BYTES, so that a file from a copy whose catalogue grew less than this one's (or not
// at all) is taken too.
function backupMaxBytes() {
  return Math.max(BACKUP_MIN_BYTES, largestBackupBytes());
}

function backupFileName(now = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `tarrowin-进度-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.json`;
}

// A record's storage key in a file: a profile's record of either copy, or null.
const backupRecordCopy = (key) => BACKUP_RECORDS.find((base) => profileIdOf(key, base) !== null) || null;

// → { records, names } with every record checked (names null for a file without profiles), or
// { error } naming the first thing wrong.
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
  for (const name of Object.keys(doc.records).filter(backupRecordCopy)) {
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
  if (doc.profiles === undefined) return { records, names: null };
  if (!isObject(doc.profiles)) return { error: '进度文件里的 "profiles" 不是以记录名为键的对象' };
  const names = {};
  for (const [key, name] of Object.entries(doc.profiles)) {
    if (!backupRecordCopy(key)) continue;
    const problem = typeof name === 'string' ? profileNameProblem(name, []) : '存档名必须是文字';
    if (problem) return { error: `记录 "${key}" 的存档名 ${describeValue(typeof name === 'string' ? cut(name, 40) : name)} 不能用：${problem}` };
    names[key] = name.trim();
  }
  return { records, names };
}

// Why an entry key from a file is not kept, or null when it is: it names a point of this
// catalogue, or one a newer catalogue may have appended (not too far past the route's end).
function keyRefusal(key) {
  const at = keyPlace(key);
  if (at) {
    const end = MAPS[at.map][at.route].length;
    return Number(key.slice(key.lastIndexOf('_') + 1)) < end + BACKUP_PAST_END ? null : `离路线末尾超过 ${BACKUP_PAST_END} 个位置`;
  }
  const cut = key.lastIndexOf('_');
  return cut > 0 && keyPlace(key.slice(0, cut + 1) + '0') ? '位置不是整数' : '不是目录里的地图和路线';
}

// The keys of a file record an import keeps (those that can name a point, also past the end of a
// route as this catalogue has it), with the refused ones counted by reason into `refused`
// (reason → [how many, the first key]).
function keptKeys(rec, refused) {
  const kept = [];
  for (const key of Object.keys(rec || {})) {
    const why = keyRefusal(key);
    if (!why) kept.push(key);
    else if (refused.has(why)) refused.get(why)[0]++;
    else refused.set(why, [1, key]);
  }
  return kept;
}

// Which profile each of this copy's records in the file goes into: the one of its name, made
// when missing (as many as there is room for), or, for a file without names, the current one.
// → { targets: Map(profile id → { name, made, keys }), full: [names with no room] } or { error }
function importTargets(records, names) {
  const state = readProfiles(), targets = new Map(), full = [];
  let made = false;
  for (const key of Object.keys(records).filter((k) => profileIdOf(k) !== null)) {
    let profile;
    if (!names) {
      if (key !== COPY_RECORD_KEY) continue; // a version without profiles wrote no such record
      profile = state.list.find((p) => p.id === state.current);
    } else if (Object.hasOwn(names, key)) {
      const name = names[key];
      profile = state.list.find((p) => profileLook(p.name) === profileLook(name));
      if (!profile) {
        if (state.list.length >= MAX_PROFILES) {
          full.push(name);
          continue;
        }
        profile = { id: state.next++, name };
        state.list.push(profile);
        made = true;
        targets.set(profile.id, { name, made: true, keys: [] });
      }
    } else continue; // a record without its name: nobody can say whose it is
    if (!targets.has(profile.id)) targets.set(profile.id, { name: profile.name, made: false, keys: [] });
    targets.get(profile.id).keys.push(key);
  }
  if (made) {
    try {
      writeProfiles(state);
    } catch (e) {
      return { error: '导入失败：新建存档没有保存：' + STORAGE_REFUSED };
    }
    followProfiles();
  }
  return { targets, full };
}

// Merges this copy's records from the file into the stored ones, each into its profile (see
// importTargets). → [message, whether it is bad]
function mergeImported({ records, names }) {
  const plan = importTargets(records, names);
  if (plan.error) return [plan.error, true];
  // An import into several profiles is taken back as one (progress.undoImport): its undo copies
  // carry the same stamp.
  const refused = new Map(), stamp = plan.targets.size > 1 ? Date.now() : undefined;
  let inFile = 0, taken = 0, added = 0, unknown = 0;
  const parts = [];
  for (const [id, target] of plan.targets) {
    const incoming = [...new Set(target.keys.flatMap((key) => keptKeys(records[key], refused)))];
    inFile += target.keys.reduce((n, key) => n + Object.keys(records[key] || {}).length, 0);
    const r = progress.merge(incoming, profileRecordKey(id), stamp);
    if (r.error) return [`导入失败（存档“${target.name}”）：` + r.error + (added ? `；之前的 ${added} 条已导入，可以撤销` : ''), true];
    taken += incoming.length;
    added += r.added.length;
    unknown += incoming.filter((key) => !pointRoute(key)).length;
    parts.push(`${target.name}${target.made ? '（新建）' : ''} ${r.added.length} 条`);
  }
  // A file from the other copy: say so, or the player sees "0 条" and wonders why.
  const other = BACKUP_RECORDS.find((key) => key !== COPY_RECORD_KEY);
  const othersOnly = !inFile && Object.keys(records).some((k) => backupRecordCopy(k) === other && Object.keys(records[k] || {}).length > 0);
  const left = inFile - taken;
  // Each reason once, with its first key; a count where it stands for more than one.
  const reasons = [...refused].map(([why, [n, key]]) => JSON.stringify(cut(key, 40)) + why + (n > 1 ? (refused.size > 1 ? `等 ${n} 条` : '，等') : ''));
  // Where the marks went, unless all went into the profile shown.
  const elsewhere = plan.targets.size > 1 || [...plan.targets.keys()].some((id) => profileRecordKey(id) !== STORAGE_KEY);
  return [`导入 ${taken} 条，新增 ${added} 条` + (elsewhere ? `：${parts.join('，')}` : '') +
    (unknown ? `（其中 ${unknown} 条不在目录中，已保留）` : '') +
    (othersOnly ? `（文件里只有${IS_PORTABLE ? '普通版' : '便携版'}的记录）` : '') +
    (left ? `；${left} 条没有导入：${reasons.join('，')}` : '') +
    (plan.full.length ? `；存档已满 ${MAX_PROFILES} 个，${plan.full.map((n) => `“${n}”`).join('、')}没有导入` : ''), false];
}

// Takes back what the last import added; marks earned since then stay. → [message, bad]
function undoImport() {
  const r = progress.undoImport(siblingRecords());
  if (r.none) return ['没有可撤销的导入', false];
  if (r.error) return ['撤销失败：' + r.error, true];
  return [`已撤销上次导入，移除 ${r.removed} 条`, false];
}

function hasUndoCopy() {
  return storageKeyIsFixed && progress.hasUndo();
}

// The 数据 dialog's backup section: three controls and the line that reports on them.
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
    title: '导出进度', fileName: backupFileName, fileText: backupText, maxBytes: backupMaxBytes, kind: '进度文件',
    take(text) {
      const parsed = parseBackup(text);
      if (parsed.error) return say('没有导入：' + parsed.error, true);
      say(...mergeImported(parsed));
    },
  });
  undo.addEventListener('click', () => {
    say(...undoImport());
  });
  return box;
}

// A size in bytes as the player reads it: whole MiB as such, any other size exactly.
function sizeText(bytes) {
  return bytes % (1024 * 1024) ? `${bytes} 字节` : `${bytes / (1024 * 1024)} MiB`;
}

// The 数据 dialog's pair of file buttons, shared by the progress backup and the catalogue data:
// export writes fileText() (a text, or { text, note } with a note for the player) through the
// host's save dialog; import lets the player pick a file, refuses one over maxBytes (a number, or
// a function that reckons it), and hands its text to take.
function wireFileButtons({ say, file, exportButton, importButton, title, fileName, fileText, maxBytes, kind, take }) {
  exportButton.addEventListener('click', async () => {
    say('');
    await storageKeyFixed;
    if (!hasBridge()) return say('导出需要在 Tarrowin 程序里进行', true);
    try {
      const out = fileText(), text = typeof out === 'string' ? out : out.text;
      const path = await invoke('save_file', { title, name: fileName(), text });
      if (path !== null && path !== undefined) say('已导出到 ' + path + (typeof out === 'string' ? '' : out.note));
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
    const cap = typeof maxBytes === 'function' ? maxBytes() : maxBytes;
    if (chosen.size > cap) return say(`文件有 ${chosen.size} 字节，${kind}不会超过 ${sizeText(cap)}`, true);
    let text;
    try {
      text = await chosen.text();
    } catch (e) {
      return say('文件无法读取', true);
    }
    take(text);
  });
}
