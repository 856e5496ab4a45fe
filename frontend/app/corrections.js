'use strict';
// Catalogue corrections: points the player corrected in place, and catalogue files shared by
// other players (corrected points, points appended at a route's end, new routes and maps).
// A point keeps its position for good, so done marks, which name points by position, never move.
// Corrections are stored apart from progress, under one key for the normal and the portable copy
// alike: they describe the game, not the player's progress, and a reset of progress keeps them.
/* global MAPS, NEW_POINTS -- catalogue.js */
/* global MAX_ROUTE_POINTS, NAME_LIMIT, catalogueNameProblem, checkCatalogue, checkEntry, cut,
  describeValue, dict, isTable, lookAlikeProblem, nameIndex, own, quoted, routeTooLong, spotKey -- app/catalogue_check.js */
/* global APP_VERSION, currentMap:writable, currentRoute:writable, storageKeyFixed,
  storageKeyIsFixed -- app/state.js */
/* global progress -- app/progress.js */
/* global forgetRouteIndex, pointRoute, renderMapTabs, renderRouteTabs -- app/tabs.js */
/* global esc, renderList -- app/list.js */
/* global forgetSearchIndex -- app/search.js */
/* global wireFileButtons -- app/backup.js */
/* exported CORRECTIONS_KEY, CORRECTIONS_UNDO_KEY, catalogueSection, correctionBadge, editControl,
  entryAt, isNewEntry, isNewPoint, reloadCorrections */

const CORRECTIONS_KEY = 'catalogue_corrections';
const CORRECTIONS_UNDO_KEY = 'catalogue_corrections_before_import';
const CATALOGUE_FORMAT = 'tarrowin-catalogue';
const CATALOGUE_VERSION = 1; // a file of a newer version is refused, never half read
const CATALOGUE_MAX_BYTES = 1024 * 1024; // a full catalogue of 1,533 points is some 200 KB
// Where the built-in coordinates come from, said up front in the 数据 dialog.
const CATALOGUE_NOTE = '来自游戏实测的只有少数点：昆仑虚路线一开头几个点、标着“新增”的点和几个示例点。' +
  '其余坐标、备注和获取方式都是待校正的占位数据。发现不对时，把鼠标移到卡片上，点右下角的 ✎（校正坐标）改正；' +
  '别的玩家分享的目录数据文件用“导入目录数据”载入。校正只改坐标和备注，已完成的标记不会变。';

// Map and route names come from players' files, so every table keyed by them has no prototype
// (dict, catalogue_check.js): MAPS too, which this file changes in place.
Object.setPrototypeOf(MAPS, null);

// map → route → entries as tables without a prototype, each route's array copied. The entries
// are shared: the page never changes an entry in place, a correction replaces it.
function catalogueCopy(maps) {
  const out = dict();
  for (const map of Object.keys(maps)) {
    const routes = out[map] = dict();
    for (const route of Object.keys(maps[map])) routes[route] = maps[map][route].slice();
  }
  return out;
}

// The catalogue as built in, before any correction: what "恢复原值" goes back to.
const BUILTIN_MAPS = catalogueCopy(MAPS);

// isNewPoint(map, x, y): whether NEW_POINTS marks the built-in coordinates x, y in that map (and
// only there) as recently added. The list's badge does not ask it: a corrected point keeps its
// badge (BUILTIN_NEW_KEYS), and its new coordinates would not match.
function isNewPoint(map, x, y) {
  const pairs = own(NEW_POINTS, map);
  return !!pairs && pairs.some((p) => p[0] === x && p[1] === y);
}

// The points that carry the "新增" badge, by entry key: a badge stays on its point when the
// point's coordinates are corrected (NEW_POINTS names points by their built-in coordinates).
// Looked up by "x,y": a scan of the map's new points for every entry was a visible part of the
// page's start-up.
const BUILTIN_NEW_KEYS = new Set();
for (const [map, points] of Object.entries(NEW_POINTS)) {
  const at = new Set(points.map(([x, y]) => `${x},${y}`));
  for (const [route, entries] of Object.entries(own(BUILTIN_MAPS, map) || {}))
    entries.forEach((e, i) => { if (at.has(`${e.x},${e.y}`)) BUILTIN_NEW_KEYS.add(`${map}_${route}_${i}`); });
}

const isPosition = (p) => /^(0|[1-9]\d{0,5})$/.test(p);
const noCorrections = () => ({ maps: dict(), newKeys: [] });

// A stored or read table nested `depth` levels deep, as tables without a prototype.
function asTables(v, depth) {
  if (!depth || !isTable(v)) return v;
  const t = dict();
  for (const k of Object.keys(v)) t[k] = asTables(v[k], depth - 1);
  return t;
}

// Stored corrections: { maps: map → route → position → the whole corrected entry, newKeys: entry
// keys that a loaded file marked "新增" }. An unreadable store reads as none.
function readCorrections() {
  try {
    const doc = JSON.parse(localStorage.getItem(CORRECTIONS_KEY));
    if (isTable(doc) && isTable(doc.maps)) {
      return { maps: asTables(doc.maps, 3), newKeys: Array.isArray(doc.newKeys) ? doc.newKeys.filter((k) => typeof k === 'string') : [] };
    }
  } catch (e) { /* none */ }
  return noCorrections();
}

// Throws when storage refuses the write; the store is then as it was.
function writeCorrections(doc) {
  localStorage.setItem(CORRECTIONS_KEY, JSON.stringify(doc));
}

// The built-in catalogue with `doc` applied → { maps } or { error }. A position below the route's
// built-in length replaces that point; the others extend the route, without a gap.
function catalogueWith(doc) {
  const maps = catalogueCopy(BUILTIN_MAPS);
  for (const [map, routes] of Object.entries(doc.maps)) {
    if (!isTable(routes)) return { error: `地图 ${quoted(map)} 不是以路线名为键的对象` };
    const into = own(maps, map) || (maps[map] = dict());
    for (const [route, points] of Object.entries(routes)) {
      const where = `${cut(map, NAME_LIMIT)}/${cut(route, NAME_LIMIT)}`;
      if (!isTable(points)) return { error: `${where} 不是以位置为键的对象` };
      const entries = own(into, route) || (into[route] = []);
      // Keys that are positions (whole numbers below a million) come in ascending order.
      for (const pos of Object.keys(points)) {
        if (!isPosition(pos)) return { error: `${where} 的位置 ${quoted(pos)} 不是整数` };
        const i = Number(pos);
        if (i > entries.length) return { error: `${where} 缺少位置 ${entries.length}（#${entries.length + 1}）的点：点位只能紧接着路线末尾追加` };
        if (i >= MAX_ROUTE_POINTS) return { error: routeTooLong(where, i + 1) };
        entries[i] = points[pos];
      }
    }
  }
  return { maps };
}

// The corrections the page shows, as last applied: the list asks about them card by card.
let correctionsInUse = noCorrections();
let newKeysInUse = new Set();

// Puts `doc` into the page's catalogue, in place (MAPS is the page's one catalogue). A store
// that no longer fits the built-in catalogue is left aside, never half applied. `made` is
// catalogueWith(doc) when the caller has it checked already.
function applyCorrections(doc = readCorrections(), made = null) {
  if (!made) {
    made = catalogueWith(doc);
    const problem = made.error || (Object.keys(doc.maps).length ? checkCatalogue(made.maps) : null);
    if (problem) {
      console.warn('目录校正数据无法使用，已忽略: ' + problem);
      made = { maps: catalogueCopy(BUILTIN_MAPS) };
      doc = noCorrections();
    }
  }
  for (const map of Object.keys(MAPS)) delete MAPS[map];
  Object.assign(MAPS, made.maps);
  correctionsInUse = doc;
  newKeysInUse = new Set(doc.newKeys);
}

applyCorrections();

// After the catalogue changed while the page runs: the tabs, the list and the counts follow.
function redrawCatalogue() {
  forgetRouteIndex(); // pointRoute's index of routes
  if (!MAPS[currentMap]) currentMap = Object.keys(MAPS)[0];
  if (!MAPS[currentMap][currentRoute]) currentRoute = Object.keys(MAPS[currentMap])[0];
  forgetSearchIndex(); // the search's index of every point
  renderMapTabs();
  renderRouteTabs();
  renderList();
}

// key → { map, route, i } for a point of the catalogue, or null.
function entryAt(key) {
  const at = pointRoute(key);
  return at && { map: at.map, route: at.route, i: Number(key.slice(key.lastIndexOf('_') + 1)) };
}

function sameEntry(a, b) {
  if (!a || !b) return false;
  const ka = Object.keys(a), kb = Object.keys(b);
  return ka.length === kb.length && ka.every((k) => Object.hasOwn(b, k) && a[k] === b[k]);
}

// The point at map/route/i of a catalogue (map → route → entries), or undefined.
function entryIn(maps, map, route, i) {
  const routes = own(maps, map), entries = routes && own(routes, route);
  return entries ? entries[i] : undefined;
}
const builtinEntry = (map, route, i) => entryIn(BUILTIN_MAPS, map, route, i);

// The point stored for map/route/i in `doc`, or undefined.
function storedPoint(doc, map, route, i) {
  const routes = own(doc.maps, map), points = routes && own(routes, route);
  return points ? own(points, i) : undefined;
}

// Stores `entry` as the point at map/route/i in `doc`, or drops the correction when it equals
// the built-in point. Tables it leaves empty stay until pruneCorrections: asking after every
// point whether its route's table is empty made an import quadratic.
function putEntry(doc, map, route, i, entry) {
  const routes = own(doc.maps, map) || (doc.maps[map] = dict());
  const points = own(routes, route) || (routes[route] = dict());
  if (sameEntry(entry, builtinEntry(map, route, i))) delete points[i];
  else points[i] = entry;
}

// Drops the points at map/route/i from `doc` (appended points taken away).
function dropEntry(doc, map, route, i) {
  const routes = own(doc.maps, map), points = routes && own(routes, route);
  if (points) delete points[i];
}

// Removes the routes and maps left without points.
function pruneCorrections(doc) {
  for (const map of Object.keys(doc.maps)) {
    const routes = doc.maps[map];
    for (const route of Object.keys(routes)) if (!Object.keys(routes[route]).length) delete routes[route];
    if (!Object.keys(routes).length) delete doc.maps[map];
  }
}

// A built-in point whose values are corrected (appended points have no values to go back to).
function isCorrected(key) {
  const at = entryAt(key);
  return !!at && !!builtinEntry(at.map, at.route, at.i) && !!storedPoint(correctionsInUse, at.map, at.route, at.i);
}

function isNewEntry(key) {
  return BUILTIN_NEW_KEYS.has(key) || newKeysInUse.has(key);
}

// ---- Correcting one point in place

const FIX_AXES = [['x', 'X'], ['y', 'Y'], ['z', 'Z']];

// The editor's values → { entry } (the corrected point) or { error } naming the field at fault.
function correctedEntry(e, values) {
  const out = Object.assign({}, e);
  for (const [f, label] of FIX_AXES) {
    if (!(f in e)) continue;
    const text = String(values[f] ?? '').trim();
    if (text === '') return { error: `请填写 ${label}`, field: f };
    if (f !== 'z' && /^[-−]\d+$/.test(text)) return { error: `${label} 不能是负数（只有 Z 可以为负）`, field: f };
    if (!/^-?\d+$/.test(text)) return { error: `${label} 只能填整数，例如 ${e[f]}`, field: f };
    out[f] = Number(text);
  }
  out.desc = String(values.desc ?? '').trim();
  const problem = checkEntry(out);
  return problem ? { error: problem } : { entry: out };
}

// What the player reads when storage refused to keep a correction, or its undoing.
const CORRECTION_UNSAVED = {
  save: '校正没有保存：本机存储拒绝写入（空间已满或不可用），这个点仍是原来的数值',
  restore: '恢复原值没有保存：本机存储拒绝写入（空间已满或不可用），这个点仍是校正后的数值',
};

// Stores `entry` as the point `at` names (the built-in point drops the correction) and shows it.
// → null, or the sentence `unsaved` when storage refused the write: nothing has changed then.
function storeCorrection(key, at, entry, unsaved) {
  const shown = MAPS[at.map][at.route][at.i];
  const doc = readCorrections(), stored = catalogueWith(doc);
  // Another window may have taken the point away since (an import undone): a correction there
  // would leave a gap in its route.
  if (!stored.error && !entryIn(stored.maps, at.map, at.route, at.i)) return '这个点已不在目录中';
  putEntry(doc, at.map, at.route, at.i, entry);
  pruneCorrections(doc);
  try {
    writeCorrections(doc);
  } catch (e) {
    return unsaved;
  }
  // Axes copied of the old values must not complete the point with its new ones.
  if (!sameEntry(entry, shown)) progress.forgetCopies([key]);
  applyCorrections(doc);
  redrawCatalogue();
  return null;
}

// → null when saved, or the problem: a sentence, or { error, field } for a field at fault.
function saveCorrection(key, values) {
  const at = entryAt(key);
  if (!at) return '这个点已不在目录中';
  const made = correctedEntry(MAPS[at.map][at.route][at.i], values);
  if (made.error) return made;
  return storeCorrection(key, at, made.entry, CORRECTION_UNSAVED.save);
}

// → null when restored (or there is nothing to restore), or the problem as a sentence.
function restoreOriginal(key) {
  const at = entryAt(key), builtin = at && builtinEntry(at.map, at.route, at.i);
  if (!builtin) return null;
  return storeCorrection(key, at, builtin, CORRECTION_UNSAVED.restore);
}

// The card's part: the "已校正" mark for the head, and the edit control at the card's end.
function correctionBadge(key) {
  return isCorrected(key) ? '<span class="fix-badge" title="这个点的坐标或备注已按你的校正显示和复制">已校正</span>' : '';
}
function editControl() {
  return '<button class="fix-edit" title="校正坐标" aria-label="校正坐标">✎</button>';
}

function openEditor(card) {
  closeEditors();
  const key = card.dataset.key, at = entryAt(key);
  if (!at) return;
  const e = MAPS[at.map][at.route][at.i];
  const box = document.createElement('div');
  box.className = 'fix-editor';
  let html = '<div class="fix-row">';
  for (const [f, label] of FIX_AXES) {
    if (f in e) html += `<label class="fix-field">${label}<input class="fix-in" data-f="${f}" inputmode="numeric" autocomplete="off" value="${esc(e[f])}"></label>`;
  }
  html += '</div><label class="fix-field fix-note">备注<input class="fix-in" data-f="desc" autocomplete="off"></label>' +
    '<div class="fix-row"><button class="fix-save">保存</button><button class="fix-cancel">取消</button>' +
    (isCorrected(key) ? '<button class="fix-restore">恢复原值</button>' : '') + '</div><div class="fix-err" role="alert"></div>';
  box.innerHTML = html;
  box.querySelector('[data-f="desc"]').defaultValue = e.desc; // what a redraw tells typed text by (editorInList)
  box.addEventListener('keydown', (ev) => {
    ev.stopPropagation(); // the editor's keys are its own
    if (ev.key === 'Enter' && ev.target.tagName !== 'BUTTON') { // a button's Enter presses the button
      ev.preventDefault();
      submitEditor(box);
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      closeEditor(box);
    }
  });
  card.appendChild(box);
  box.querySelector('.fix-in').focus();
}

function closeEditors() {
  for (const box of document.querySelectorAll('.fix-editor')) box.remove();
}

// Closes one editor and gives the keyboard back to its card's ✎.
function closeEditor(box) {
  const card = box.closest('.chest-item');
  box.remove();
  const edit = card && card.querySelector('.fix-edit');
  if (edit) edit.focus({ preventScroll: true });
}

function submitEditor(box) {
  const values = {};
  for (const input of box.querySelectorAll('.fix-in')) values[input.dataset.f] = input.value;
  const problem = saveCorrection(box.closest('.chest-item').dataset.key, values);
  if (!problem) return closeEditor(box); // the redraw carried it into the card drawn anew
  showEditorProblem(box, problem);
}

// A problem stays in the open editor, in words, with the field at fault marked and focused.
function showEditorProblem(box, problem) {
  box.querySelector('.fix-err').textContent = problem.error || problem;
  for (const input of box.querySelectorAll('.fix-in')) input.classList.toggle('bad', input.dataset.f === problem.field);
  const bad = box.querySelector('.fix-in.bad');
  if (bad) bad.focus();
}

function onCorrectionClick(event) {
  const el = event.target.closest('.fix-edit, .fix-save, .fix-cancel, .fix-restore');
  const card = el && el.closest('.chest-item');
  if (!card) return;
  event.stopPropagation();
  if (el.classList.contains('fix-edit')) openEditor(card);
  else if (el.classList.contains('fix-cancel')) closeEditor(el.closest('.fix-editor'));
  else if (el.classList.contains('fix-save')) submitEditor(el.closest('.fix-editor'));
  else {
    const box = el.closest('.fix-editor');
    const problem = restoreOriginal(card.dataset.key);
    if (problem) showEditorProblem(box, problem);
    else closeEditor(box);
  }
}

document.getElementById('chestList').addEventListener('click', onCorrectionClick);

// ---- Sharing: one file format for corrections and for whole catalogues
//
// { format, version, program, exported, maps: map → route → { length, entries: position → point },
//   newPoints: map → [x, y] pairs }: `length` is the route's number of points in the file's
// catalogue; `entries` holds the points that differ from the built-in catalogue (all of them, in
// a full catalogue). Positions at or after the route's end here are points to append.

function catalogueFileText(now = new Date()) {
  // The lengths as the stored corrections make them: this page's catalogue may be older, when
  // another window on the same storage changed the store since.
  const doc = readCorrections(), cat = catalogueWith(doc).maps || MAPS;
  const maps = dict(), newPoints = dict();
  for (const [map, routes] of Object.entries(doc.maps)) {
    for (const [route, points] of Object.entries(routes)) {
      const entries = own(own(cat, map) || dict(), route);
      if (entries) (own(maps, map) || (maps[map] = dict()))[route] = { length: entries.length, entries: points };
    }
  }
  for (const key of doc.newKeys) {
    const [map, route, i] = key.split('_'), e = entryIn(cat, map, route, Number(i));
    if (e) (own(newPoints, map) || (newPoints[map] = [])).push([e.x, e.y]);
  }
  return JSON.stringify({ format: CATALOGUE_FORMAT, version: CATALOGUE_VERSION, program: APP_VERSION,
    exported: now.toISOString(), maps, newPoints }, null, 1);
}

function catalogueFileName(now = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `tarrowin-目录校正-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}.json`;
}

const CATALOGUE_FILE_FIELDS = ['format', 'version', 'program', 'exported', 'maps', 'newPoints'];

// A file's text → { doc, made, corrected, added, touched, newKeysBefore, changed }: the stored
// corrections with the file taken in, the catalogue they make, what the file changes (touched:
// [map, route, position, the stored point it replaces or null]) and whether it changes anything;
// or { error } naming the first thing wrong. Changes nothing.
//
// It builds on the corrections as stored, read now, not on the catalogue this page shows: another
// window on the same storage may have taken in a file since, and a point it appended is a point
// here too. One pass over the file and one over the catalogue it makes.
function readCatalogueFile(text) {
  let file;
  try {
    file = JSON.parse(text);
  } catch (e) {
    return { error: '文件不是 JSON 文本，无法读取' };
  }
  if (!isTable(file) || file.format !== CATALOGUE_FORMAT) return { error: `不是 Tarrowin 目录数据文件（缺少 "format": "${CATALOGUE_FORMAT}"）` };
  if (!Number.isInteger(file.version) || file.version < 1) return { error: `目录文件的版本 ${describeValue(file.version)} 无法识别` };
  if (file.version > CATALOGUE_VERSION) return { error: `目录文件的版本 ${file.version} 比本程序能读的版本 ${CATALOGUE_VERSION} 新，请先更新 Tarrowin` };
  if (!isTable(file.maps)) return { error: '目录文件里没有 "maps"' };
  for (const k of Object.keys(file)) if (!CATALOGUE_FILE_FIELDS.includes(k)) return { error: `目录文件里有未知字段 ${quoted(k)}` };
  const doc = readCorrections(), base = catalogueWith(doc);
  if (base.error) return { error: '本机保存的目录校正无法使用：' + base.error };
  const newKeysBefore = doc.newKeys.slice();
  let corrected = 0, added = 0;
  const touched = [], mapNames = nameIndex(Object.keys(base.maps));
  for (const [map, routes] of Object.entries(file.maps)) {
    const badMap = catalogueNameProblem(map, '地图') || lookAlikeProblem(map, mapNames, '地图');
    if (badMap) return { error: badMap };
    if (!isTable(routes)) return { error: `地图 ${quoted(map)} 不是以路线名为键的对象` };
    const have = own(base.maps, map) || dict(), routeNames = nameIndex(Object.keys(have));
    for (const [route, part] of Object.entries(routes)) {
      const badRoute = catalogueNameProblem(route, '路线') || lookAlikeProblem(route, routeNames, '路线');
      if (badRoute) return { error: `地图 ${quoted(map)}：${badRoute}` };
      const where = `${map}/${route}`;
      if (!isTable(part)) return { error: `${where} 不是 { "length", "entries" } 对象` };
      for (const k of Object.keys(part)) if (k !== 'length' && k !== 'entries') return { error: `${where} 有未知字段 ${quoted(k)}` };
      const entries = own(have, route) || [], now = entries.length, length = part.length;
      if (!Number.isInteger(length) || length < 1) return { error: `${where} 的 "length" 必须是正整数` };
      if (length < now) return { error: `${where} 在文件里只有 ${length} 个点，比现在的 ${now} 个少：点位只能追加，不能删除` };
      if (length > MAX_ROUTE_POINTS) return { error: routeTooLong(where, length) };
      if (!isTable(part.entries)) return { error: `${where} 的 "entries" 不是以位置为键的对象` };
      for (const pos of Object.keys(part.entries)) {
        if (!isPosition(pos)) return { error: `${where} 的位置 ${quoted(pos)} 不是整数` };
        if (Number(pos) >= length) return { error: `${where} 的位置 ${pos} 超出了它的 "length" ${length}` };
      }
      for (let i = now; i < length; i++) {
        if (!Object.hasOwn(part.entries, i)) return { error: `${where} 缺少位置 ${i}（#${i + 1}）的点：新点只能紧接着路线末尾追加，中间不能空缺` };
      }
      // Each point is checked once, with the catalogue it goes into (checkCatalogue below).
      for (const [pos, entry] of Object.entries(part.entries)) {
        const i = Number(pos), current = entries[i];
        if (sameEntry(entry, current)) continue;
        if (current) corrected++;
        else added++;
        touched.push([map, route, i, storedPoint(doc, map, route, i) ?? null]);
        putEntry(doc, map, route, i, entry);
      }
    }
  }
  pruneCorrections(doc);
  const made = catalogueWith(doc);
  const problem = made.error || checkCatalogue(made.maps, file.newPoints);
  if (problem) return { error: problem };
  const newKeys = new Set(doc.newKeys);
  let marked = 0;
  for (const [map, pairs] of Object.entries(file.newPoints || {})) {
    const at = new Set(pairs.map(([x, y]) => spotKey(x, y)));
    for (const [route, entries] of Object.entries(own(made.maps, map))) {
      entries.forEach((e, i) => {
        if (!at.has(spotKey(e.x, e.y))) return;
        const key = `${map}_${route}_${i}`;
        if (BUILTIN_NEW_KEYS.has(key) || newKeys.has(key)) return;
        newKeys.add(key);
        marked++;
      });
    }
  }
  doc.newKeys = [...newKeys];
  return { doc, made, corrected, added, touched, newKeysBefore, changed: touched.length > 0 || marked > 0 };
}

// The keys of the points a change of the catalogue touched that this page shows (only those can
// have copied axes): the axes copied of their old values must not complete them with new ones.
const shownKeys = (points) => points.filter(([map, route, i]) => entryIn(MAPS, map, route, i)).map(([map, route, i]) => `${map}_${route}_${i}`);

// The undo copy's points: [map, route, position, the stored point it replaced or null], a run of
// positions of one route that replaced nothing stored as one, with how many as a fifth element
// (a file of 20,000 new points made an undo copy of 400 KB, written with every import).
function undoPoints(touched) {
  const out = [];
  for (const p of touched) {
    const last = out[out.length - 1];
    if (p[3] === null && last && last[3] === null && last[0] === p[0] && last[1] === p[1] && last[2] + (last[4] ?? 1) === p[2]) last[4] = (last[4] ?? 1) + 1;
    else out.push(p.slice());
  }
  return out;
}

// Takes a read file in, keeping what it replaces for the undo. → the message for the player.
// A file that changes nothing leaves everything as it is, the last import's undo too.
function takeCatalogueFile(read) {
  const said = `已导入：校正 ${read.corrected} 个点，新增 ${read.added} 个点`;
  if (!read.changed) return said;
  const undo = { newKeys: read.newKeysBefore, points: undoPoints(read.touched) };
  const lastUndo = localStorage.getItem(CORRECTIONS_UNDO_KEY);
  localStorage.setItem(CORRECTIONS_UNDO_KEY, JSON.stringify(undo));
  try {
    writeCorrections(read.doc);
  } catch (e) { // storage full: the corrections are as they were, and so is the undo copy
    if (lastUndo === null) localStorage.removeItem(CORRECTIONS_UNDO_KEY);
    else localStorage.setItem(CORRECTIONS_UNDO_KEY, lastUndo);
    throw e;
  }
  progress.forgetCopies(shownKeys(read.touched));
  applyCorrections(read.doc, read.made);
  redrawCatalogue();
  return said;
}

// Puts back every point the last import changed, and takes away the points it appended; points
// corrected since by hand at other positions stay. Done marks are never touched: the marks of
// points taken away stay stored and come back with the points.
function undoCatalogueImport() {
  let undo;
  try {
    undo = JSON.parse(localStorage.getItem(CORRECTIONS_UNDO_KEY));
  } catch (e) { /* none */ }
  if (!isTable(undo) || !Array.isArray(undo.points)) return '没有可撤销的目录导入';
  const points = [];
  for (const p of undo.points) {
    if (!Array.isArray(p) || typeof p[0] !== 'string' || typeof p[1] !== 'string' || !Number.isInteger(p[2])) continue;
    const run = Number.isInteger(p[4]) ? Math.min(Math.max(p[4], 1), MAX_ROUTE_POINTS) : 1;
    for (let k = 0; k < run; k++) points.push([p[0], p[1], p[2] + k, p[3]]);
  }
  const doc = readCorrections();
  // From the end of each route backwards, so that appended points go without leaving a gap.
  for (const [map, route, i, was] of points.slice().sort((a, b) => b[2] - a[2])) {
    if (was !== null && was !== undefined) putEntry(doc, map, route, i, was);
    else dropEntry(doc, map, route, i);
  }
  pruneCorrections(doc);
  doc.newKeys = Array.isArray(undo.newKeys) ? undo.newKeys.filter((k) => typeof k === 'string') : [];
  writeCorrections(doc);
  localStorage.removeItem(CORRECTIONS_UNDO_KEY);
  progress.forgetCopies(shownKeys(points));
  applyCorrections(doc);
  redrawCatalogue();
  return '已撤销上次目录导入';
}

// The 数据 dialog's catalogue section: where the coordinates come from, and the controls that share
// and load catalogue data.
function catalogueSection() {
  const box = document.createElement('div');
  box.className = 'backup catalogue-data';
  box.innerHTML = '<div class="backup-title">目录数据</div><div class="data-note"></div><div class="backup-row">' +
    '<button class="backup-btn" id="btnExportFixes">导出校正</button><button class="backup-btn" id="btnImportCatalogue">导入目录数据</button>' +
    '<button class="backup-btn" id="btnUndoCatalogue">撤销目录导入</button></div>' +
    '<input type="file" id="catalogueFile" accept=".json,application/json" hidden><div class="backup-msg" id="catalogueMsg"></div>';
  box.querySelector('.data-note').textContent = CATALOGUE_NOTE;
  const msg = box.querySelector('#catalogueMsg'), undo = box.querySelector('#btnUndoCatalogue'), file = box.querySelector('#catalogueFile');
  const say = (text, bad) => {
    msg.textContent = text;
    msg.classList.toggle('bad', !!bad);
    undo.disabled = localStorage.getItem(CORRECTIONS_UNDO_KEY) === null;
  };
  say('');
  wireFileButtons({
    say, file, exportButton: box.querySelector('#btnExportFixes'), importButton: box.querySelector('#btnImportCatalogue'),
    title: '导出校正', fileName: catalogueFileName, fileText: catalogueFileText, maxBytes: CATALOGUE_MAX_BYTES, kind: '目录数据文件',
    take(text) {
      const read = readCatalogueFile(text);
      if (read.error) return say('没有导入：' + read.error, true);
      try {
        say(takeCatalogueFile(read));
      } catch (e) {
        say('导入失败：' + e, true);
      }
    },
  });
  undo.addEventListener('click', async () => {
    await storageKeyFixed;
    try {
      say(undoCatalogueImport());
    } catch (e) {
      say('撤销失败：' + e, true);
    }
  });
  return box;
}

// Another window changed the stored corrections (sync.js): the page's catalogue follows, and the
// tabs and the list once start-up has fixed what they draw.
function reloadCorrections() {
  applyCorrections();
  if (storageKeyIsFixed) redrawCatalogue();
}
