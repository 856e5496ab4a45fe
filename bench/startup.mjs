// Start-up benchmark: tarrowin from process start to "页面加载完成" in its log, against a bare
// WebKitGTK window loading the same page from memory; and the peak memory (summed proportional
// set size of the process and its web processes) of each. Alternating runs, medians printed.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, existsSync, mkdtempSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const BUILD = resolve(process.env.TARROWIN_BUILD || 'build');
const RUNS = Number(process.env.RUNS || 7);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function treePssKiB(root) {
  const parent = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try { parent.set(Number(d), Number(readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1])); } catch {}
  }
  let total = 0;
  for (const pid of parent.keys()) {
    let p = pid;
    while (p && p !== root) p = parent.get(p);
    if (p !== root) continue;
    // Proportional set size: shared library pages count once across the tree, not per process.
    try { total += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] || 0); } catch {}
  }
  return total;
}

async function measure(kind) {
  const home = mkdtempSync(join(tmpdir(), 'tarrowin-bench-home-'));
  const dir = mkdtempSync(join(tmpdir(), 'tarrowin-bench-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'd'), XDG_CACHE_HOME: join(home, 'c'), XDG_STATE_HOME: join(home, 's'), XDG_CONFIG_HOME: join(home, 'cfg') };
  let child, ready;
  const t0 = performance.now();
  if (kind === 'tarrowin') {
    copyFileSync(join(BUILD, 'tarrowin'), join(dir, 'tarrowin'));
    child = spawn(join(dir, 'tarrowin'), [], { env, stdio: 'ignore' });
    const log = join(dir, '启动日志.txt');
    ready = (async () => { while (!(existsSync(log) && readFileSync(log, 'utf8').includes('页面加载完成'))) await sleep(2); })();
  } else {
    child = spawn(join(BUILD, 'bench/bare_webkit'), [join(BUILD, 'frontend/index.html')], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    ready = new Promise((r) => child.stdout.on('data', (d) => String(d).includes('loaded') && r()));
  }
  let peak = 0, done = false;
  const sampler = (async () => { while (!done) { peak = Math.max(peak, treePssKiB(child.pid)); await sleep(15); } })();
  await ready;
  const ms = performance.now() - t0;
  await sleep(1500); // the page settles: first list drawn, caches filled
  done = true;
  await sampler;
  child.kill('SIGKILL');
  await new Promise((r) => child.on('exit', r));
  return { ms, peakMiB: peak / 1024 };
}

const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
const res = { tarrowin: [], bare: [] };
await measure('bare'); // warm the file cache for both
for (let i = 0; i < RUNS; i++) for (const k of ['tarrowin', 'bare']) res[k].push(await measure(k));
const row = (k) => ({ ms: median(res[k].map((r) => r.ms)), mib: median(res[k].map((r) => r.peakMiB)) });
const t = row('tarrowin'), b = row('bare');
console.log(`start to page loaded (median of ${RUNS}): tarrowin ${t.ms.toFixed(0)} ms, bare WebKitGTK ${b.ms.toFixed(0)} ms, ratio ${(t.ms / b.ms).toFixed(2)} (target <= 1.15)`);
console.log(`peak memory (PSS) of the process tree: tarrowin ${t.mib.toFixed(1)} MiB, bare ${b.mib.toFixed(1)} MiB, difference ${(t.mib - b.mib).toFixed(1)} MiB (target <= 15)`);
