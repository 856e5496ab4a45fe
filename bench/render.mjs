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
  `${r.framesLate} of ${r.tabClicksAtFrameStart} tab clicks delayed the next frame (frame ${ms(r.framePeriodMs)}, longest after a click ${ms(r.longestFrameAfterClickMs)}) ` +
  `[targets: redraw < 4 ms median in Chromium; no tab click delays a frame]`);

const { page, close } = await openPage();
await page.addScriptTag({ content: bench });
show('Chromium', await page.evaluate(() => runRenderBench()));
await close();
await closeBrowser();

const home = mkdtempSync(join(tmpdir(), 'tarrowin-bench-home-'));
execFileSync('xclip', ['-i', '-selection', 'clipboard'], { input: '', stdio: ['pipe', 'ignore', 'ignore'] });
const host = spawn(join(BUILD, 'bench/tarrowin_bench'), [], { env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'c'), XDG_STATE_HOME: join(home, 's') }, stdio: 'ignore' });
let text = '';
for (let i = 0; i < 600 && !text.startsWith('BENCH:'); i++) {
  await new Promise((r) => setTimeout(r, 100));
  try { text = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }); } catch {}
}
host.kill();
if (!text.startsWith('BENCH:')) throw new Error('no report from the WebKitGTK bench build');
show('WebKitGTK (Linux host)', JSON.parse(text.slice(6)));
