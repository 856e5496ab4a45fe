// What the page itself keeps alive over a play session, read without the collector's timing in
// the way: the page in headless Chromium (the fake bridge of the page tests) through the soak's
// session — route-tab switches, copies of X and Y that mark the first point done, unticks,
// one-click copies — and after every round two forced collections, then the live DOM nodes,
// event listeners and documents (DevTools' DOM counters) and the script heap in use.
//   node bench/page_heap.mjs                  10 rounds of 50 tab pairs and 10 copy cycles
//   PAGE_HEAP_ROUNDS=n PAGE_HEAP_PAIRS=n …    other sizes (pairs per round, a multiple of 10)
import { openPage, closeBrowser } from '../tests/page/harness.mjs';

const WARM_PAIRS = 100;
const ROUNDS = Number(process.env.PAGE_HEAP_ROUNDS || 10);
const PAIRS_PER_ROUND = Number(process.env.PAGE_HEAP_PAIRS || 50);
const COPY_CYCLES_PER_ROUND = 10;
const mib = (bytes) => (bytes / 1048576).toFixed(2);

const { page, close } = await openPage({ ownContext: true }); // its heap alone, without the shared keeper page
await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
const cdp = await page.context().newCDPSession(page);
const tab = (i) => page.locator('#routeTabs .route-tab').nth(i);
const card = () => page.locator('.chest-item').first();
const done = () => card().evaluate((el) => el.querySelector('.chest-check').checked);

async function reading() {
  // The fake bridge records every call, and DevTools keeps each console line (every redraw
  // writes one) for its own console: both emptied, so that only the page's own objects remain.
  await page.evaluate(() => { window.__calls.length = 0; });
  await cdp.send('Runtime.discardConsoleEntries');
  for (let i = 0; i < 2; i++) await cdp.send('HeapProfiler.collectGarbage');
  const dom = await cdp.send('Memory.getDOMCounters');
  const heap = await cdp.send('Runtime.getHeapUsage');
  return { nodes: dom.nodes, listeners: dom.jsEventListeners, documents: dom.documents, heap: heap.usedSize };
}

const counts = { switches: 0, copies: 0, ticks: 0 };
async function pairs(n) {
  for (let i = 0; i < n; i++) {
    await tab(1).click();
    await tab(0).click();
    counts.switches += 2;
  }
}
// As in the soak: X and Y copied (the point done, the list redrawn), its box unticked (redrawn
// again), then both copied with the one-click button.
async function copyCycle() {
  await card().locator('.coord-seg').nth(0).click();
  await card().locator('.coord-seg').nth(1).click();
  await page.waitForFunction(() => document.querySelector('.chest-item .chest-check').checked);
  await card().locator('.chest-check').click();
  await page.waitForFunction(() => !document.querySelector('.chest-item .chest-check').checked);
  await card().locator('.pill-copy').first().click();
  counts.copies += 3;
  counts.ticks += 1;
}

const rows = [];
async function record(label) {
  const r = { label, ...counts, ...(await reading()) };
  rows.push(r);
  console.log(`${label.padEnd(14)} switches ${String(r.switches).padStart(5)} copies ${String(r.copies).padStart(4)} | ` +
    `DOM nodes ${String(r.nodes).padStart(6)} listeners ${String(r.listeners).padStart(4)} documents ${r.documents} script heap ${mib(r.heap)} MiB`);
}

await tab(0).click();
await record('start');
await pairs(WARM_PAIRS);
await copyCycle();
if (await done()) throw new Error('the first point should be unticked after a copy cycle');
await record('after warm-up');
const warm = rows.at(-1);
for (let round = 1; round <= ROUNDS; round++) {
  for (let c = 0; c < COPY_CYCLES_PER_ROUND; c++) {
    await pairs(PAIRS_PER_ROUND / COPY_CYCLES_PER_ROUND);
    await copyCycle();
  }
  await record(`round ${round}`);
}
const last = rows.at(-1), tail = rows.at(-3);
const grew = (a, b, k) => (k === 'heap' ? `${mib(a.heap - b.heap)} MiB` : String(a[k] - b[k]));
for (const [name, k] of [['DOM nodes', 'nodes'], ['event listeners', 'listeners'], ['script heap', 'heap']])
  console.log(`${name}: after warm-up ${last.switches - warm.switches} switches and ${last.copies - warm.copies} copies added ` +
    `${grew(last, warm, k)}; the last ${last.switches - tail.switches} switches added ${grew(last, tail, k)}`);
await close();
await closeBrowser();
