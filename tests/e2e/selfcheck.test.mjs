// The self-check in the real WebKitGTK window under X: the About dialog's button runs it, the
// report appears beside the startup log, and the clipboard another program owns is left as it
// was: text is put back (and handed to the clipboard manager), a rich copy or an owner that does
// not answer is never touched, and a window closed while the check waits is never used again.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { BUILD, start, until, click, listAnswers, wmState, x, clipboard, setClipboard, glibProblems } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

// Another program on the clipboard (tests/e2e/clipboard_owner.cpp), with what it says it does.
const owners = [];
after(() => { for (const o of owners) o.child.kill('SIGKILL'); });
async function clipboardOwner(...args) {
  const child = spawn(join(BUILD, 'clipboard_owner'), args, { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  const owner = { child, lines: () => out.split('\n').filter(Boolean) };
  owners.push(owner);
  await until('the clipboard owner ready', () => owner.lines().some((l) => l === 'owned' || l === 'manager'), 5000);
  return owner;
}
const clipboardAs = (target) => x('xclip', '-o', '-selection', 'clipboard', '-t', target);

// The host's descendants that run another executable than the host's.
function engineProcesses(run) {
  const parent = new Map(x('ps', '-e', '-o', 'pid=,ppid=').split('\n').map((l) => l.trim().split(/\s+/).map(Number)));
  const descends = (pid) => { for (let p = parent.get(pid); p > 1; p = parent.get(p)) if (p === run.child.pid) return true; return false; };
  const exe = (pid) => { try { return readlinkSync(`/proc/${pid}/exe`); } catch { return ''; } };
  return [...parent.keys()].filter((pid) => descends(pid) && exe(pid) !== run.path);
}

// The window once the page has loaded and answers a click: a copy of the first X, or with
// `copy` false (a copy of the overlay's own would change what the check finds on the clipboard)
// the pin turned off and on again.
async function opened(run, spots, { copy = true } = {}) {
  const win = await run.window();
  await until('the page loaded', () => run.logLines().includes('页面加载完成'));
  if (copy) {
    await listAnswers(win, spots.x1);
  } else {
    const above = () => wmState(win).includes('_NET_WM_STATE_ABOVE');
    await until('the pin off', () => { if (!above()) return true; click(win, ...spots.pin); return until('not above', () => !above(), 3000).catch(() => false); });
    click(win, ...spots.pin);
    await until('the pin on again', above);
  }
  return win;
}

// About opens within its click's task, and the page takes the next click after it.
function clickSelfCheck(win, spots) {
  click(win, ...spots.about);
  click(win, ...spots.selfCheck);
}

// Runs the self-check from the About dialog and reads its report.
async function selfCheck(run, win, spots) {
  clickSelfCheck(win, spots);
  return readReport(run);
}

async function readReport(run) {
  const report = join(run.dir, '自检报告.txt');
  await until('the report', () => existsSync(report) && run.logLines().some((l) => l.startsWith('自检：')), 30000);
  const text = readFileSync(report, 'utf8');
  const lines = text.split('\n');
  const verdict = (name) => {
    const line = lines.find((l) => l.includes('] ' + name + '：'));
    assert.ok(line, `${name} in\n${text}`);
    return line;
  };
  return { report, text, lines, verdict };
}

test('运行自检 writes 自检报告.txt beside the log and leaves text it could not keep where it was', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  const players = '玩家原来的文字 1016,1904,-756';
  try {
    const win = await opened(run, spots, { copy: false });
    setClipboard(players);
    const { report, text, lines, verdict } = await selfCheck(run, win, spots);
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/self-check.png`);
    assert.ok(!text.includes('\r'), 'plain LF lines on Linux');
    assert.equal(lines[0], 'Tarrowin 自检报告');
    assert.ok(lines.includes('程序 = ' + run.path), text);
    assert.ok(lines.includes('日志 = ' + run.log), text);
    assert.match(text, /\n页面 = .*AppleWebKit/);
    assert.match(verdict('网页引擎'), /^\[(通过|警告)\] 网页引擎：WebKitGTK 2\.\d+\.\d+$/);
    assert.match(verdict('页面加载'), /^\[通过\] 页面加载：\d+ 毫秒$/);
    assert.match(verdict('程序通信往返'), /^\[通过\] 程序通信往返：\d+ 毫秒$/);
    // No clipboard manager here: the text, put back by the overlay, would go when it exits.
    assert.equal(verdict('剪贴板往返'), '[警告] 剪贴板往返：没有测：桌面没有剪贴板管理器，放回的文字会在本程序退出时消失，不去动它');
    assert.match(verdict('窗口'), /^\[通过\] 窗口：500 × 600 像素，缩放 100%$/);
    // As the window manager keeps the window: no frame of its own, off the taskbar, on top.
    assert.ok(lines.includes('    样式：frame=0,0,0,0 wm-state=SKIP_TASKBAR,SKIP_PAGER,ABOVE rgba=1 state=0x' + /state=0x([0-9a-f]+)/.exec(text)[1]), text);
    assert.equal(verdict('全局热键'), '[通过] 全局热键：2 个已注册');
    assert.equal(verdict('进度存储'), '[通过] 进度存储：可读可写');
    // The engine's processes (the web process and the network process, at least) are
    // descendants of the host; the crash watcher, a copy of the host, is not the engine.
    const memory = /^\[通过\] 内存：程序 ([\d.]+) MiB，网页引擎 ([\d.]+) MiB（(\d+) 个进程）$/.exec(verdict('内存'));
    const engine = engineProcesses(run);
    assert.ok(engine.length >= 2, engine.join(' '));
    assert.ok(memory && Number(memory[3]) === engine.length && Number(memory[2]) > 10, text);
    const logged = run.logLines().find((l) => l.startsWith('自检：'));
    assert.match(logged, new RegExp('^自检：(全部通过|有警告)（\\d 项通过，\\d 项警告，0 项失败），报告 = ' + report + '$'));
  } finally {
    run.kill();
    await run.exited;
  }
  assert.equal(clipboard(), players, "the player's text outlives the overlay");
});

test('text another program copied after a copy of the overlay is still left alone without a clipboard manager', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  const players = '别的程序复制的文字 88,1293';
  try {
    const win = await opened(run, spots); // the overlay's own copy of the first X
    // Y copied too, so that no click of the copy above is still on its way: the page takes them in order.
    click(win, ...spots.y1);
    await until('Y on the clipboard', () => clipboard() === '1293');
    setClipboard(players);
    // GTK has read the overlay's own clipboard before; another program's window must not pass
    // for the overlay's then.
    const { verdict } = await selfCheck(run, win, spots);
    assert.equal(verdict('剪贴板往返'), '[警告] 剪贴板往返：没有测：桌面没有剪贴板管理器，放回的文字会在本程序退出时消失，不去动它');
  } finally {
    await run.kill();
    await run.exited;
  }
  assert.equal(clipboard(), players, "the other program's text outlives the overlay");
});

test('the window line reads what the window manager made of the window, not what was asked of it', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  try {
    const win = await opened(run, spots);
    // A window manager that drew a title bar and kept a taskbar button despite the hints: what
    // it then tells the window, set here in its place.
    x('xprop', '-id', win, '-f', '_NET_FRAME_EXTENTS', '32c', '-set', '_NET_FRAME_EXTENTS', '1,1,24,1');
    x('xprop', '-id', win, '-f', '_NET_WM_STATE', '32a', '-set', '_NET_WM_STATE', '_NET_WM_STATE_ABOVE');
    const { lines, text } = await selfCheck(run, win, spots);
    const at = lines.indexOf('[失败] 窗口：500 × 600 像素，缩放 100%');
    assert.ok(at > 0, text);
    assert.deepEqual(lines.slice(at + 1, at + 5), ['    样式：frame=1,1,24,1 wm-state=ABOVE rgba=1 state=0x' + /state=0x([0-9a-f]+)/.exec(text)[1],
      '    显示器：1600 × 1000 像素，缩放 100%', '    问题：有系统边框或标题栏', '    问题：在任务栏有按钮']);
  } finally {
    run.kill();
    await run.exited;
  }
});

test('the hotkeys line tells of a combination lost to a change of keyboard layout', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  try {
    const win = await opened(run, spots);
    // A layout of Cyrillic letters alone has no key for H or T.
    x('setxkbmap', 'ru');
    try {
      await until('the hotkeys given up', () => run.logLines().filter((l) => l.includes('换键盘布局后无法注册')).length === 2, 10000);
      const { verdict, lines } = await selfCheck(run, win, spots);
      assert.equal(verdict('全局热键'), '[警告] 全局热键：2 个没注册上（被其他程序占用？），窗口照常可用');
      const at = lines.indexOf(verdict('全局热键'));
      assert.deepEqual(lines.slice(at + 1, at + 3), ['    没注册上：Ctrl+Alt+H（显示/隐藏窗口）：当前键盘布局里没有这个键',
        '    没注册上：Ctrl+Alt+T（鼠标穿透开/关）：当前键盘布局里没有这个键']);
    } finally {
      x('setxkbmap', 'us');
    }
  } finally {
    run.kill();
    await run.exited;
  }
});

test('under XWayland the hotkeys line says they answer only in X11 windows', async () => {
  const spots = await layout();
  // A Wayland session that offers X11: no compositor answers to this name (see wayland.test.mjs).
  const run = start('tarrowin', { env: { WAYLAND_DISPLAY: 'tarrowin-test-no-such-wayland' } });
  try {
    const win = await opened(run, spots);
    const { verdict, lines } = await selfCheck(run, win, spots);
    assert.equal(verdict('全局热键'), '[警告] 全局热键：2 个已注册，但只在部分窗口里按下时有效');
    const at = lines.indexOf(verdict('全局热键'));
    assert.match(lines[at + 3], /^ {4}注意：XWayland 下全局热键只在键盘焦点位于 X11 窗口/);
  } finally {
    run.kill();
    await run.exited;
  }
});

test('a rich copy another program owns survives the self-check, which says it did not run', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  try {
    const win = await opened(run, spots);
    const owner = await clipboardOwner('text/html=<b>1016,1904,-756</b>', 'UTF8_STRING=1016,1904,-756');
    const { verdict } = await selfCheck(run, win, spots);
    assert.equal(verdict('剪贴板往返'), '[警告] 剪贴板往返：没有测：剪贴板里有文字以外的内容（text/html），不去覆盖它');
    assert.ok(!owner.lines().includes('lost'), owner.lines().join('\n'));
    assert.equal(clipboardAs('text/html'), '<b>1016,1904,-756</b>');
    assert.equal(clipboard(), '1016,1904,-756');
  } finally {
    run.kill();
    await run.exited;
  }
});

test('an owner that does not answer is neither overwritten nor emptied', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  try {
    const win = await opened(run, spots);
    // It takes the requests and never answers within the test (GTK itself would wait 30 s).
    const owner = await clipboardOwner('--delay-ms', '600000', 'UTF8_STRING=slow');
    const { verdict } = await selfCheck(run, win, spots);
    assert.equal(verdict('剪贴板往返'), '[失败] 剪贴板往返：读不了剪贴板：剪贴板被其他程序占用');
    assert.ok(owner.lines().includes('request TARGETS'), owner.lines().join('\n'));
    assert.ok(!owner.lines().includes('lost'), 'still the owner: ' + owner.lines().join('\n'));
  } finally {
    run.kill();
    await run.exited;
  }
});

test('the window closed while the check waits for the clipboard is not used again; the program ends normally', async () => {
  const spots = await layout();
  const run = start('tarrowin', {
    // Freed memory filled, so that a use of the freed window shows in the sanitizer build rather
    // than reading what was left there.
    env: process.env.ASAN_OPTIONS ? { ASAN_OPTIONS: process.env.ASAN_OPTIONS + ':max_free_fill_size=4096' } : {},
  });
  try {
    const win = await opened(run, spots);
    // An owner that takes a moment for each answer: the check waits, the page goes on.
    const owner = await clipboardOwner('--delay-ms', '1500', 'UTF8_STRING=late');
    clickSelfCheck(win, spots);
    await until('the check asking the owner', () => owner.lines().includes('request TARGETS'), 10000);
    // The player closes About and then the window, while the check still waits.
    x('xdotool', 'key', 'Escape');
    click(win, ...spots.close);
    assert.deepEqual(await run.exited, { code: 0, signal: null });
    assert.ok(run.logLines().includes('程序正常退出'), run.logText());
    const { verdict } = await readReport(run);
    assert.equal(verdict('窗口'), '[失败] 窗口：取不到窗口');
    await run.closed;
    assert.deepEqual(glibProblems(run.stderr()), [], 'no call on the freed window');
  } finally {
    run.kill();
  }
});

test('the text put back is stored with the clipboard manager at once, so it outlives even a killed overlay', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  let manager;
  try {
    // The manager comes after the first copy, so that what it stores is the text put back.
    const win = await opened(run, spots);
    manager = await clipboardOwner('--manager');
    const players = '玩家原来的文字 88,1293';
    setClipboard(players);
    const { verdict } = await selfCheck(run, win, spots);
    assert.equal(verdict('剪贴板往返'), '[通过] 剪贴板往返：写入、读回一致，原来的文字已放回');
    // The manager prints what it stored once it has read it: a line of its own, in its own time.
    await until('the clipboard manager to store the text', () => manager.lines().some((l) => l.startsWith('stored ') && l.includes(' UTF8_STRING')));
  } finally {
    await run.kill(); // SIGKILL: GTK's own hand-over at a normal exit never runs
    await run.exited;
  }
  assert.equal(clipboard(), '玩家原来的文字 88,1293');
  manager.child.kill('SIGKILL');
});
