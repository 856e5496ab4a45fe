// Soak benchmark: the real Linux window driven with real pointer input (xdotool) through a play
// session — route-tab switches, coordinate copies, ticks — with the proportional set size of
// each process (UI, web, network) read after a pause at every step, and the growth printed.
//   node bench/soak.mjs                       the default session (see ROUNDS below)
//   SOAK_EXE=bench/tarrowin_x node bench/soak.mjs    another build of the host
//   SOAK_ENV='NAME=value NAME2=value' …       extra environment for the host (engine switches)
//   SOAK_SMAPS=1 …                            also the web process's largest growing mappings
//   SOAK_OUTPUT=file …                        the host's (and its web process's) output into file
//   SOAK_HOLD_MS=n …                          keep the host running n ms after the last reading
//   SOAK_IDLE_S=n …                           the quiet stretch measured at the end (30 s; 0: none)
import { spawn, execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, existsSync, mkdtempSync, copyFileSync, openSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { openPage, closeBrowser } from '../tests/page/harness.mjs';
import { screenPixel, greenish } from '../tests/e2e/xhost.mjs';

const BUILD = resolve(process.env.TARROWIN_BUILD || 'build');
const EXE = process.env.SOAK_EXE || 'tarrowin';
const WARM_PAIRS = Number(process.env.SOAK_WARM_PAIRS || 100);
const ROUNDS = Number(process.env.SOAK_ROUNDS || 10); // each: 50 tab pairs (100 switches), 30 copies, 10 unticks
const PAIRS_PER_ROUND = Number(process.env.SOAK_PAIRS || 50);
const COPY_CYCLES_PER_ROUND = Number(process.env.SOAK_COPY_CYCLES ?? 10); // 3 copies and 1 untick each
const PAUSE_MS = 3000; // before each reading: the page settles, the engine's timers run
const CLICK_GAP_MS = Number(process.env.SOAK_GAP_MS || 60);
const TABS = (process.env.SOAK_TABS || '0,1').split(',').map(Number); // route tabs of the first map
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (kib) => (kib / 1024).toFixed(1);

// Where the controls lie at 500 × 600, measured in Chromium with the same page and fonts (as the
// end-to-end tests do): the two route tabs, and on the first tab's route the first card's X and Y
// segments, its box and its one-click copy button.
async function spots() {
  const { page, close } = await openPage();
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  const centre = async (loc) => {
    const b = await loc.boundingBox();
    return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)];
  };
  const tab = (i) => page.locator('#routeTabs .route-tab').nth(i);
  await tab(TABS[0]).click();
  const card = page.locator('.chest-item').first();
  const s = {
    tabA: await centre(tab(TABS[0])),
    tabB: await centre(tab(TABS[1])),
    x: await centre(card.locator('.coord-seg').nth(0)),
    y: await centre(card.locator('.coord-seg').nth(1)),
    copy: await centre(card.locator('.pill-copy').first()),
    check: (await centre(card.locator('.chest-check'))).map((v, i) => v + (i ? 3 : -5)),
    xText: await card.locator('.coord-seg').nth(0).getAttribute('data-v'),
    yText: await card.locator('.coord-seg').nth(1).getAttribute('data-v'),
    names: [await tab(TABS[0]).textContent(), await tab(TABS[1]).textContent()],
  };
  await close();
  await closeBrowser();
  return s;
}

function children(root) {
  const kids = [];
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      if (Number(stat.split(') ')[1].split(' ')[1]) === root) kids.push(Number(d));
    } catch {}
  }
  return kids;
}

// Proportional set size: a page shared by n processes counts 1/n in each, so the figures of
// shared library pages move when other programs map the same libraries. The web process's
// anonymous part (its heaps) is its own and moves only with what it does.
const rollup = (pid, field) => Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] || 0);
const pss = (pid) => rollup(pid, 'Pss');

// The host's processes by role; the crash watcher is a fork of the host.
function processes(root) {
  const out = { ui: root };
  for (const pid of children(root)) {
    const exe = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
    if (exe.endsWith('WebKitWebProcess')) out.web = pid;
    else if (exe.endsWith('WebKitNetworkProcess')) out.network = pid;
    else out.watcher = pid;
  }
  return out;
}

function reading(procs) {
  const r = {};
  for (const [role, pid] of Object.entries(procs)) r[role] = pss(pid);
  r.total = Object.values(r).reduce((a, b) => a + b, 0);
  r.webAnon = rollup(procs.web, 'Pss_Anon');
  return r;
}

// The web process's mappings grouped by what backs them, PSS in KiB.
function mappings(pid) {
  const groups = new Map();
  let name = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) { name = head[1] || '[anon]'; continue; }
    const m = /^Pss:\s+(\d+)/.exec(line);
    if (m) groups.set(name, (groups.get(name) || 0) + Number(m[1]));
  }
  return groups;
}

const s = await spots();
const home = mkdtempSync(join(tmpdir(), 'tarrowin-soak-home-'));
const dir = mkdtempSync(join(tmpdir(), 'tarrowin-soak-'));
copyFileSync(join(BUILD, EXE), join(dir, 'tarrowin'));
const extra = Object.fromEntries((process.env.SOAK_ENV || '').split(/\s+/).filter(Boolean).map((kv) => kv.split(/=(.*)/s).slice(0, 2)));
const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'c'), XDG_STATE_HOME: join(home, 's'), ...extra };
const out = process.env.SOAK_OUTPUT ? openSync(process.env.SOAK_OUTPUT, 'w') : 'ignore';
const child = spawn(join(dir, 'tarrowin'), [], { cwd: dir, env, stdio: ['ignore', out, out] });
const log = join(dir, '启动日志.txt');
try {
  while (!(existsSync(log) && readFileSync(log, 'utf8').includes('页面加载完成'))) {
    if (child.exitCode !== null || child.signalCode !== null)
      throw new Error(`the host ended before its page loaded; its log:\n${existsSync(log) ? readFileSync(log, 'utf8') : '(none)'}`);
    await sleep(50);
  }
  const windows = () => { try { return execFileSync('xdotool', ['search', '--name', '^Quillomar$'], { encoding: 'utf8' }).split('\n').filter(Boolean); } catch { return []; } };
  let win = '';
  while (!win) {
    try { win = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid), '--name', '^Quillomar$'], { encoding: 'utf8' }).split('\n')[0]; } catch {}
    if (!win) await sleep(100);
  }
  // Clicks go to whatever lies at the spot: another overlay on this display would take them.
  if (windows().length !== 1) throw new Error('another Quillomar window is open on this display');
  const click = async ([px, py]) => {
    execFileSync('xdotool', ['mousemove', '--window', win, String(px), String(py), 'click', '1']);
    await sleep(CLICK_GAP_MS);
  };
  const clipboard = () => { try { return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }); } catch { return ''; } };
  await sleep(PAUSE_MS);
  const procs = processes(child.pid);
  if (!procs.web) throw new Error('no web process under the host');
  const rows = [];
  const record = async (label, counts) => {
    await sleep(PAUSE_MS);
    const r = reading(procs);
    rows.push({ label, ...counts, ...r, maps: process.env.SOAK_SMAPS ? mappings(procs.web) : null });
    const first = rows[0], prev = rows.at(-2) || r;
    console.log(`${label.padEnd(16)} switches ${String(counts.switches).padStart(5)} copies ${String(counts.copies).padStart(4)} ` +
      `ticks ${String(counts.ticks).padStart(4)} | web ${mib(r.web)} MiB (${r.web >= prev.web ? '+' : ''}${mib(r.web - prev.web)}; anonymous ${mib(r.webAnon)}) ` +
      `ui ${mib(r.ui)} network ${mib(r.network)} watcher ${mib(r.watcher || 0)} total ${mib(r.total)} MiB (since start ${r.total >= first.total ? '+' : ''}${mib(r.total - first.total)})`);
  };
  const counts = { switches: 0, copies: 0, ticks: 0 };
  const pairs = async (n) => {
    for (let i = 0; i < n; i++) {
      await click(s.tabB);
      await click(s.tabA);
      counts.switches += 2;
    }
  };
  // Copy X and Y (the point becomes done and the list is redrawn with its box ticked), untick
  // it (redrawn again), and copy both with the one-click button, which marks nothing. Each step
  // waits until it shows: on the clipboard, or in the box's pixel on the screen (a box clicked
  // before the redraw would tick the point again instead).
  const waitFor = async (what, ok) => {
    for (let i = 0; !ok(); i++) {
      if (i > 150) throw new Error(`${what} did not happen`);
      await sleep(20);
    }
  };
  const copied = (text) => waitFor(`the copy of ${text}`, () => clipboard() === text);
  const ticked = () => greenish(screenPixel(win, s.check));
  const copyCycle = async () => {
    await click(s.x);
    await copied(s.xText);
    await click(s.y);
    await copied(s.yText);
    await waitFor('the point shown done', ticked);
    await click(s.check);
    await waitFor('the point shown not done', () => !ticked());
    await click(s.copy);
    await copied(`${s.xText},${s.yText}`);
    counts.copies += 3;
    counts.ticks += 1;
  };
  console.log(`route tabs ${s.names.join(' / ')}; copies on the first point of ${s.names[0]}; PSS after ${PAUSE_MS / 1000} s pauses`);
  await record('start', counts);
  await pairs(WARM_PAIRS);
  await copyCycle();
  await record('after warm-up', counts);
  const warm = rows.at(-1);
  for (let round = 1; round <= ROUNDS; round++) {
    if (COPY_CYCLES_PER_ROUND === 0) await pairs(PAIRS_PER_ROUND);
    for (let c = 0; c < COPY_CYCLES_PER_ROUND; c++) {
      await pairs(PAIRS_PER_ROUND / COPY_CYCLES_PER_ROUND);
      await copyCycle();
    }
    await record(`round ${round}`, counts);
  }
  const last = rows.at(-1), tail = rows.at(-3);
  const since = (a, b, k) => mib(a[k] - b[k]);
  console.log(`web process, PSS: start ${mib(rows[0].web)} MiB, after warm-up ${mib(warm.web)} MiB, end ${mib(last.web)} MiB; ` +
    `anonymous: start ${mib(rows[0].webAnon)} MiB, after warm-up ${mib(warm.webAnon)} MiB, end ${mib(last.webAnon)} MiB`);
  for (const [name, k] of [['PSS', 'web'], ['anonymous memory', 'webAnon']])
    console.log(`web process, ${name}: after warm-up ${last.switches - warm.switches} switches and ${last.copies - warm.copies} copies ` +
      `added ${since(last, warm, k)} MiB (target <= 20); the last ${last.switches - tail.switches} switches added ${since(last, tail, k)} MiB (target < 3)`);
  if (process.env.SOAK_SMAPS) {
    const grow = [...last.maps].map(([k, v]) => [k, v - (warm.maps.get(k) || 0)]).sort((a, b) => b[1] - a[1]).slice(0, 8);
    console.log('web process, mappings that grew most after the warm-up: ' + grow.map(([k, v]) => `${k} +${mib(v)} MiB`).join(', '));
  }
  // What the engine does while the overlay sits idle beside the game: CPU time of the web process
  // (user and system) over a quiet stretch, and its memory after it.
  const cpuTicks = (pid) => readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ').slice(11, 13).map(Number).reduce((a, b) => a + b, 0);
  const IDLE_S = Number(process.env.SOAK_IDLE_S ?? 30);
  if (IDLE_S > 0) {
    const before = cpuTicks(procs.web);
    await sleep(IDLE_S * 1000);
    const ms = ((cpuTicks(procs.web) - before) * 1000) / 100; // clock ticks (USER_HZ, 100 on Linux)
    const r = reading(procs);
    console.log(`idle ${IDLE_S} s: the web process used ${ms.toFixed(0)} ms of CPU; anonymous memory after it ${mib(r.webAnon)} MiB, PSS ${mib(r.web)} MiB`);
  }
  if (process.env.SOAK_HOLD_MS) {
    console.log(`web process ${procs.web}: held for ${process.env.SOAK_HOLD_MS} ms`);
    await sleep(Number(process.env.SOAK_HOLD_MS));
  }
} finally {
  child.kill('SIGKILL');
}
