// Catalogue import benchmark, in headless Chromium (the page tests' harness): the largest
// catalogue file the import accepts, checked and applied; and what a tick and a route-tab click
// cost on the longest route the catalogue may then hold, against the longest built-in route.
//   node bench/catalogue_import.mjs [page.html]   (an assembled page instead of frontend/)
import { readFileSync } from 'node:fs';
import { openPage, closeBrowser } from '../tests/page/harness.mjs';
import { loadCatalogue } from '../tests/page/catalogue.mjs';

const MAX_BYTES = 1024 * 1024, ROUTE_POINTS = 200, ROUTES = 20, MAPS_MAX = 20;
const ROUNDS = Number(process.env.ROUNDS) || 7; // ROUNDS=1 for a page that takes seconds
const ms = (v) => v.toFixed(1) + ' ms';

// The largest file: every built-in point corrected, then new routes of the longest length a
// route may have, in new maps, each new point marked "新增", until one more route would pass
// 1 MiB. The built-in routes keep their lengths, so that the list can be timed on both kinds of
// route in the same minutes.
async function largestFile() {
  const { MAPS } = await loadCatalogue();
  const maps = {}, newPoints = {};
  let k = 0;
  for (const [map, routes] of Object.entries(MAPS)) {
    maps[map] = {};
    for (const [route, entries] of Object.entries(routes)) {
      maps[map][route] = { length: entries.length, entries: Object.fromEntries(entries.map((e, i) => [i, { ...e, x: e.x + 1 }])) };
    }
  }
  const text = () => JSON.stringify({ format: 'tarrowin-catalogue', version: 1, program: '1.1.0', exported: new Date(0).toISOString(), maps, newPoints });
  for (let m = 0; Object.keys(maps).length < MAPS_MAX; m++) {
    const map = '新图' + m, routes = maps[map] = {}, marks = newPoints[map] = [];
    for (let r = 0; r < ROUTES; r++) {
      const entries = {};
      for (let i = 0; i < ROUTE_POINTS; i++, k++) {
        entries[i] = { x: k % 2000, y: Math.floor(k / 2000), type: '宝箱', desc: '' };
        marks.push([entries[i].x, entries[i].y]);
      }
      routes['线' + r] = { length: ROUTE_POINTS, entries };
      if (Buffer.byteLength(text()) > MAX_BYTES) {
        delete routes['线' + r];
        marks.length -= ROUTE_POINTS;
        if (!Object.keys(routes).length) {
          delete maps[map];
          delete newPoints[map];
        }
        return text();
      }
    }
  }
  return text();
}

// A file of 1 MiB whose points all extend one route: what an import took 17 s over before routes
// had a limit, and what the limit now refuses.
function oneRouteFile() {
  const entries = {};
  const text = () => JSON.stringify({ format: 'tarrowin-catalogue', version: 1, maps: { '沧州': { '路线一': { length: 20 + n, entries } } } });
  let n = 0;
  for (; ; n += 1000) {
    for (let i = 20 + n; i < 20 + n + 1000; i++) entries[i] = { x: i % 2000, y: 1, type: '宝箱', desc: '' };
    if (Buffer.byteLength(text()) > MAX_BYTES) break;
  }
  for (let i = 20 + n; i < 20 + n + 1000; i++) delete entries[i];
  return [text(), n];
}

const html = process.argv[2] ? readFileSync(process.argv[2], 'utf8') : undefined;
const text = await largestFile();
const [oneRoute, oneRoutePoints] = oneRouteFile();
const { page, close } = await openPage({ ownContext: true, html });

// Ticks (box on, box off) and route-tab clicks between two routes, on the longest built-in route
// (昆仑虚/路线四 and 路线三, in a map of five routes), on two routes at the limit in a map of five
// routes (满图), and on two in a map of 20 (新图0), taking turns step by step so that the
// machine's drift falls on all alike. Each step at a frame with the layout done, style and layout
// included: medians of 80 each, after 10 rounds to warm up.
const listTimes = () => page.evaluate(async () => {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const step = async (fn) => {
    await frame();
    void document.body.offsetHeight;
    const t0 = performance.now();
    fn();
    void document.body.offsetHeight;
    return performance.now() - t0;
  };
  const kinds = [['昆仑虚', '路线四', '路线三'], ['满图', '线0', '线1'], ['新图0', '线0', '线1']];
  const show = ([map, route]) => {
    currentMap = map;
    currentRoute = route;
    renderMapTabs();
    renderRouteTabs();
    renderList();
  };
  const times = kinds.map(() => ({ ticks: [], clicks: [] }));
  for (let i = 0; i < 50; i++) {
    for (const [k, kind] of kinds.entries()) {
      show(kind);
      const last = kind[0] + '_' + kind[1] + '_' + (MAPS[kind[0]][kind[1]].length - 1);
      const on = await step(() => toggleCollect(last, true));
      const off = await step(() => toggleCollect(last, false));
      const tab = (route) => document.querySelector(`#routeTabs .route-tab[data-route="${route}"]`);
      const there = await step(() => tab(kind[2]).click());
      const back = await step(() => tab(kind[1]).click());
      if (i >= 10) {
        times[k].ticks.push(on, off);
        times[k].clicks.push(there, back);
      }
    }
  }
  return kinds.map(([map, a, b], k) => ({ route: `${map}/${a}`, points: MAPS[map][a].length, other: MAPS[map][b].length, routes: Object.keys(MAPS[map]).length,
    tick: median(times[k].ticks), tab: median(times[k].clicks) }));
});

await page.click('.btn-data');
// The import as the player makes it: from the file picked to the message shown; then the check
// (readCatalogueFile) and the taking in (takeCatalogueFile: storage, catalogue, tabs and list)
// alone, from an empty store each round.
await page.evaluate(() => {
  const msg = document.getElementById('catalogueMsg');
  msg.textContent = '';
  document.getElementById('catalogueFile').addEventListener('change', () => { window.__picked = performance.now(); }, { capture: true });
  // The first import's steps: the page's functions are properties of the window, called through it.
  const read = readCatalogueFile, take = takeCatalogueFile;
  window.readCatalogueFile = (text) => { window.__read = performance.now(); const r = read(text); window.__checked = performance.now(); return r; };
  window.takeCatalogueFile = (r) => { const said = take(r); window.__taken = performance.now(); return said; };
  new MutationObserver(() => { if (msg.textContent) window.__told = performance.now(); }).observe(msg, { childList: true, characterData: true, subtree: true });
});
const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnImportCatalogue')]);
await chooser.setFiles({ name: 'c.json', mimeType: 'application/json', buffer: Buffer.from(text) });
await page.waitForFunction(() => window.__told);
const whole = await page.evaluate(() => {
  const w = window;
  const steps = [w.__read - w.__picked, w.__checked - w.__read, w.__taken - w.__checked, w.__told - w.__taken];
  return [w.__told - w.__picked, document.getElementById('catalogueMsg').textContent, steps];
});
const parts = await page.evaluate(async ([text, rounds]) => {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const check = [], take = [];
  let said = '';
  for (let i = 0; i < rounds; i++) {
    localStorage.removeItem(CORRECTIONS_KEY);
    localStorage.removeItem(CORRECTIONS_UNDO_KEY);
    applyCorrections();
    redrawCatalogue();
    await new Promise((r) => requestAnimationFrame(r));
    const t0 = performance.now();
    const read = readCatalogueFile(text);
    const t1 = performance.now();
    said = read.error || takeCatalogueFile(read);
    void document.body.offsetHeight;
    check.push(t1 - t0);
    take.push(performance.now() - t1);
  }
  const maps = Object.keys(MAPS).length;
  let routes = 0, points = 0;
  for (const map of Object.keys(MAPS)) for (const route of Object.keys(MAPS[map])) { routes++; points += MAPS[map][route].length; }
  return { check: median(check), take: median(take), said, maps, routes, points };
}, [text, ROUNDS]);
// The one-route file, checked from an empty store (the last check's message, and its time).
const refused = await page.evaluate(([text, rounds]) => {
  const times = [];
  let said = '';
  for (let i = 0; i < rounds; i++) {
    localStorage.removeItem(CORRECTIONS_KEY);
    const t0 = performance.now();
    const read = readCatalogueFile(text);
    times.push(performance.now() - t0);
    said = read.error || `accepted: ${read.added} points added`;
  }
  applyCorrections();
  return [times.sort((a, b) => a - b)[times.length >> 1], said];
}, [oneRoute, ROUNDS]);
// The largest file once more, to time the list with it, and a map of five routes at the limit.
const fiveRoutes = JSON.stringify({ format: 'tarrowin-catalogue', version: 1, maps: { '满图': Object.fromEntries(Array.from({ length: 5 }, (_, r) =>
  ['线' + r, { length: ROUTE_POINTS, entries: Object.fromEntries(Array.from({ length: ROUTE_POINTS }, (_, i) => [i, { x: i, y: r, type: '宝箱', desc: '' }])) }])) } });
await page.evaluate(([text, five]) => [text, five].map((t) => takeCatalogueFile(readCatalogueFile(t))), [text, fiveRoutes]);
await page.mouse.click(250, 10);
const lists = await listTimes();
await close();
await closeBrowser();

console.log(`largest accepted catalogue file: ${Buffer.byteLength(text)} bytes; the catalogue it makes: ${parts.maps} maps, ${parts.routes} routes, ${parts.points} points ("${whole[1]}")`);
console.log(`import from the file picked to the message shown ${ms(whole[0])} (reading the file ${ms(whole[2][0])}, check ${ms(whole[2][1])}, ` +
  `taking it in ${ms(whole[2][2])}, the message ${ms(whole[2][3])}); then, warm, check alone ${ms(parts.check)}, taking it in (storage, catalogue, tabs and list) ${ms(parts.take)} (medians of ${ROUNDS}) [target: well under a second]`);
console.log(`a ${Buffer.byteLength(oneRoute)}-byte file extending one route by ${oneRoutePoints} points: checked in ${ms(refused[0])} (median of ${ROUNDS}): ${refused[1]}`);
for (const r of lists) {
  console.log(`${r.route} (${r.points} points, the other route ${r.other}, ${r.routes} route tabs): tick ${ms(r.tick)}, route-tab click ${ms(r.tab)} ` +
    '(medians of 80, style and layout included) [target: a route at the limit about as quick as the longest built-in one]');
}
