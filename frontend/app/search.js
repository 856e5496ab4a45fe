'use strict';
// Finding any point: a field above the list (opened by 搜索 in the count line, or Ctrl+F) that
// looks through every map and route as the player types, and takes the list to the point chosen
// as 下一个 does. It matches a point's note, type and challenge text; "#N" names point N of the
// route shown; "x,y" (a position read off the game's screen) lists the points nearest to it.
// Esc clears the field and goes back to where the player was before the search took them away.
//
// The field lives outside the list (#searchBar), so no redraw of the list (a tick, another
// window's change) ever rebuilds it or takes what was typed. Marks are read through the progress
// store only.
/* global MAPS -- catalogue.js */
/* global aboutOverlay, collapsed, currentMap, currentRoute, storageKeyIsFixed -- app/state.js */
/* global progress -- app/progress.js */
/* global selectRoute -- app/tabs.js */
/* global focusInList, itemKey, leadIn, renderList, typeColor -- app/list.js */
/* global routeView, setRouteView, showCard -- app/route_map.js */
/* exported forgetSearchIndex, installSearch, searchButtonHtml, toggleSearch */

const SEARCH_TEXT = {
  open: '搜索',
  openTitle: '搜索：在所有地图和路线里找点（Ctrl+F）',
  placeholder: '搜索',
  fieldTitle: '备注、类型或获取方式；#编号找这条路线的点；x,y 找离这个坐标最近的点',
  results: '搜索结果',
  none: '没有找到',
  done: '已完成',
  distance: (d) => `相距 ${d}`,
};
const SEARCH_LIMIT = 20; // results shown at most
const NOTE_END = '\u0001'; // ends a point's note and its challenge text in the index's text
const POINT_END = '\n'; // ends a point in the index's text

// The index: every point of the catalogue in catalogue order, and one text of all their searchable
// parts (note, challenge text, type; each NFKC-normalised and lower-cased) that a word is looked
// for in with one native scan, rather than one comparison per point: over a catalogue grown to
// its limits (20 maps × 20 routes × 200 points) a keystroke stays well within a frame. Built on
// the opening of the search (or its first query) and again only after the catalogue changed
// (forgetSearchIndex).
let searchIndex = null;
let searchOpen = false;
let searchHits = []; // the results shown: { map, route, i, dist? }
let searchActive = -1; // the highlighted result
let searchFocusBefore = null; // puts the focus back where it was before the field took it
let searchReturn = null; // where the player was before the search first took them elsewhere
let searchScrolled = false; // the results are scrolled away from their top

// A text as the index and the query compare it: full-width forms and their half-width ones, and
// upper and lower case, are the same.
function searchFold(s) {
  return s.normalize('NFKC').toLowerCase();
}

// Characters the index's text uses as boundaries never come from the catalogue's texts. Looked
// for before anything is replaced: nearly no text holds one, and replacing in every text was
// most of the index's building.
function searchClean(v) {
  if (v === undefined || v === null) return '';
  const s = String(v);
  return s.includes(POINT_END) || s.includes(NOTE_END) ? s.replaceAll(POINT_END, ' ').replaceAll(NOTE_END, ' ') : s;
}

function searchPart(e) {
  const note = searchClean(e.desc).trim();
  const label = e.navLabel ? ' ' + searchClean(e.navLabel) : '';
  return (note === '无' ? '' : note) + label + NOTE_END + searchClean(e.how) + NOTE_END + searchClean(e.type);
}

function buildSearchIndex() {
  const maps = [], routes = [], pos = [], parts = [];
  for (const map of Object.keys(MAPS)) {
    for (const route of Object.keys(MAPS[map])) {
      const entries = MAPS[map][route];
      for (let i = 0; i < entries.length; i++) {
        maps.push(map);
        routes.push(route);
        pos.push(i);
        parts.push(searchPart(entries[i]));
      }
    }
  }
  // Folded as one text: NFKC and lower-casing may change a part's length, never across the
  // boundaries, so each point's start is found again afterwards.
  const text = searchFold(parts.join(POINT_END));
  const starts = new Int32Array(parts.length + 1);
  for (let k = 1, at = 0; k < parts.length; k++) {
    at = text.indexOf(POINT_END, at) + 1;
    starts[k] = at;
  }
  starts[parts.length] = text.length + 1;
  return { maps, routes, pos, text, starts, size: parts.length };
}

// Drops the index after the catalogue changed (corrections, imports, another window's change),
// and answers an open search again from the catalogue as it is now.
function forgetSearchIndex() {
  searchIndex = null;
  refreshSearch();
}

// For each point holding `word`: which part holds it first (0 note, 1 challenge text, 2 type),
// in `field` (-1 where none does).
function searchWord(index, word, field) {
  const { text, starts } = index;
  field.fill(-1);
  let k = 0;
  for (let p = text.indexOf(word); p >= 0;) {
    while (starts[k + 1] <= p) k++;
    const noteEnd = text.indexOf(NOTE_END, starts[k]);
    field[k] = p < noteEnd ? 0 : p < text.indexOf(NOTE_END, noteEnd + 1) ? 1 : 2;
    p = text.indexOf(word, starts[k + 1]);
  }
}

// Points whose parts hold every word of the query (in any part each, as a substring: Chinese
// text has no word boundaries). Best first: all words in the note or challenge text before a
// word found only in the type; the route shown, then its map, before other maps; then in
// catalogue order.
function searchText(words) {
  const index = searchIndex ||= buildSearchIndex();
  const worst = new Int8Array(index.size), field = new Int8Array(index.size);
  searchWord(index, words[0], worst);
  for (const word of words.slice(1)) {
    searchWord(index, word, field);
    for (let k = 0; k < index.size; k++) if (worst[k] >= 0) worst[k] = field[k] < 0 ? -1 : Math.max(worst[k], field[k]);
  }
  // Six ranks (part × place), each filled in catalogue order up to the limit.
  const ranks = Array.from({ length: 6 }, () => []);
  for (let k = 0; k < index.size; k++) {
    if (worst[k] < 0) continue;
    const map = index.maps[k];
    const place = map !== currentMap ? 2 : index.routes[k] !== currentRoute ? 1 : 0;
    const rank = ranks[(worst[k] === 2 ? 3 : 0) + place];
    if (rank.length < SEARCH_LIMIT) rank.push({ map, route: index.routes[k], i: index.pos[k] });
  }
  return ranks.flat().slice(0, SEARCH_LIMIT);
}

// "x,y" (or "x,y,z", as a copy gives it; or with a space between): the points of the map shown
// nearest to that spot, by the point's own spot or its lead-in's, whichever is nearer. Only this
// map: the maps are separate places in the game, each with its own coordinates, so a point of
// another map at the same numbers is nowhere near the player.
function searchNear(x, y) {
  const hits = [];
  for (const route of Object.keys(MAPS[currentMap] || {})) {
    MAPS[currentMap][route].forEach((e, i) => {
      let d = Math.hypot(e.x - x, e.y - y);
      const lead = leadIn(e);
      if (lead) d = Math.min(d, Math.hypot(lead.x - x, lead.y - y));
      hits.push({ map: currentMap, route, i, dist: Math.round(d) });
    });
  }
  return hits.sort((a, b) => a.dist - b.dist).slice(0, SEARCH_LIMIT);
}

// The query's results, best first (see above).
function searchFor(query) {
  const q = searchFold(searchClean(query)).trim();
  if (!q) return [];
  const number = /^#\s*(\d+)$/.exec(q);
  if (number) {
    const i = Number(number[1]) - 1, entries = MAPS[currentMap] && MAPS[currentMap][currentRoute];
    return entries && i >= 0 && i < entries.length ? [{ map: currentMap, route: currentRoute, i }] : [];
  }
  const spot = /^(\d+)\s*[,、\s]\s*(\d+)(?:\s*[,、\s]\s*-?\d+)?$/.exec(q);
  if (spot) return searchNear(Number(spot[1]), Number(spot[2]));
  return searchText(q.split(/\s+/));
}

// ---- The field and its results

const searchEls = () => ({
  bar: document.getElementById('searchBar'),
  field: document.getElementById('searchField'),
  drop: document.getElementById('searchDrop'),
  list: document.getElementById('searchResults'),
  empty: document.getElementById('searchEmpty'),
});

// The count line's button (route_map.js puts it into the route's tools): a magnifier alone, as a
// word beside 下一个, 隐藏已完成 and 地图 would push the tools onto a line of their own on four
// more routes at the window's usual width.
function searchButtonHtml() {
  return `<button class="tool-btn search-btn${searchOpen ? ' active' : ''}" id="btnSearch" aria-pressed="${searchOpen}" ` +
    `aria-label="${SEARCH_TEXT.open}" title="${SEARCH_TEXT.openTitle}" onclick="toggleSearch()"></button>`;
}

function showSearchButton() {
  const btn = document.getElementById('btnSearch');
  if (!btn) return;
  btn.classList.toggle('active', searchOpen);
  btn.setAttribute('aria-pressed', String(searchOpen));
}

// Opens the bar (where it is closed) and puts the keyboard into the field, its text selected so
// that typing starts a new search; the results of what it holds show again.
function openSearch() {
  if (!storageKeyIsFixed || aboutOverlay || collapsed) return;
  const { bar, field } = searchEls();
  if (!searchOpen) {
    searchOpen = true;
    bar.hidden = false;
    showSearchButton();
  }
  field.focus();
  field.select();
  runSearch();
  // The index is built while the player starts typing, once the opened bar is drawn: over a
  // catalogue at its limits that takes some hundred milliseconds, which the first keystroke would
  // otherwise wait for.
  if (!searchIndex) setTimeout(() => { if (searchOpen) searchIndex ||= buildSearchIndex(); }, 0);
}

// The 搜索 button: opens the bar, or closes it where the list is now.
function toggleSearch() {
  if (!searchOpen) return openSearch();
  searchReturn = null;
  closeSearch();
}

// Clears the field and closes the bar.
function closeSearch() {
  const { bar, field } = searchEls();
  searchOpen = false;
  field.value = '';
  showResults([], '');
  bar.hidden = true;
  showSearchButton();
}

// Esc: the field cleared and the bar closed, the list back where it was before the search took
// it elsewhere (its map, route, view and scroll), and the focus where it was before the field.
function leaveSearch() {
  const back = searchReturn, focus = back ? back.focus : searchFocusBefore;
  searchReturn = null;
  closeSearch();
  if (back) putPlace(back);
  if (focus) focus();
  else if (document.activeElement) document.activeElement.blur();
}

function runSearch(keep = false) {
  const { field } = searchEls();
  showResults(field.value.trim() ? searchFor(field.value) : [], field.value.trim(), keep);
}

// The results shown answered again (the catalogue or the marks changed), the highlight kept.
function refreshSearch() {
  if (searchOpen && !searchEls().drop.hidden) runSearch(true);
}

// Sets what changed only: setting `hidden` or an attribute to the value it has already restyled
// the whole page in Chromium (about 4 ms a keystroke on the project's machine).
function showPart(el, shown) {
  if (el.hidden === shown) el.hidden = !shown;
}
function expanded(field, open) {
  if (field.getAttribute('aria-expanded') !== String(open)) field.setAttribute('aria-expanded', String(open));
}

function showResults(hits, query, keep = false) {
  const { field, drop, list, empty } = searchEls();
  searchHits = hits;
  const options = [];
  if (hits.length) {
    const data = progress.read();
    hits.forEach((hit, n) => options.push(resultOption(hit, n, data[`${hit.map}_${hit.route}_${hit.i}`] === true)));
  }
  list.replaceChildren(...options);
  const none = query && !hits.length ? SEARCH_TEXT.none : '';
  if (empty.textContent !== none) empty.textContent = none;
  showPart(empty, !!none);
  showPart(drop, hits.length > 0 || !!none);
  expanded(field, hits.length > 0);
  if (!keep && searchScrolled) drop.scrollTop = 0;
  highlight(!hits.length ? -1 : keep ? Math.min(Math.max(searchActive, 0), hits.length - 1) : 0, keep);
}

// One result, every catalogue text in it set as text: "map/route #N", the type in its colour,
// 已完成 when finished (or how far the point is from a coordinate searched for), and the note.
function resultOption(hit, n, done) {
  const e = MAPS[hit.map][hit.route][hit.i];
  const opt = document.createElement('div');
  opt.className = 'search-opt' + (done ? ' done' : '');
  opt.id = 'searchOpt' + n;
  opt.setAttribute('role', 'option');
  opt.dataset.n = n;
  const part = (cls, text) => {
    const el = document.createElement('span');
    el.className = cls;
    el.textContent = text;
    opt.appendChild(el);
    return el;
  };
  part('so-place', `${hit.map}/${hit.route} #${hit.i + 1}`);
  part('so-type', ' ' + e.type).style.color = typeColor(e.type);
  if (hit.dist !== undefined) part('so-dist', ' ' + SEARCH_TEXT.distance(hit.dist));
  if (done) part('so-done', ' ' + SEARCH_TEXT.done);
  const note = String(e.desc ?? '').trim();
  if (note && note !== '无') part('so-note', note);
  return opt;
}

// Highlights result n (-1: none) and, when the arrows moved there (`reveal`), brings it into the
// results' view. Fresh results start at their top, so a keystroke costs no layout here.
function highlight(n, reveal = true) {
  const { field, list } = searchEls();
  searchActive = n;
  for (const opt of list.children) opt.setAttribute('aria-selected', String(opt.id === 'searchOpt' + n));
  const opt = n >= 0 ? document.getElementById('searchOpt' + n) : null;
  if (opt) {
    if (field.getAttribute('aria-activedescendant') !== opt.id) field.setAttribute('aria-activedescendant', opt.id);
    if (reveal) opt.scrollIntoView({ block: 'nearest' });
  } else if (field.hasAttribute('aria-activedescendant')) field.removeAttribute('aria-activedescendant');
}

// Takes the list to a result: its map and route chosen as their tabs would be, then its card
// shown as 下一个 shows one (scrolled into view, flashed, the keyboard on its first copy button).
// Where the player was is kept for Esc, from before the first result taken.
function takeResult(n) {
  const hit = searchHits[n];
  if (!hit || !(MAPS[hit.map] && MAPS[hit.map][hit.route] && hit.i < MAPS[hit.map][hit.route].length)) return;
  searchReturn ||= { ...placeNow(), focus: searchFocusBefore };
  const { drop, field } = searchEls();
  showPart(drop, false);
  expanded(field, false);
  if (hit.map !== currentMap || hit.route !== currentRoute) selectRoute(hit.map, hit.route);
  showCard(hit.i);
}

// The list's place: its map, route and view, and the child at its top with how far it stands
// above or below the list's top edge.
function placeNow() {
  const list = document.getElementById('chestList');
  let anchor = null;
  if (list.scrollTop > 0) {
    const top = list.getBoundingClientRect().top;
    for (const c of list.children) {
      const r = c.getBoundingClientRect();
      if (r.bottom > top) {
        anchor = { key: itemKey(c), offset: r.top - top };
        break;
      }
    }
  }
  return { map: currentMap, route: currentRoute, view: routeView, anchor };
}

function putPlace(place) {
  if (MAPS[place.map] && MAPS[place.map][place.route]) selectRoute(place.map, place.route);
  if (routeView !== place.view) setRouteView(place.view);
  renderList();
  const list = document.getElementById('chestList');
  const toAnchor = () => {
    const c = place.anchor && [...list.children].find((el) => itemKey(el) === place.anchor.key);
    if (!c) return;
    const shift = c.getBoundingClientRect().top - list.getBoundingClientRect().top - place.anchor.offset;
    if (Math.abs(shift) >= 1) list.scrollTop += shift;
  };
  if (!place.anchor) list.scrollTop = 0;
  toAnchor();
  // Cards coming into view lay themselves out a frame later and may move the anchor.
  requestAnimationFrame(() => requestAnimationFrame(toAnchor));
}

// A function that puts the focus back on `el`, or on what stands for it after a redraw: the
// same control of the same card or count line (focusInList), the tab of the same map or route.
function focusSpot(el) {
  if (!el || el === document.body) return null;
  const inList = focusInList(document.getElementById('chestList'), el);
  if (inList) return inList;
  const tab = el.closest('.route-tab');
  if (tab) {
    const row = tab.parentNode.id, field = row === 'mapTabs' ? 'map' : 'route', value = tab.dataset[field];
    return () => {
      const again = [...document.getElementById(row).children].find((t) => t.dataset[field] === value);
      if (again) again.focus({ preventScroll: true });
    };
  }
  return () => { if (el.isConnected) el.focus({ preventScroll: true }); };
}

function onSearchFieldKey(event) {
  if (event.isComposing || event.keyCode === 229) return; // the input method's own keys
  const n = searchHits.length;
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    const { drop } = searchEls();
    if (drop.hidden) return runSearch();
    if (n) highlight((searchActive + (event.key === 'ArrowDown' ? 1 : n - 1)) % n);
  } else if (event.key === 'Enter') {
    event.preventDefault();
    if (searchEls().drop.hidden) runSearch();
    else if (searchActive >= 0) takeResult(searchActive);
  }
}

// Ctrl+F anywhere opens the search (also from the ✎ editor, whose keys stay its own otherwise).
function onSearchShortcut(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
  if (event.code !== 'KeyF' && event.key.toLowerCase() !== 'f') return;
  event.preventDefault();
  openSearch();
}

// Esc while the bar is open, wherever the keyboard is (the ✎ editor and the About dialog keep
// theirs).
function onSearchEscape(event) {
  if (event.key !== 'Escape' || !searchOpen || event.defaultPrevented || aboutOverlay) return;
  event.preventDefault();
  leaveSearch();
}

// Runs once at start: the bar's field and results, and the keys.
function installSearch() {
  const { bar } = searchEls();
  bar.innerHTML = '<input type="search" class="search-field" id="searchField" role="combobox" aria-autocomplete="list" ' +
    'aria-expanded="false" aria-controls="searchResults" autocomplete="off" spellcheck="false">' +
    '<div class="search-drop" id="searchDrop" tabindex="-1" hidden><div class="search-results" id="searchResults" role="listbox"></div>' +
    '<div class="search-empty" id="searchEmpty" role="status" hidden></div></div>';
  // The results' box scrolls, and Chromium (130 and later) puts a scroller in the Tab order; the
  // arrows in the field move through the results, so Tab leaves the search instead.
  const { field, drop, list } = searchEls();
  field.placeholder = SEARCH_TEXT.placeholder;
  field.title = SEARCH_TEXT.fieldTitle;
  field.setAttribute('aria-label', SEARCH_TEXT.placeholder);
  list.setAttribute('aria-label', SEARCH_TEXT.results);
  field.addEventListener('input', (event) => { if (!event.isComposing) runSearch(); });
  field.addEventListener('compositionend', () => runSearch());
  field.addEventListener('keydown', onSearchFieldKey);
  field.addEventListener('focus', (event) => {
    // Where the focus came from, unless a result already took the player away from there.
    if (!searchReturn && !bar.contains(event.relatedTarget)) searchFocusBefore = focusSpot(event.relatedTarget);
    if (drop.hidden && field.value.trim()) runSearch();
  });
  field.addEventListener('blur', (event) => {
    if (bar.contains(event.relatedTarget)) return;
    showPart(drop, false);
    expanded(field, false);
  });
  drop.addEventListener('scroll', () => { searchScrolled = drop.scrollTop > 0; }, { passive: true });
  list.addEventListener('mousedown', (event) => event.preventDefault()); // the field keeps the keyboard
  list.addEventListener('click', (event) => {
    const opt = event.target.closest('.search-opt');
    if (opt) takeResult(Number(opt.dataset.n));
  });
  document.addEventListener('keydown', onSearchShortcut, true);
  document.addEventListener('keydown', onSearchEscape);
  // Points finished or unfinished, here or in another window: the results' marks follow.
  window.addEventListener('storage', refreshSearch);
  progress.onChange(refreshSearch);
}
