// Search benchmark: the time a keystroke in the search field costs, in headless Chromium, over the
// built-in catalogue and over one grown to the catalogue's limits (20 maps × 20 routes × 200
// points); and the index's building, which a search pays once after each catalogue change.
//   node bench/search.mjs        (ROUNDS: rounds of typing, 5 unless set)
import { readFileSync } from 'node:fs';
import { openPage, closeBrowser } from '../tests/page/harness.mjs';

const ROUNDS = Number(process.env.ROUNDS) || 5;
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const ms = (v) => v.toFixed(2) + ' ms';
console.log(`load average at the start ${load()}`);

// What a player types, keystroke by keystroke: each prefix is one input event.
const QUERIES = ['瀑布旁的冰柱间', '宝箱', '石阶 卦象', '海底的龙宫', '#12', '1016,1904', '１０１６，１９０４'];

// In the page: each prefix of each query typed into the field as an input event (the handler:
// the query and the results drawn), then the style and layout the results cause; the index is
// built before the timing starts. → medians and worst per kind, and the index's build time.
function typeAll(queries, rounds) {
  const field = document.getElementById('searchField');
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const p95 = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length * 0.95)];
  forgetSearchIndex();
  let t = performance.now();
  searchFor('冰');
  const buildMs = performance.now() - t;
  const builds = [];
  for (let r = 0; r < 9; r++) {
    forgetSearchIndex();
    t = performance.now();
    searchFor('冰');
    builds.push(performance.now() - t);
  }
  const handler = [], withLayout = [];
  for (let r = -1; r < rounds; r++) { // round -1 warms up, untimed
    for (const q of queries) {
      for (let n = 1; n <= q.length; n++) {
        field.value = q.slice(0, n);
        t = performance.now();
        field.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: q[n - 1] }));
        const h = performance.now() - t;
        void document.getElementById('searchDrop').offsetHeight;
        if (r < 0) continue;
        handler.push(h);
        withLayout.push(performance.now() - t);
      }
    }
  }
  return {
    points: Object.values(MAPS).reduce((s, routes) => s + Object.values(routes).reduce((a, e) => a + e.length, 0), 0),
    firstBuildMs: buildMs, buildMs: median(builds), keys: handler.length,
    handlerMs: median(handler), handlerP95Ms: p95(handler), handlerWorstMs: Math.max(...handler),
    layoutMs: median(withLayout), layoutP95Ms: p95(withLayout), layoutWorstMs: Math.max(...withLayout),
    overFrame: withLayout.filter((v) => v > 1000 / 60).length,
  };
}

// In the page: the catalogue grown to the limits, every point taking a built-in point's note,
// type and challenge text in turn (so the text is as long and as varied as the real one), the
// coordinates spread over the map.
function growToLimits() {
  const all = [];
  for (const routes of Object.values(MAPS)) for (const entries of Object.values(routes)) all.push(...entries);
  const maps = {};
  let k = 0;
  for (let m = 0; m < MAX_MAPS; m++) {
    const routes = {};
    for (let r = 0; r < MAX_ROUTES; r++) {
      const entries = [];
      for (let i = 0; i < MAX_ROUTE_POINTS; i++, k++) {
        const e = all[k % all.length];
        const p = { x: (k * 37) % 4000, y: (k * 91) % 4000, type: e.type, desc: e.desc };
        if (e.how) p.how = e.how;
        entries.push(p);
      }
      routes['路线' + (r + 1)] = entries;
    }
    maps['地图' + (m + 1)] = routes;
  }
  applyCorrections(noCorrections(), { maps });
  redrawCatalogue();
}

const { page, close } = await openPage({ ownContext: true });
await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
await page.keyboard.press('Control+f');
await page.addScriptTag({ content: `${typeAll}\n${growToLimits}\nwindow.typeAll = typeAll;\nwindow.growToLimits = growToLimits;` });
const show = (what, r) => console.log(`${what}, ${r.points} points, ${r.keys} keystrokes: the handler ${ms(r.handlerMs)} median, ` +
  `${ms(r.handlerP95Ms)} 95th percentile, ${ms(r.handlerWorstMs)} worst; with the results' style and layout ${ms(r.layoutMs)}, ` +
  `${ms(r.layoutP95Ms)}, ${ms(r.layoutWorstMs)}; ${r.overFrame} keystrokes over a frame; ` +
  `the index built in ${ms(r.buildMs)} median (${ms(r.firstBuildMs)} the first time) [target: a keystroke within a frame, 16.7 ms]`);
show('Chromium, the built-in catalogue', await page.evaluate(([q, n]) => window.typeAll(q, n), [QUERIES, ROUNDS]));
await page.evaluate(() => window.growToLimits());
show('Chromium, the catalogue at its limits', await page.evaluate(([q, n]) => window.typeAll(q, n), [QUERIES, ROUNDS]));
console.log(`load average at the end ${load()}`);
await close();
await closeBrowser();
