// Start-up benchmark: tarrowin from process start to "页面加载完成" in its log, against a bare
// WebKitGTK window loading the same page from memory; and the peak memory (summed proportional
// set size of the process and its web processes) of each. Alternating runs, medians printed.
// The bare window runs twice: with the engine's defaults (the baseline of the targets) and with
// the overlay's engine settings (what the host itself adds on top of the same engine). Both
// composite through OpenGL or not as tarrowin chose on this screen (its start-up log says):
// on a software renderer compositing alone costs the web process some 100 MiB, which says
// nothing about the host.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, existsSync, mkdtempSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const BUILD = resolve(process.env.TARROWIN_BUILD || 'build');
const RUNS = Number(process.env.RUNS || 7);
const SETTLE_MS = Number(process.env.SETTLE_MS || 6000); // after the load, until the last reading
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The tree's processes by role: the program itself, its web and network processes, and (for
// tarrowin) the crash watcher, a fork of the program.
function role(pid, root) {
  if (pid === root) return 'ui';
  const exe = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  return exe.endsWith('WebKitWebProcess') ? 'web' : exe.endsWith('WebKitNetworkProcess') ? 'network' : 'watcher';
}

// Proportional set size (shared library pages count once across the tree, not per process) of
// each role, and the anonymous part of the whole tree (its heaps, which no other program shares).
function treeMemoryKiB(root) {
  const parent = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try { parent.set(Number(d), Number(readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1])); } catch {}
  }
  const out = { total: 0, anon: 0 };
  for (const pid of parent.keys()) {
    let p = pid;
    while (p && p !== root) p = parent.get(p);
    if (p !== root) continue;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const field = (f) => Number(new RegExp(`^${f}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] || 0);
      const r = role(pid, root);
      out[r] = (out[r] || 0) + field('Pss');
      out.total += field('Pss');
      out.anon += field('Pss_Anon');
    } catch {}
  }
  return out;
}

let noCompositing = false; // tarrowin's choice, read from its log on the first run

// timed: a run for the clock alone. Reading every process's smaps_rollup each 15 ms takes each
// one's memory-map lock while it is still mapping its libraries, which slows the start-up being
// timed (and the host's tree more, by its watcher); so times come from runs without the sampler
// and memory from runs with it.
async function measure(kind, timed = false) {
  const home = mkdtempSync(join(tmpdir(), 'tarrowin-bench-home-'));
  const dir = mkdtempSync(join(tmpdir(), 'tarrowin-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'c'), XDG_STATE_HOME: join(home, 's'), XDG_CONFIG_HOME: join(home, 'cfg') };
  let child, ready;
  const steps = []; // start-up steps (the host's, and the bare window's shared ones): [name, ms since the spawn]
  // Reads the "tarrowin-startup <ns> <step>" lines of TARROWIN_TRACE_STARTUP on stderr.
  const traceSteps = (t0ns) => {
    let pending = '';
    child.stderr.on('data', (d) => {
      const lines = (pending + d).split('\n');
      pending = lines.pop();
      for (const l of lines) {
        const m = /^tarrowin-startup (\d+) (.*)$/.exec(l);
        if (m) steps.push([m[2], Number(BigInt(m[1]) - t0ns) / 1e6]);
      }
    });
  };
  const traced = { ...env, TARROWIN_TRACE_STARTUP: '1' };
  let t0, t0ns;
  const start = () => { t0 = performance.now(); t0ns = process.hrtime.bigint(); }; // CLOCK_MONOTONIC, the clock of the step lines
  if (kind === 'tarrowin') {
    copyFileSync(join(BUILD, 'tarrowin'), join(dir, 'tarrowin'));
    start();
    child = spawn(join(dir, 'tarrowin'), [], { env: traced, stdio: ['ignore', 'ignore', 'pipe'] });
    traceSteps(t0ns);
    const log = join(dir, '启动日志.txt');
    ready = (async () => {
      while (!(existsSync(log) && readFileSync(log, 'utf8').includes('页面加载完成'))) await sleep(2);
      noCompositing = readFileSync(log, 'utf8').includes('关闭网页合成');
    })();
  } else {
    const args = [join(BUILD, 'frontend/index.html'), ...(kind === 'bare-overlay' ? ['--overlay'] : []),
      ...(noCompositing ? ['--no-compositing'] : [])];
    start();
    child = spawn(join(BUILD, 'bench/bare_webkit'), args, { env: traced, stdio: ['ignore', 'pipe', 'pipe'] });
    traceSteps(t0ns);
    ready = new Promise((r) => child.stdout.on('data', (d) => String(d).includes('loaded') && r()));
  }
  let peak = { total: 0 }, settled = { total: 0 }, done = false;
  const sampler = (async () => {
    while (!done && !timed) {
      const m = treeMemoryKiB(child.pid);
      if (m.total > peak.total) peak = m;
      settled = m; // the last reading, SETTLE_MS after the load
      await sleep(15);
    }
  })();
  await ready;
  const ms = performance.now() - t0;
  if (!timed) await sleep(SETTLE_MS); // the page settles: first list drawn, caches filled
  done = true;
  await sampler;
  child.kill('SIGKILL');
  await new Promise((r) => child.on('exit', r));
  return { ms, peak, settled, steps };
}

const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
const KINDS = ['tarrowin', 'bare', 'bare-overlay'];
const res = Object.fromEntries(KINDS.map((k) => [k, []]));
await measure('tarrowin'); // warm the file cache for all, and learn tarrowin's compositing choice
await measure('bare');
const timedRes = Object.fromEntries(KINDS.map((k) => [k, []]));
for (let i = 0; i < RUNS; i++) for (const k of KINDS) timedRes[k].push(await measure(k, true));
for (let i = 0; i < RUNS; i++) for (const k of KINDS) res[k].push(await measure(k));
const mib = (kib) => (kib / 1024).toFixed(1);
const row = (k) => {
  const of = (f) => median(res[k].map((r) => f(r)));
  return { ms: median(timedRes[k].map((r) => r.ms)), sampledMs: of((r) => r.ms), total: of((r) => r.peak.total), anon: of((r) => r.peak.anon),
    settled: of((r) => r.settled.total),
    parts: ['ui', 'web', 'network', 'watcher'].map((p) => `${p} ${mib(of((r) => r.peak[p] || 0))}`).join(', ') };
};
const t = row('tarrowin'), b = row('bare'), o = row('bare-overlay');
console.log(`compositing through OpenGL: ${noCompositing ? 'off in all three (a software renderer)' : 'on in all three'}`);
console.log(`start to page loaded (median of ${RUNS}): tarrowin ${t.ms.toFixed(0)} ms, bare WebKitGTK ${b.ms.toFixed(0)} ms, ratio ${(t.ms / b.ms).toFixed(2)} (target <= 0.9); ` +
  `bare WebKitGTK with the overlay's engine settings ${o.ms.toFixed(0)} ms`);
console.log(`  the same in the runs with the memory sampler: tarrowin ${t.sampledMs.toFixed(0)} ms, bare ${b.sampledMs.toFixed(0)} ms, ` +
  `ratio ${(t.sampledMs / b.sampledMs).toFixed(2)}; bare with the overlay's engine settings ${o.sampledMs.toFixed(0)} ms`);
console.log(`peak memory (PSS) of the process tree: tarrowin ${mib(t.total)} MiB, bare ${mib(b.total)} MiB, difference ${mib(t.total - b.total)} MiB (target <= 0); ` +
  `bare with the overlay's engine settings ${mib(o.total)} MiB (tarrowin ${mib(t.total - o.total)} MiB above it)`);
console.log(`settled, ${SETTLE_MS / 1000} s after the load (PSS): tarrowin ${mib(t.settled)} MiB, bare ${mib(b.settled)} MiB, difference ${mib(t.settled - b.settled)} MiB; ` +
  `bare with the overlay's engine settings ${mib(o.settled)} MiB`);
console.log(`  of which anonymous: tarrowin ${mib(t.anon)} MiB, bare ${mib(b.anon)} MiB, bare with the overlay's settings ${mib(o.anon)} MiB`);
for (const [name, r] of [['tarrowin', t], ['bare', b], ['bare with the overlay\'s settings', o]]) console.log(`  ${name} at its peak (medians): ${r.parts} MiB`);

// Where tarrowin's start-up goes: each step's time since the one before (medians), and its share
// of the time to the loaded page.
const stepNames = timedRes.tarrowin[0].steps.map(([n]) => n);
const at = (k, name) => median(timedRes[k].map((r) => r.steps.find(([n]) => n === name)?.[1] ?? NaN));
console.log(`tarrowin's start-up by step (median ms since the step before, share of the ${t.ms.toFixed(0)} ms):`);
let before = 'process start';
for (const [i, name] of stepNames.entries()) {
  const d = median(timedRes.tarrowin.map((r) => (r.steps[i]?.[1] ?? NaN) - (i ? r.steps[i - 1]?.[1] ?? NaN : 0)));
  console.log(`  ${before} -> ${name}: ${d.toFixed(0)} ms (${((100 * d) / t.ms).toFixed(0)} %)`);
  before = name;
}
// The steps the bare window shares, side by side: when each was reached (median ms since the
// spawn), so a difference shows in the stretch where it arises.
const shared = timedRes.bare[0].steps.map(([n]) => n).filter((n) => stepNames.includes(n));
console.log('reached (median ms since the spawn): tarrowin | bare | bare with the overlay\'s settings');
for (const name of shared) {
  console.log(`  ${name}: ${at('tarrowin', name).toFixed(0)} | ${at('bare', name).toFixed(0)} | ${at('bare-overlay', name).toFixed(0)}`);
}
