'use strict';
// Map and route tabs.

function makeTab(label, active, onClick) {
  const el = document.createElement('div');
  el.className = 'route-tab' + (active ? ' active' : '');
  el.textContent = label;
  el.addEventListener('click', onClick);
  return el;
}

function renderMapTabs() {
  const box = document.getElementById('mapTabs');
  box.textContent = '';
  for (const map of Object.keys(MAPS)) {
    box.appendChild(makeTab(map, map === currentMap, () => {
      currentMap = map;
      currentRoute = Object.keys(MAPS[map])[0];
      renderMapTabs();
      renderRouteTabs();
      renderList();
    }));
  }
  afterTabRender(box);
}

function renderRouteTabs() {
  const box = document.getElementById('routeTabs');
  box.textContent = '';
  const routes = MAPS[currentMap] ? Object.keys(MAPS[currentMap]) : [];
  for (const route of routes) {
    const label = NO_PREFIX.includes(currentMap) ? route : currentMap + route;
    box.appendChild(makeTab(label, route === currentRoute, () => {
      currentRoute = route;
      renderRouteTabs();
      renderList();
    }));
  }
  afterTabRender(box);
}

function afterTabRender(box) {
  setupTabScroller(box);
  keepTabVisible(box, box.querySelector('.route-tab.active'));
  updateScrollHints(box);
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
