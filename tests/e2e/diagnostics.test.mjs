// Failure routes of the running Linux host: crash and internal-error boxes, log entries, exit.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, readFileSync, mkdtempSync, symlinkSync, copyFileSync, chownSync, linkSync, unlinkSync, statSync, readdirSync, readlinkSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { start, until, tryX, sleep, freshHome, readAndDismiss, boxes, listAnswers } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

test('a native crash is logged and explained, once, and ends the process', async () => {
  const run = start('tarrowin_probe', { env: { TARROWIN_PROBE_FAULT: 'crash' } });
  try {
    // The frozen overlay is gone by the time the box shows: it cannot cover the box.
    const box = await until('crash box', () => boxes('Tarrowin - 崩溃')[0]);
    // A bound on the wait for the exit, which ends as soon as the process does.
    assert.notEqual(await Promise.race([run.exited, sleep(3000).then(() => 'still running')]), 'still running');
    assert.equal(tryX('xdotool', 'search', '--onlyvisible', '--pid', String(run.child.pid)), '', 'no window of the host left');
    assert.notEqual(tryX('xdotool', 'getwindowpid', box), String(run.child.pid));
    const { text, above } = await readAndDismiss('Tarrowin - 崩溃');
    assert.equal(text, `程序崩溃了（不是普通报错，是底层异常）。\n\n原生崩溃，异常码 0x0000000B\n\n（按 Ctrl+C 可复制本框文字）\n\n详细记录已写入：\n${run.log}`);
    assert.match(above, /_NET_WM_STATE_ABOVE/);
    const end = await run.exited;
    assert.equal(end.signal, 'SIGSEGV');
    const lines = run.logLines();
    assert.deepEqual(lines.slice(-2), ['-------- 程序崩溃 --------', '原生崩溃，异常码 0x0000000B']);
    assert.ok(!lines.includes('程序正常退出'));
  } finally {
    run.kill();
  }
});

test('a crash inside the allocator, on another thread or from a stack overflow is reported the same way', async () => {
  for (const [fault, code, signal] of [
    ['double-free', '0x00000006', 'SIGABRT'],
    ['thread-crash', '0x0000000B', 'SIGSEGV'],
    ['stack-overflow', '0x0000000B', 'SIGSEGV'],
    ['thread-stack-overflow', '0x0000000B', 'SIGSEGV'],
  ]) {
    const run = start('tarrowin_probe', { env: { TARROWIN_PROBE_FAULT: fault } });
    try {
      const { text } = await until(`crash box for ${fault}`, () => boxes('Tarrowin - 崩溃').length > 0, 30000).then(() => readAndDismiss('Tarrowin - 崩溃'));
      assert.ok(text.includes(`原生崩溃，异常码 ${code}`), `${fault}: ${text}`);
      assert.equal((await run.exited).signal, signal, fault);
      assert.deepEqual(run.logLines().slice(-2), ['-------- 程序崩溃 --------', `原生崩溃，异常码 ${code}`], fault);
    } finally {
      run.kill();
    }
  }
});

test('a failure reported while the window closes is no normal exit', async () => {
  const run = start('tarrowin_probe', { env: { TARROWIN_PROBE_FAULT: 'fail-while-closing' } });
  try {
    const { text } = await readAndDismiss('Tarrowin - 启动失败');
    assert.match(text, /probe: failure while closing/);
    assert.deepEqual(await run.exited, { code: 1, signal: null });
    assert.ok(!run.logLines().includes('程序正常退出'), run.logText());
  } finally {
    run.kill();
  }
});

test('an exception inside a command becomes the start-up failure box and exit code 1', async () => {
  const run = start('tarrowin_probe', { env: { TARROWIN_PROBE_FAULT: 'throw' } });
  try {
    const { text } = await readAndDismiss('Tarrowin - 启动失败');
    assert.match(text, /^程序遇到了没能处理的错误。\n\n[^\n]*start\.cpp:\d+:\d+\nprobe: exception inside a command\n\n（按 Ctrl\+C 可复制本框文字）\n\n详细记录已写入：\n/);
    assert.ok(text.endsWith(run.log));
    assert.deepEqual(await run.exited, { code: 1, signal: null });
    const lines = run.logText().split('\n');
    const at = lines.findIndex((l) => l.endsWith('-------- 启动失败 --------'));
    assert.ok(at > 0);
    assert.match(lines[at + 1], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d {2}.*start\.cpp:\d+:\d+$/);
    assert.equal(lines[at + 2], 'probe: exception inside a command', 'continuation line without a timestamp');
    assert.ok(!run.logText().includes('程序正常退出'));
  } finally {
    run.kill();
  }
});

test('two threads failing at once give one report and one box', async () => {
  const run = start('tarrowin_probe', { env: { TARROWIN_PROBE_FAULT: 'two' } });
  try {
    await until('a box', () => boxes('Tarrowin - 启动失败').length);
    assert.equal(boxes('Tarrowin - 启动失败').length, 1);
    const { text } = await readAndDismiss('Tarrowin - 启动失败');
    assert.match(text, /probe: failure [AB]\n/);
    assert.equal((await run.exited).code, 1);
    // A second box, asked for by the other thread before the process ended, would have kept the
    // process from ending, or would still show now.
    assert.equal(boxes('Tarrowin - 启动失败').length, 0, 'one box');
    assert.equal(run.logText().split('-------- 启动失败 --------').length - 1, 1);
  } finally {
    run.kill();
  }
});

// A folder named like the log file cannot be opened as one, not even by root.
const blockLog = (dir) => mkdirSync(join(dir, '启动日志.txt'));

test('an unwritable program folder sends the log to the per-user state folder', async () => {
  const home = freshHome();
  const run = start('tarrowin', { home, prepare: blockLog });
  try {
    await run.window();
    const log = join(home, '.local/state/Tarrowin/启动日志.txt');
    await until('log in the state folder', () => { try { return readFileSync(log, 'utf8').includes('页面加载完成'); } catch { return false; } });
    assert.match(readFileSync(log, 'utf8'), new RegExp('日志 = ' + log));
    tryX('wmctrl', '-c', 'Quillomar');
    assert.equal((await run.exited).code, 0);
  } finally {
    run.kill();
  }
});

// The planted file: a symbolic link, a hard link to one of this user's files (which passes an
// owner test), a stranger's file.
const plants = {
  link: (victim, at) => symlinkSync(victim, at),
  'hard link': (victim, at) => linkSync(victim, at),
  'foreign file': (victim, at) => { copyFileSync(victim, at); chownSync(at, 65534, 65534); },
};

let spots;
async function plantedLogIsLeftAlone(plant) {
  spots ??= await layout();
  const tmp = mkdtempSync(join(tmpdir(), 'tarrowin-tmp-'));
  const victim = join(tmp, 'victim.txt');
  writeFileSync(victim, 'precious\n'.repeat(10000)); // over the size rule: must not be emptied either
  plants[plant](victim, join(tmp, '启动日志.txt'));
  const home = freshHome();
  writeFileSync(join(home, 'state-is-a-file'), '');
  const run = start('tarrowin', { home, prepare: blockLog, env: { XDG_STATE_HOME: join(home, 'state-is-a-file'), TMPDIR: tmp } });
  try {
    // No log to read: the page loaded once the list answers a click, and the host has written
    // what it logs at start by then.
    await listAnswers(await run.window(), spots.x1);
    tryX('wmctrl', '-c', 'Quillomar');
    assert.equal((await run.exited).code, 0, plant);
    assert.equal(readFileSync(victim, 'utf8'), 'precious\n'.repeat(10000), plant);
    assert.equal(readFileSync(join(tmp, '启动日志.txt'), 'utf8'), 'precious\n'.repeat(10000), plant);
  } finally {
    run.kill();
  }
}

test('a link planted in the temporary folder never takes the log', async () => {
  for (const plant of ['link', 'hard link']) await plantedLogIsLeftAlone(plant);
});

test('a stranger\'s file planted in the temporary folder never takes the log',
  { skip: process.getuid() !== 0 && 'giving the planted file another owner needs root' },
  () => plantedLogIsLeftAlone('foreign file'));

test('the log in the temporary folder is this user\'s alone; the folders the program makes are 0700', async () => {
  const tmp = mkdtempSync(join(tmpdir(), 'tarrowin-tmp-'));
  const home = mkdtempSync(join(tmpdir(), 'tarrowin-home-')); // no .local, no .config yet
  writeFileSync(join(home, 'state-is-a-file'), '');
  const run = start('tarrowin', { home, prepare: blockLog, env: { XDG_STATE_HOME: join(home, 'state-is-a-file'), TMPDIR: tmp } });
  try {
    await run.window();
    await until('page loaded', () => existsSync(join(tmp, '启动日志.txt')) && readFileSync(join(tmp, '启动日志.txt'), 'utf8').includes('页面加载完成'));
    assert.equal(statSync(join(tmp, '启动日志.txt')).mode & 0o777, 0o600);
    for (const dir of ['.local/share', '.local/share/tarrowin', '.local/share/tarrowin/webview', '.cache/tarrowin/webview'])
      assert.equal((statSync(join(home, dir)).mode & 0o777).toString(8), '700', dir);
  } finally {
    run.kill();
  }
});

// The host's crash watcher: a child of the host whose executable is the host's.
function watcherOf(run) {
  const kids = readFileSync(`/proc/${run.child.pid}/task/${run.child.pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
  return kids.find((pid) => { try { return readlinkSync(`/proc/${pid}/exe`) === run.path; } catch { return false; } });
}

test('the crash watcher holds nothing of the host\'s but its pipes, and is reaped when killed', async () => {
  // The host inherits a descriptor (3) that its watcher must not keep open.
  const run = start('tarrowin', { extraFd: true });
  try {
    await run.window();
    const watcher = await until('watcher', () => watcherOf(run));
    const fds = readdirSync(`/proc/${watcher}/fd`).map(Number).sort((a, b) => a - b);
    assert.deepEqual(fds, [0, 1, 2, 3, 4]);
    for (const fd of [3, 4]) assert.match(readlinkSync(`/proc/${watcher}/fd/${fd}`), /^pipe:/);
    process.kill(Number(watcher), 'SIGKILL');
    await until('watcher reaped', () => !existsSync(`/proc/${watcher}`), 5000);
    tryX('wmctrl', '-c', 'Quillomar');
    assert.equal((await run.exited).code, 0);
  } finally {
    run.kill();
  }
});

test('started with standard input, output and error closed, the host runs and ends cleanly, its watcher with it', async () => {
  // GLib writes its debug lines to the standard output: none of them may reach the watcher.
  const run = start('tarrowin', { closedStdio: true, env: { G_MESSAGES_DEBUG: 'all' } });
  try {
    await run.window();
    await until('page loaded', () => run.logLines().includes('页面加载完成'));
    const watcher = await until('watcher', () => watcherOf(run));
    for (const pid of [run.child.pid, watcher])
      for (const fd of [0, 1, 2]) assert.equal(readlinkSync(`/proc/${pid}/fd/${fd}`), '/dev/null', `${pid} fd ${fd}`);
    tryX('wmctrl', '-c', 'Quillomar');
    assert.deepEqual(await run.exited, { code: 0, signal: null });
    await until('the watcher ended with the host', () => !existsSync(`/proc/${watcher}`), 5000);
    const lines = run.logLines();
    assert.ok(lines.includes('程序正常退出'), run.logText());
    assert.ok(!lines.includes('-------- 程序崩溃 --------'), run.logText());
    assert.deepEqual(boxes('Tarrowin - 崩溃'), []);
  } finally {
    run.kill();
  }
});

test('a box still shows once the running executable was replaced on disk', async () => {
  const run = start('tarrowin_probe', { env: { TARROWIN_PROBE_FAULT: 'throw' } });
  try {
    await until('host running', () => { try { return readlinkSync(`/proc/${run.child.pid}/exe`) === run.path; } catch { return false; } });
    unlinkSync(run.path); // what a package upgrade does to a running program
    const box = await until('a box', () => boxes('Tarrowin - 启动失败')[0], 15000);
    assert.notEqual(tryX('xdotool', 'getwindowpid', box), String(run.child.pid), 'shown by a helper, not by the host');
    await readAndDismiss('Tarrowin - 启动失败');
    assert.equal((await run.exited).code, 1);
  } finally {
    run.kill();
  }
});

test('with no log place at all the crash box has no log note', async () => {
  const tmp = mkdtempSync(join(tmpdir(), 'tarrowin-tmp-'));
  blockLog(tmp);
  const home = freshHome();
  writeFileSync(join(home, 'state-is-a-file'), '');
  const run = start('tarrowin_probe', {
    home, prepare: blockLog,
    env: { TARROWIN_PROBE_FAULT: 'crash', XDG_STATE_HOME: join(home, 'state-is-a-file'), TMPDIR: tmp },
  });
  try {
    const { text } = await readAndDismiss('Tarrowin - 崩溃');
    assert.equal(text, '程序崩溃了（不是普通报错，是底层异常）。\n\n原生崩溃，异常码 0x0000000B\n\n（按 Ctrl+C 可复制本框文字）\n\n');
    assert.equal((await run.exited).signal, 'SIGSEGV');
  } finally {
    run.kill();
  }
});
