'use strict';
// The route at a glance: a map of the selected route drawn from its points' coordinates, a jump
// to the next unfinished point, and finished cards hidden on request (and the count line's
// button that opens the search, search.js). All three hang off the
// list's redraw (renderList calls afterRouteDrawn), so they follow every change of the record.
/* global STORAGE_KEY, currentMap, currentRoute -- app/state.js */
/* global progress -- app/progress.js */
/* global esc, leadIn, renderList, typeColor -- app/list.js */
/* global searchButtonHtml -- app/search.js */
/* exported afterRouteDrawn, forgetSeenDone, goNextUnfinished, hiddenLineHtml, hideDone,
  hidesCard, installRouteMap, routeMapHolderHtml, routeToolsHtml, routeView, setRouteView,
  showCard, toggleHideDone, toggleRouteView */

const ROUTE_VIEW_KEY = 'ui_route_view'; // "map" or "list"; a look, the same in both copies
const HIDE_DONE_KEY = 'ui_hide_done'; // "1" hides finished cards
const ROUTE_TEXT = {
  map: '地图',
  list: '列表',
  next: '下一个',
  hideDone: '隐藏已完成',
  mapTitle: '在地图上看这条路线的点',
  listTitle: '回到列表',
  nextTitle: '跳到下一个未完成的点',
  hideTitle: '不显示已完成的点（计数不变）',
  hidden: (n) => `已隐藏 ${n} 个已完成的点`,
  allDone: (n) => `这条路线的 ${n} 个点已全部完成`,
  mapLabel: '路线地图',
  done: '已完成',
  shared: (n) => `${n} 个点在同一处`,
};
const MAP_MARGIN = 22; // px around the points: room for the ring and the number shown on hover
const DOT_R = 4.5; // px, one point
const SHARED_R = 7; // px, a spot several points share (it holds their number)
const FLASH_MS = 1200; // as long as the card's flash animation in the style sheet

// The choices outlive the page; the rest lives as long as the page.
function readChoice(key) {
  try { return localStorage.getItem(key); } catch (e) { return null; }
}
function storeChoice(key, value) {
  try { localStorage.setItem(key, value); } catch (e) { /* applies for this run */ }
}
let routeView = readChoice(ROUTE_VIEW_KEY) === 'map' ? 'map' : 'list';
let hideDone = readChoice(HIDE_DONE_KEY) === '1';
let revealKey = null; // a finished card shown although finished cards are hidden: the one asked for
let seenDone = null; // the finished entry keys at the last redraw
const lastFinished = new Map(); // profile's record + "|map_route_" → position of the point finished last in this page's life
let routeState = null; // { entries, data, prefix, next } of the route drawn last
let listOffsetBeforeMap = 0; // where the list stood when the map replaced it
let mapObserver = null;

// The count line's controls. Their clicks are inline attributes, like the title bar's buttons.
function routeToolsHtml() {
  const map = routeView === 'map';
  return '<span class="route-tools">' +
    `<button class="tool-btn" id="btnNext" title="${ROUTE_TEXT.nextTitle}" onclick="goNextUnfinished()">${ROUTE_TEXT.next}</button>` +
    (map ? '' : `<button class="tool-btn${hideDone ? ' active' : ''}" id="btnHideDone" aria-pressed="${hideDone}" ` +
      `title="${ROUTE_TEXT.hideTitle}" onclick="toggleHideDone()">${ROUTE_TEXT.hideDone}</button>`) +
    `<button class="tool-btn" id="btnView" title="${map ? ROUTE_TEXT.listTitle : ROUTE_TEXT.mapTitle}" onclick="toggleRouteView()">` +
    `${map ? ROUTE_TEXT.list : ROUTE_TEXT.map}</button>${searchButtonHtml()}</span>`;
}

function hidesCard(key) {
  return hideDone && key !== revealKey;
}

// Above the cards while finished ones are hidden: how many, or that the route is done.
function hiddenLineHtml(hidden, total) {
  if (!hidden) return '';
  if (hidden === total) return `<div class="hidden-line all-done">${esc(ROUTE_TEXT.allDone(total))}</div>`;
  return `<div class="hidden-line">${esc(ROUTE_TEXT.hidden(hidden))}</div>`;
}

function routeMapHolderHtml() {
  return '<div class="route-map" id="routeMap"></div>';
}

function afterRouteDrawn(list, entries, data, prefix) {
  noteFinished(data);
  const next = nextUnfinished(entries.length, data, prefix);
  routeState = { entries, data, prefix, next };
  const btn = document.getElementById('btnNext');
  if (btn) btn.disabled = next < 0;
  const holder = document.getElementById('routeMap');
  if (!holder) return;
  drawRouteMap(holder);
  if (mapObserver) {
    mapObserver.disconnect();
    mapObserver.observe(holder);
  }
}

// Which points became finished since the last redraw (a tick, a completing copy, an import):
// per route, the furthest of them along the route is the one finished last.
function noteFinished(data) {
  const now = new Set();
  for (const key in data) if (data[key] === true) now.add(key);
  if (seenDone) {
    const fresh = new Map();
    for (const key of now) {
      if (seenDone.has(key)) continue;
      const cut = key.lastIndexOf('_'), i = Number(key.slice(cut + 1)), prefix = key.slice(0, cut + 1);
      if (cut > 0 && Number.isInteger(i) && !(fresh.get(prefix) >= i)) fresh.set(prefix, i);
    }
    for (const [prefix, i] of fresh) lastFinished.set(STORAGE_KEY + '|' + prefix, i);
  }
  seenDone = now;
}

// Another profile's record is shown now: its marks were not finished just now, and its own point
// finished last (if this page saw one) is the one 下一个 goes on from.
function forgetSeenDone() {
  seenDone = null;
}

// The point finished last: the one this page saw finished last while it is still finished,
// else (after a start, or once that one was unticked) the furthest finished point of the route.
function lastFinishedIndex(n, data, prefix) {
  const i = lastFinished.get(STORAGE_KEY + '|' + prefix);
  if (i !== undefined && i < n && data[prefix + i] === true) return i;
  for (let j = n - 1; j >= 0; j--) if (data[prefix + j] === true) return j;
  return -1;
}

// The first unfinished point after the one finished last, wrapping to the start; -1 when none.
function nextUnfinished(n, data, prefix) {
  const last = lastFinishedIndex(n, data, prefix);
  for (let k = 1; k <= n; k++) {
    const i = (last + k) % n;
    if (data[prefix + i] !== true) return i;
  }
  return -1;
}

function goNextUnfinished() {
  if (routeState && routeState.next >= 0) showCard(routeState.next);
}

function toggleHideDone() {
  hideDone = !hideDone;
  revealKey = null;
  storeChoice(HIDE_DONE_KEY, hideDone ? '1' : '0');
  renderList();
}

function setRouteView(view) {
  const list = document.getElementById('chestList');
  if (view === 'map' && routeView !== 'map') listOffsetBeforeMap = list.scrollTop;
  routeView = view;
  storeChoice(ROUTE_VIEW_KEY, view);
}

function toggleRouteView() {
  const toList = routeView === 'map';
  setRouteView(toList ? 'list' : 'map');
  renderList();
  if (toList && listOffsetBeforeMap > 0) document.getElementById('chestList').scrollTop = listOffsetBeforeMap;
}

// Back to the list at the card of point i of the route chosen (drawn last, or chosen just now by
// the search, which draws it here): scrolled into view, flashed, and the keyboard on its first
// copy button (on its box when it is finished).
function showCard(i) {
  const key = currentMap + '_' + currentRoute + '_' + i;
  if (routeView === 'map') setRouteView('list');
  revealKey = hideDone && progress.isDone(key) ? key : null;
  renderList();
  const list = document.getElementById('chestList');
  const card = [...list.querySelectorAll('.chest-item')].find((c) => c.dataset.key === key);
  if (!card) return;
  card.style.contentVisibility = 'visible';
  card.scrollIntoView({ block: 'center' });
  // Cards coming into view lay themselves out a frame later and may push this one away: it is
  // brought back then, unless the list has scrolled meanwhile (the player's wheel, which a slow
  // frame lets in before that second look, is theirs to keep).
  const scrolledTo = list.scrollTop;
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const l = list.getBoundingClientRect(), c = card.getBoundingClientRect();
    if (card.isConnected && list.scrollTop === scrolledTo && (c.top < l.top || c.bottom > l.bottom)) card.scrollIntoView({ block: 'center' });
  }));
  card.classList.remove('flash');
  void card.offsetWidth; // a second flash on the same card starts afresh
  card.classList.add('flash');
  setTimeout(() => card.classList.remove('flash'), FLASH_MS);
  const target = card.querySelector('.coord-seg:not(:disabled), .pill-copy:not(:disabled)') || card.querySelector('.chest-check');
  if (target) target.focus({ preventScroll: true });
}

// A spot on the map: its first unfinished point, else its first.
function openSpot(dot) {
  const points = dot.dataset.idx.split(' ').map(Number);
  const open = points.find((i) => routeState.data[routeState.prefix + i] !== true);
  showCard(open === undefined ? points[0] : open);
}

function drawRouteMap(holder) {
  const w = holder.clientWidth, h = holder.clientHeight;
  holder.__size = w + 'x' + h;
  holder.innerHTML = w > 0 && h > 0 && routeState ? routeMapSvg(routeState, w, h) : '';
}

// Game coordinates to the map's pixels, one scale for both axes, centred with a margin.
// Y grows southward in the game, as on its map with north up: the surveyed points of 南海 lie
// deeper the larger their Y (沧海寻珠 #36 on a roof at y 631, z 23; the shared 图鉴 spot at
// y 789, z -217; 沧海寻珠 #1 at y 1904, z -756), the open sea south of the coast. That is the
// way SVG counts too, so Y is not flipped.
function mapProjection(entries, w, h) {
  let minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  const take = (x, y) => {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  };
  for (const e of entries) {
    take(e.x, e.y);
    const lead = leadIn(e);
    if (lead) take(lead.x, lead.y);
  }
  const m = Math.min(MAP_MARGIN, w / 4, h / 4);
  const scale = Math.min((w - 2 * m) / Math.max(maxX - minX, 1), (h - 2 * m) / Math.max(maxY - minY, 1));
  const cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  const r = (v) => Math.round(v * 10) / 10;
  return { x: (x) => r(w / 2 + (x - cx) * scale), y: (y) => r(h / 2 + (y - cy) * scale) };
}

function routeMapSvg({ entries, data, prefix, next }, w, h) {
  const p = mapProjection(entries, w, h);
  const spots = new Map(); // "x,y" → positions of the points there, in route order
  let path = '', leads = '';
  entries.forEach((e, i) => {
    const at = e.x + ',' + e.y;
    if (spots.has(at)) spots.get(at).push(i);
    else spots.set(at, [i]);
    path += `${p.x(e.x)},${p.y(e.y)} `;
    const lead = leadIn(e);
    if (lead) {
      const lx = p.x(lead.x), ly = p.y(lead.y), done = data[prefix + i] === true ? ' done' : '';
      leads += `<line class="map-lead-link${done}" x1="${lx}" y1="${ly}" x2="${p.x(e.x)}" y2="${p.y(e.y)}"/>` +
        `<path class="map-lead${done}" data-i="${i}" d="M${lx} ${ly - 3.5}l3.5 3.5-3.5 3.5-3.5-3.5z"><title>${esc(lead.label)} #${i + 1}</title></path>`;
    }
  });
  let dots = '', ring = '';
  for (const points of spots.values()) {
    const e = entries[points[0]], x = p.x(e.x), y = p.y(e.y), shared = points.length > 1;
    const done = points.every((i) => data[prefix + i] === true), isNext = points.includes(next);
    const r = shared ? SHARED_R : DOT_R;
    const label = '#' + points.map((i) => i + 1).join(',');
    const aria = `${label} ${e.type}${shared ? ' ' + ROUTE_TEXT.shared(points.length) : ''}${done ? ' ' + ROUTE_TEXT.done : ''}`;
    // The dot itself is the control; its number is shown by the one label (showSpotNumber).
    dots += `<circle class="map-dot${done ? ' done' : ''}${isNext ? ' next' : ''}" data-idx="${points.join(' ')}" data-label="${label}" ` +
      `cx="${x}" cy="${y}" r="${r}" fill="${esc(typeColor(e.type))}" tabindex="0" role="button" aria-label="${esc(aria)}"/>` +
      (shared ? `<text class="map-count${done ? ' done' : ''}" x="${x}" y="${y}">${points.length}</text>` : '');
    // drawn over every dot, so that no neighbour hides it
    if (isNext) ring = `<circle class="map-ring" cx="${x}" cy="${y}" r="${r + 4}"/>`;
  }
  return `<svg class="route-map-svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}" role="group" aria-label="${ROUTE_TEXT.mapLabel}">` +
    `<polyline class="map-path" points="${path.trim()}"/>${leads}${dots}${ring}<text class="map-num" visibility="hidden"></text></svg>`;
}

// The number of the dot under the pointer or with the keyboard, above it (below it at the top
// edge). One label for all dots: the map stays at one element per point.
function showSpotNumber(event) {
  const dot = event.target.closest && event.target.closest('.map-dot');
  const label = dot && dot.ownerSVGElement.querySelector('.map-num');
  if (!label) return;
  const x = Number(dot.getAttribute('cx')), y = Number(dot.getAttribute('cy')), r = Number(dot.getAttribute('r'));
  const w = Number(dot.ownerSVGElement.getAttribute('width'));
  label.textContent = dot.dataset.label;
  label.setAttribute('x', Math.min(Math.max(x, 24), w - 24));
  label.setAttribute('y', y - r - 6 < 10 ? y + r + 12 : y - r - 6);
  label.setAttribute('visibility', 'visible');
}

function hideSpotNumber(event) {
  const dot = event.target.closest && event.target.closest('.map-dot');
  const label = dot && dot.ownerSVGElement.querySelector('.map-num');
  if (label) label.setAttribute('visibility', 'hidden');
}

// Runs once at start: clicks and Enter on the map's spots, and a new drawing whenever the
// map's box changes size (the window resized, scaled or collapsed, the count line rewrapped).
function installRouteMap() {
  const list = document.getElementById('chestList');
  list.addEventListener('click', (event) => {
    const dot = event.target.closest && event.target.closest('.map-dot');
    if (dot && routeState) openSpot(dot);
  });
  list.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    const dot = event.target.closest && event.target.closest('.map-dot');
    if (!dot || !routeState) return;
    event.preventDefault();
    openSpot(dot);
  });
  list.addEventListener('mouseover', showSpotNumber);
  list.addEventListener('focusin', showSpotNumber);
  list.addEventListener('mouseout', hideSpotNumber);
  list.addEventListener('focusout', hideSpotNumber);
  if (typeof ResizeObserver === 'function') {
    mapObserver = new ResizeObserver((changes) => {
      for (const c of changes) {
        const holder = c.target;
        if (holder.isConnected && holder.__size !== holder.clientWidth + 'x' + holder.clientHeight) drawRouteMap(holder);
      }
    });
  }
}
