'use strict';
// Map and route tabs.
/* global MAPS -- catalogue.js */
/* global NO_PREFIX -- tables.js */
/* global currentMap:writable, currentRoute:writable, tabCountsFixQueued:writable -- app/state.js */
/* global renderList -- app/list.js */
/* exported forgetRouteIndex, keepTabVisible, keyPlace, pointRoute, renderMapTabs,
  renderRouteTabs, selectRoute, showTabCounts, updateScrollHints */

// data: what showTabCounts needs to find the tab's points (data-map or data-route), and what
// finds the tab again after a redraw. A tab works like a button from the keyboard too: it takes
// focus, and Enter or Space chooses it; the chosen tab is the current one (aria-current).
function makeTab(label, active, onClick, data) {
  const el = document.createElement('div');
  el.className = 'route-tab' + (active ? ' active' : '');
  el.textContent = label;
  el.tabIndex = 0;
  el.setAttribute('role', 'button');
  if (active) el.setAttribute('aria-current', 'true');
  Object.assign(el.dataset, data);
  const shown = shownCounts.get(countKey(data));
  if (shown) showCount(el, shown);
  el.addEventListener('click', onClick);
  el.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault(); // Space would scroll the list
    onClick();
  });
  return el;
}

// Redraws a tab row with draw(); a tab that had the focus gives it to its successor, the tab of
// the same map or route, so the keyboard goes on from where it was.
function redrawTabs(box, field, draw) {
  const had = box.contains(document.activeElement) ? document.activeElement.dataset[field] : undefined;
  draw();
  if (had === undefined) return;
  const tab = [...box.children].find((t) => t.dataset[field] === had);
  if (tab) tab.focus({ preventScroll: true });
}

function renderMapTabs() {
  const box = document.getElementById('mapTabs');
  redrawTabs(box, 'map', () => {
    box.textContent = '';
    for (const map of Object.keys(MAPS)) {
      box.appendChild(makeTab(map, map === currentMap, () => {
        selectRoute(map, Object.keys(MAPS[map])[0]);
        renderList();
      }, { map }));
    }
  });
  afterTabRender(box);
}

// Makes map/route the one shown and redraws both tab rows; the caller draws the list. A map tab's
// click does this with the map's first route, the search with the route of the point it found.
function selectRoute(map, route) {
  currentMap = map;
  currentRoute = route;
  renderMapTabs();
  renderRouteTabs();
}

function renderRouteTabs() {
  const box = document.getElementById('routeTabs');
  redrawTabs(box, 'route', () => {
    box.textContent = '';
    const routes = MAPS[currentMap] ? Object.keys(MAPS[currentMap]) : [];
    for (const route of routes) {
      const label = NO_PREFIX.includes(currentMap) ? route : currentMap + route;
      box.appendChild(makeTab(label, route === currentRoute, () => {
        currentRoute = route;
        renderRouteTabs();
        renderList();
      }, { route }));
    }
  });
  afterTabRender(box);
}

function afterTabRender(box) {
  setupTabScroller(box);
  keepTabVisible(box, box.querySelector('.route-tab.active'));
  updateScrollHints(box);
  box.__countsDue = true; // the counts come with the list's redraw, which follows (showTabCounts)
}

// "map_route" → { map, route }: an entry key is that prefix, "_" and the point's position.
let routesByPrefix = null;

// Built again on the next question, after the catalogue changed.
function forgetRouteIndex() { routesByPrefix = null; }

// The map and route of the point an entry key names, or null when it names none: a known map
// and route and a whole number in plain decimal. With withinCatalogue false the position may
// lie past the route's end in this catalogue (a key from a newer one: routes only grow at their
// end). The answer is shared, not built per call: the tab counts ask once per stored key.
function keyRoute(key, withinCatalogue) {
  if (!routesByPrefix) {
    routesByPrefix = new Map();
    for (const map of Object.keys(MAPS)) for (const route of Object.keys(MAPS[map])) routesByPrefix.set(map + '_' + route, { map, route });
  }
  const cut = key.lastIndexOf('_');
  const at = cut > 0 ? routesByPrefix.get(key.slice(0, cut)) : undefined;
  if (!at) return null;
  const position = key.slice(cut + 1), i = Number(position);
  if (!Number.isSafeInteger(i) || i < 0 || String(i) !== position) return null;
  return !withinCatalogue || i < MAPS[at.map][at.route].length ? at : null;
}

const keyPlace = (key) => keyRoute(key, false); // can name a point, of this catalogue or a later one
const pointRoute = (key) => keyRoute(key, true); // names a point of this catalogue

// The count each tab showed last, by countKey: a tab drawn anew starts with it, and
// showTabCounts then finds nothing to change unless the record did. In WebKitGTK (2.50) without
// compositing, a count set on a tab laid out a moment before without one made the next frame
// some 25 ms longer (a route-tab click's first paint; bench/README.md, "Clicks"), though
// setting the same count on a tab that already had one cost nothing extra.
const shownCounts = new Map();
const countKey = (data) => (data.map !== undefined ? 'map\n' + data.map : 'route\n' + currentMap + '\n' + data.route);

function showCount(tab, text) {
  tab.dataset.count = text;
  const [done, total] = text.split('/').map(Number);
  tab.classList.toggle('complete', total > 0 && done === total);
}

// "finished/total" after each tab's label (drawn by the style sheet from data-count, so the
// label stays the tab's only text), and the class "complete" once all are finished. Called by
// every redraw of the list, so the counts follow every change of the record. One pass over the
// record's keys: most players have finished far fewer points than the catalogue holds.
function showTabCounts(data) {
  const byRoute = new Map(), byMap = new Map();
  for (const key in data) {
    const at = data[key] === true && pointRoute(key);
    if (!at) continue;
    byMap.set(at.map, (byMap.get(at.map) || 0) + 1);
    if (at.map === currentMap) byRoute.set(at.route, (byRoute.get(at.route) || 0) + 1);
  }
  let changed = false;
  const count = (tab, done, total) => {
    const text = done + '/' + total;
    shownCounts.set(countKey(tab.dataset), text);
    if (tab.dataset.count === text) return;
    changed = true;
    showCount(tab, text);
  };
  const mapBox = document.getElementById('mapTabs'), routeBox = document.getElementById('routeTabs');
  for (const tab of mapBox.children) {
    const routes = MAPS[tab.dataset.map];
    let total = 0;
    for (const route of Object.keys(routes)) total += routes[route].length;
    count(tab, byMap.get(tab.dataset.map) || 0, total);
  }
  if (MAPS[currentMap]) {
    for (const tab of routeBox.children) count(tab, byRoute.get(tab.dataset.route) || 0, MAPS[currentMap][tab.dataset.route].length);
  }
  if (changed) afterCountsDrawn(mapBox, routeBox);
  else mapBox.__countsDue = routeBox.__countsDue = false; // a row drawn just now had its counts already
}

// A count can widen its tab: a row drawn just now brings its active tab into view again with the
// final widths, and the fades follow them. Measured just before the next frame, which lays the
// page out anyway, rather than at once, which would lay out the new list twice.
function afterCountsDrawn(...boxes) {
  if (tabCountsFixQueued) return;
  tabCountsFixQueued = true;
  requestAnimationFrame(() => {
    tabCountsFixQueued = false;
    for (const box of boxes) {
      if (box.__countsDue) keepTabVisible(box, box.querySelector('.route-tab.active'));
      box.__countsDue = false;
      updateScrollHints(box);
    }
  });
}

function keepTabVisible(box, el) {
  if (!el) return;
  const pad = 8, b = el.getBoundingClientRect(), r = box.getBoundingClientRect();
  if (b.left < r.left + pad) box.scrollLeft -= (r.left + pad) - b.left;
  else if (b.right > r.right - pad) box.scrollLeft += b.right - (r.right - pad);
}

function updateScrollHints(box) {
  const max = box.scrollWidth - box.clientWidth;
  box.classList.toggle('can-left', box.scrollLeft > 1);
  box.classList.toggle('can-right', max > 1 && box.scrollLeft < max - 1);
}

function setupTabScroller(box) {
  if (box.__scrollReady) return;
  box.__scrollReady = true;
  box.addEventListener('scroll', () => updateScrollHints(box), { passive: true });
  box.addEventListener('wheel', (e) => {
    if (box.scrollWidth <= box.clientWidth + 1) return;
    const d = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
    if (d === 0) return;
    box.scrollLeft += d;
    e.preventDefault();
  }, { passive: false });
  window.addEventListener('resize', () => updateScrollHints(box));
}
