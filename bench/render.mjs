// List and tab benchmark: the same in-page benchmark (render_bench.js) in headless Chromium and
// in the Linux host's WebKitGTK (a bench build whose page reports through the clipboard).
import { readFileSync } from 'node:fs';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { openPage, closeBrowser } from '../tests/page/harness.mjs';
import { readFileSync as readText } from 'node:fs';

const BUILD = resolve(process.env.TARROWIN_BUILD || 'build');
const bench = readFileSync(new URL('./render_bench.js', import.meta.url), 'utf8');
const ms = (v) => v.toFixed(2) + ' ms';
const show = (engine, r) => console.log(`${engine}: full redraw of the ${r.entries}-entry route ${ms(r.redrawMs)} median ` +
  `(${ms(r.redrawWithLayoutMs)} with style and layout; scrolled to the middle ${ms(r.redrawMidMs)}, ${ms(r.redrawMidWithLayoutMs)}); ` +
  `route-tab click ${ms(r.tabClickMs)} median, ${ms(r.tabClickWorstMs)} worst; ` +
  `${r.framesLate} of ${r.tabClicksAtFrameStart} tab clicks delayed the next frame (frame ${ms(r.framePeriodMs)}, longest after a click ${ms(r.longestFrameAfterClickMs)}); ` +
  `tab counts ${ms(r.tabCountsMs)} median ` +
  `[targets: redraw < 4 ms median in Chromium; no tab click delays a frame]`);

// The clicks of runClickBench, one line per kind, and the tick against a full redraw.
const load = () => readText('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
function showClicks(engine, r, ratio) {
  console.log(`${engine}, clicks on the 153-point route (frame ${ms(r.framePeriodMs)}), median and worst: handlers; click to painted; clicks that made a frame late, frames lost:`);
  for (const [kind, t] of Object.entries(r)) {
    if (kind === 'framePeriodMs') continue;
    console.log(`  ${kind.padEnd(40)} ${kind === 'idle' ? '' : `${ms(t.handlerMs)}, ${ms(t.handlerWorstMs)}; ${ms(t.paintMs)}, ${ms(t.paintWorstMs)}; `}${t.late} of ${t.n} late, ${t.framesLost} lost`);
  }
  if (ratio) {
    console.log(`${engine}, a tick's handler ${ms(ratio.tick)} median against renderList building every card ${ms(ratio.fullRedraw)} ` +
      `(${(ratio.tick / ratio.fullRedraw).toFixed(2)}×) and renderList with the kept cards ${ms(ratio.redrawKept)}; the tick with the console muted ` +
      `${ms(ratio.tickMuted)} (${(ratio.tickMuted / ratio.fullRedraw).toFixed(2)}×) [target: the tick ≤ 0.25× the full renderList]`);
  }
}

function showBreakdown(engine, r) {
  for (const [kind, t] of Object.entries(r)) {
    console.log(`${engine}, route-tab click to 路线四 ${kind === 'kept' ? 'with its kept cards' : 'building every card'}, medians: ` +
      `tab rows ${ms(t.tabsMs)}, list ${ms(t.listMs)}, style and layout ${ms(t.styleLayoutMs)}, the frame from its callback to painted ${ms(t.frameToPaintMs)}; ` +
      `in all ${ms(t.totalMs)} [target: first paint within 33 ms in the Linux host without compositing]`);
  }
}

// A load generator: `--busy` keeps both cores busy with two spinning processes for the whole
// run (stopped at its end), as a game beside the overlay does.
const busy = process.argv.includes('--busy')
  ? [0, 1].map(() => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }))
  : [];
process.on('exit', () => { for (const p of busy) p.kill(); });
console.log(`load generator ${busy.length ? 'on (two spinning processes)' : 'off'}; load average at the start ${load()}`);

// `node bench/render.mjs --host` skips the Chromium part; `--clicks` runs only the clicks.
if (process.argv.includes('--clicks')) {
  const { page, close } = await openPage({ ownContext: true });
  await page.addScriptTag({ content: bench });
  const ratio = await page.evaluate(() => runTickRatioBench());
  showBreakdown('Chromium', await page.evaluate(() => runSwitchBreakdown()));
  showClicks('Chromium', await page.evaluate(() => runClickBench()), ratio);
  console.log(`load average at the end ${load()}`);
  await close();
  await closeBrowser();
  process.exit(0);
}
if (!process.argv.includes('--host')) {
  const { page, close } = await openPage({ ownContext: true }); // a renderer process of its own, as measured before
  await page.addScriptTag({ content: bench });
  show('Chromium', await page.evaluate(() => runRenderBench()));
  {
    const ratio = await page.evaluate(() => runTickRatioBench());
    showBreakdown('Chromium', await page.evaluate(() => runSwitchBreakdown()));
    showClicks('Chromium', await page.evaluate(() => runClickBench()), ratio);
  }
  // Tab clicks with and without the tab counts, taking turns in one page.
  {
    const r = await page.evaluate(() => runTabCountsBench());
    console.log(`Chromium, route-tab click with the tab counts ${ms(r.withMs)} median, without ${ms(r.withoutMs)}; ` +
      `clicks that delayed the next frame: ${r.lateWith} of ${r.rounds} with, ${r.lateWithout} of ${r.rounds} without ` +
      `(frame ${ms(r.framePeriodMs)}) [target: the counts keep a tab click within the frame]`);
  }
  // The route map of the same route.
  {
    const r = await page.evaluate(() => runRouteMapBench());
    console.log(`Chromium, route map of the ${r.points}-point route (${r.dots} dots): redraw with style, layout and drawing ${ms(r.redrawMs)} median, ` +
      `${ms(r.redrawWorstMs)} worst; the map's drawing alone ${ms(r.drawMs)} median; ${r.framesLate} of ${r.redrawsAtFrameStart} redraws ` +
      `made at the start of a frame delayed the next one (${r.idleFramesLate} of as many idle frames came late; frame ${ms(r.framePeriodMs)}, ` +
      `longest ${ms(r.longestFrameMs)}) [target: within one frame]`);
  }
  // renderList against assigning its finished markup, three times over to show the spread.
  const x = (a, b) => (a / b).toFixed(2) + '×';
  for (let run = 1; run <= 3; run++) {
    const r = await page.evaluate(() => runRedrawRatioBench());
    console.log(`Chromium, redraw against its markup (run ${run}): renderList ${ms(r.redraw)}, innerHTML of the same markup ${ms(r.markup)} ` +
      `= ${x(r.redraw, r.markup)} [target ≤ 1.25×]; the markup as a new string ${ms(r.freshMarkup)} (${x(r.freshMarkup, r.markup)}); ` +
      `renderList with the console muted ${ms(r.redrawMuted)} (${x(r.redrawMuted, r.markup)}), so the console line costs ${ms(r.redraw - r.redrawMuted)} ` +
      `in a redraw (${ms(r.consoleLine)} alone); scrolled to the middle: renderList ${ms(r.redrawMid)}, the markup ${ms(r.markupMid)} ` +
      `(${x(r.redrawMid, r.markupMid)}), the markup and the end check's layout ${ms(r.markupMidChecked)} (${x(r.redrawMid, r.markupMidChecked)})`);
  }
  await close();
  await closeBrowser();
}

// The host bench build in each compositing mode, taking turns, twice each: the page composited
// through the GL renderer (software GL under Xvfb) or drawn without compositing, as the host
// chooses by itself where only a software renderer exists.
async function hostRun(compositing) {
  const home = mkdtempSync(join(tmpdir(), 'tarrowin-bench-home-'));
  execFileSync('xclip', ['-i', '-selection', 'clipboard'], { input: '', stdio: ['pipe', 'ignore', 'ignore'] });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'c'), XDG_STATE_HOME: join(home, 's'), XDG_CONFIG_HOME: join(home, 'cfg'), TARROWIN_COMPOSITING: compositing };
  const host = spawn(join(BUILD, 'bench/tarrowin_bench'), [], { env, stdio: 'ignore' });
  let text = '';
  for (let i = 0; i < 3000 && !text.startsWith('BENCH:'); i++) { // up to 5 minutes on a loaded machine
    await new Promise((r) => setTimeout(r, 100));
    try { text = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }); } catch {}
  }
  host.kill();
  if (!text.startsWith('BENCH:')) throw new Error('no report from the WebKitGTK bench build');
  const r = JSON.parse(text.slice(6));
  show(`WebKitGTK (Linux host, compositing ${compositing})`, r);
  if (r.switches) showBreakdown(`WebKitGTK (Linux host, compositing ${compositing})`, r.switches);
  if (r.clicks) showClicks(`WebKitGTK (Linux host, compositing ${compositing})`, r.clicks, r.ratio);
  console.log(`load average ${load()}`);
}
// HOST_MODES=off (say) runs only the modes named, in that order.
for (const mode of (process.env.HOST_MODES || 'on,off,on,off').split(',')) await hostRun(mode);
