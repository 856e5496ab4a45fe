// List and tab benchmark: the same in-page benchmark (render_bench.js) in headless Chromium and
// in the Linux host's WebKitGTK (a bench build whose page reports through the clipboard).
import { readFileSync } from 'node:fs';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { openPage, closeBrowser } from '../tests/page/harness.mjs';

const BUILD = resolve(process.env.TARROWIN_BUILD || 'build');
const bench = readFileSync(new URL('./render_bench.js', import.meta.url), 'utf8');
const ms = (v) => v.toFixed(2) + ' ms';
const show = (engine, r) => console.log(`${engine}: full redraw of the ${r.entries}-entry route ${ms(r.redrawMs)} median ` +
  `(${ms(r.redrawWithLayoutMs)} with style and layout; scrolled to the middle ${ms(r.redrawMidMs)}, ${ms(r.redrawMidWithLayoutMs)}); ` +
  `route-tab click ${ms(r.tabClickMs)} median, ${ms(r.tabClickWorstMs)} worst; ` +
  `${r.framesLate} of ${r.tabClicksAtFrameStart} tab clicks delayed the next frame (frame ${ms(r.framePeriodMs)}, longest after a click ${ms(r.longestFrameAfterClickMs)}); ` +
  `tab counts ${ms(r.tabCountsMs)} median ` +
  `[targets: redraw < 4 ms median in Chromium; no tab click delays a frame]`);

// `node bench/render.mjs --host` skips the Chromium part.
if (!process.argv.includes('--host')) {
  const { page, close } = await openPage({ ownContext: true }); // a renderer process of its own, as measured before
  await page.addScriptTag({ content: bench });
  show('Chromium', await page.evaluate(() => runRenderBench()));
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
  for (let i = 0; i < 600 && !text.startsWith('BENCH:'); i++) {
    await new Promise((r) => setTimeout(r, 100));
    try { text = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }); } catch {}
  }
  host.kill();
  if (!text.startsWith('BENCH:')) throw new Error('no report from the WebKitGTK bench build');
  show(`WebKitGTK (Linux host, compositing ${compositing})`, JSON.parse(text.slice(6)));
}
for (const mode of ['on', 'off', 'on', 'off']) await hostRun(mode);
