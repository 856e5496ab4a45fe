// Helpers for driving the real Linux host under X: start a copy of an executable in a
// fresh folder with its own profile, read the clipboard, inspect and click the window.
import { after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const BUILD = resolve(process.env.TARROWIN_BUILD || 'build');
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function x(cmd, ...args) {
  return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
}
export function tryX(cmd, ...args) {
  try { return x(cmd, ...args); } catch { return ''; }
}

export async function until(what, fn, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}

export function clipboard() {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}
// xclip stays in the background to serve the selection: its output must not be piped here.
export function setClipboard(text) {
  execFileSync('xclip', ['-i', '-selection', 'clipboard'], { input: text, stdio: ['pipe', 'ignore', 'ignore'] });
}

// A fresh home (profile folders) that several runs may share.
export function freshHome() {
  const home = mkdtempSync(join(tmpdir(), 'tarrowin-home-'));
  mkdirSync(join(home, '.local/state'), { recursive: true });
  return home;
}

// GLib's report of a refused call or a misuse ("(tarrowin:123): WebKit-CRITICAL **: …",
// "** (tarrowin:123): WARNING **: …"): a call of ours that GLib or an engine refused.
// One is GTK's own and not ours: GTK 3.24's file chooser, driven by xdotool's synthetic keys,
// hands a key event to its location popup after the popup was unrealized (the dialog's own
// widgets, not a call of ours). It can go from this list once the file-dialog tests stop typing
// into the chooser or GTK 3 stops asserting there.
const GTK_OWN = [/Gtk-CRITICAL \*\*: [\d:.]+: gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT \(widget, event\)' failed/];
export const glibProblems = (stderr) => stderr.split('\n')
  .filter((l) => /\b(CRITICAL|WARNING) \*\*/.test(l) && !GTK_OWN.some((r) => r.test(l)));

// Every host a test starts: when the file's tests are done, each is ended with its helpers (its
// process group: crash watcher, box helpers), its folder is removed, and what it wrote to
// stderr must hold no GLib critical or warning.
const runs = [];
// Only in a test file: a script that borrows a helper (the benchmarks) runs no test hook.
if (process.env.NODE_TEST_CONTEXT || /\.test\.mjs$/.test(process.argv[1] ?? '')) after(async () => {
  const problems = [];
  for (const run of runs) {
    await run.kill();
    await run.closed;
    rmSync(run.dir, { recursive: true, force: true });
    problems.push(...glibProblems(run.stderr()).map((l) => `${run.path}: ${l}`));
  }
  // Not thrown: a failing hook would keep the file's other hooks (closing the browser) from
  // running. The file fails by its exit code.
  if (problems.length) {
    console.error('GLib criticals or warnings on stderr:\n' + problems.join('\n'));
    process.exitCode = 1;
  }
});

// Starts `exe` (a file name under build/) copied as `name` into a new folder, or the executable
// of the run `beside` once more; `closedStdio`: with standard input, output and error closed (as
// some launchers start programs), through a shell that closes them and becomes the program.
export function start(exe, { home = freshHome(), name = exe, env = {}, prepare, extraFd = false, beside, closedStdio = false } = {}) {
  const dir = beside ? beside.dir : mkdtempSync(join(tmpdir(), 'tarrowin-run-'));
  const path = beside ? beside.path : join(dir, name);
  if (!beside) {
    if (prepare) prepare(dir);
    copyFileSync(join(BUILD, exe), path);
    execFileSync('chmod', ['+x', path]);
  }
  const [file, args] = closedStdio
    ? ['/bin/sh', ['-c', 'exec "$0" "$@" 0<&- 1>&- 2>&-', path, '--ignored', 'arguments']]
    : [path, ['--ignored', 'arguments']];
  const child = spawn(file, args, {
    cwd: dir,
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, '.local/share'), XDG_CACHE_HOME: join(home, '.cache'), XDG_STATE_HOME: join(home, '.local/state'), XDG_CONFIG_HOME: join(home, '.config'),
      // GTK's own settings (the file chooser's) in memory: a test session has no D-Bus for dconf.
      GSETTINGS_BACKEND: 'memory', ...env },
    stdio: ['ignore', 'ignore', 'pipe', ...(extraFd ? ['pipe'] : [])],
    detached: true, // a process group of its own, with the helpers it starts
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));
  const closed = new Promise((r) => child.on('close', r)); // stderr read to its end
  const log = join(dir, '启动日志.txt');
  const run = {
    child, dir, home, path, exited, closed, log,
    stderr: () => stderr,
    logText: () => (existsSync(log) ? readFileSync(log, 'utf8') : ''),
    logLines: () => (existsSync(log) ? readFileSync(log, 'utf8') : '').split('\n').filter(Boolean).map((l) => l.slice(21)),
    // --all: this process's window of that name (xdotool's default matches either condition).
    async window() { return until('main window', () => tryX('xdotool', 'search', '--all', '--onlyvisible', '--pid', String(child.pid), '--name', '^Quillomar$').split('\n')[0]); },
    // The host and every process of its group. A host that has ended by itself leaves its group
    // a moment to end too, as on a desktop: the web engine's network process may still be writing
    // local storage to disk, and the next start of the same profile must find it there.
    kill() {
      const group = -child.pid;
      const signal = (s) => { try { process.kill(group, s); return true; } catch { return false; } };
      if (child.exitCode === null && child.signalCode === null) return Promise.resolve(signal('SIGKILL'));
      return (async () => {
        for (let i = 0; i < 30 && signal(0); i++) await new Promise((r) => setTimeout(r, 100));
        signal('SIGKILL');
      })();
    },
  };
  runs.push(run);
  return run;
}

// The pid of the host's web process (a child of `pid`), or undefined while it has none.
export const webProcess = (pid) =>
  tryX('ps', '--ppid', String(pid), '-o', 'pid=,comm=').split('\n').map((l) => l.trim().split(/\s+/))
    .find(([, comm]) => comm && comm.startsWith('WebKitWebProces'))?.[0];

export function geometry(win) {
  const info = x('xwininfo', '-id', win);
  const num = (k) => Number(new RegExp(k + ':\\s+(-?\\d+)').exec(info)[1]);
  return { x: num('Absolute upper-left X'), y: num('Absolute upper-left Y'), width: num('Width'), height: num('Height') };
}

export function wmState(win) { return tryX('xprop', '-id', win, '_NET_WM_STATE'); }

// "IsViewable" for a shown window, "IsUnMapped" for a hidden one.
export function mapState(win) { return /Map State:\s+(\w+)/.exec(x('xwininfo', '-id', win))[1]; }

// Real pointer input at a point of the window (window coordinates).
export function click(win, px, py) {
  x('xdotool', 'mousemove', '--window', win, String(px), String(py));
  x('xdotool', 'click', '1');
}

// The shown notice boxes with this caption.
export const boxes = (caption) => tryX('xdotool', 'search', '--onlyvisible', '--name', '^' + caption + '$').split('\n').filter(Boolean);

// Finds the notice box, copies its text with Ctrl+C as a user would, and presses OK.
export async function readAndDismiss(caption) {
  const box = await until(`box "${caption}"`, () => boxes(caption)[0]);
  setClipboard('');
  const text = await until('box text on the clipboard', () => {
    tryX('xdotool', 'windowactivate', '--sync', box);
    tryX('xdotool', 'key', 'ctrl+c');
    return clipboard();
  });
  const above = tryX('xprop', '-id', box, '_NET_WM_STATE');
  tryX('xdotool', 'windowactivate', '--sync', box);
  x('xdotool', 'key', 'Return');
  return { box, text, above };
}

export function closeByWindowManager() { tryX('wmctrl', '-c', 'Quillomar'); }

// The list is drawn a moment after the load: the first card's X (`x1`, window coordinates) is
// clicked until the copy lands, since a copy changes nothing a second click could undo. Returns
// the copied text.
export async function listAnswers(win, x1) {
  setClipboard('');
  for (let i = 0; i < 30; i++) {
    click(win, ...x1);
    try {
      return await until('the copy', () => clipboard(), 1000);
    } catch { /* not drawn yet */ }
  }
  throw new Error('the list never answered a click');
}

// A host ready for input: started (`start`'s options), its window shown, the page loaded
// ("页面加载完成" in its log) and the list answering a real click on the first card's X.
// The window of a started copy once its page has loaded (what it draws may still follow).
export async function loaded(run) {
  const win = await run.window();
  await until('page loaded', () => run.logText().includes('页面加载完成'));
  return win;
}

export async function startReady(x1, options = {}, exe = 'tarrowin') {
  const run = start(exe, options);
  const win = await loaded(run);
  const copied = await listAnswers(win, x1);
  return { run, win, copied };
}

// Closes the window through the window manager and checks that the host ended normally.
export async function closeAndCheck(run) {
  closeByWindowManager();
  assert.deepEqual(await run.exited, { code: 0, signal: null });
}

// The colour under a point of the window, from a real screenshot of the screen (a grab of
// the window alone misses parts of what WebKit drew into its ARGB window without a compositor).
// The first card's ticked box as a screen pixel: green, dimmed with its finished card.
export const greenish = ([r, g, b]) => g > 70 && g > r + 15 && g > b + 15;

export function screenPixel(win, [px, py]) {
  const g = geometry(win);
  const out = execFileSync('import', ['-window', 'root', '-crop', `1x1+${g.x + px}+${g.y + py}`, 'txt:-'], { encoding: 'utf8' });
  const m = /\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)/.exec(out.split('\n')[1]);
  const v = m.slice(1, 4).map(Number);
  return /\(\d+,\d+,\d+\)\s+#[0-9A-F]{12}/i.test(out) ? v.map((c) => Math.round(c / 257)) : v; // 16-bit samples
}

// The square of side 2r + 1 around a point of the window, from a screenshot of the screen: its
// pixels as [r, g, b], row by row.
export function screenArea(win, [px, py], r) {
  const g = geometry(win);
  const out = execFileSync('import', ['-window', 'root', '-crop', `${2 * r + 1}x${2 * r + 1}+${g.x + px - r}+${g.y + py - r}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
  return out.split('\n').slice(1).filter(Boolean).map((l) => /\((\d+),(\d+),(\d+)/.exec(l).slice(1, 4).map(Number));
}
// Whether two reads of an area show the same, within tol in every channel of every pixel (what
// shows through the translucent window moves its colours by a step or two).
export const sameArea = (a, b, tol = 8) => a.length > 0 && a.length === b.length && a.every((p, i) => p.every((c, j) => Math.abs(c - b[i][j]) <= tol));

// A frame drawn after everything sent before: a click on a copy control (window coordinates)
// and a wait until the screen there changes (the pointer over its card, the copy's flash).
export async function laterFrame(win, at) {
  const before = screenArea(win, at, 6);
  click(win, ...at);
  await until('a later frame on screen', () => !sameArea(screenArea(win, at, 6), before), 5000);
}

// A drag with the first button from a point of the window through moves by [dx, dy]. The window
// manager takes a move or resize over a moment after the press and places the window by where
// the pointer is from then on; until `follows()` says the window answered the first move, the
// pointer steps aside and back. `done()` says when the window answered the last move; the button
// is let go after that.
export async function drag(win, [px, py], moves, follows, done) {
  x('xdotool', 'mousemove', '--window', win, String(px), String(py));
  x('xdotool', 'mousedown', '1');
  const by = ([dx, dy]) => x('xdotool', 'mousemove_relative', '--', String(dx), String(dy));
  try {
    by(moves[0]);
    await until('the window following the pointer', () => {
      if (follows()) return true;
      by([1, 0]);
      by([-1, 0]);
      return false;
    });
    for (const m of moves.slice(1)) by(m);
    return await until('the window after the last move', done);
  } finally {
    x('xdotool', 'mouseup', '1'); // also after a failure: a button left down would drag on
  }
}

// Until the screen around a point of the window is at rest: two reads in a row alike (a scroll
// the wheel started runs over several frames).
export const atRest = (win, at, what = 'the screen at rest') => {
  let last = screenArea(win, at, 8);
  return until(what, () => { const now = screenArea(win, at, 8); const same = sameArea(now, last, 2); last = now; return same; }, 10000);
};
