// One copy per web profile in the real Linux window: a second start shows the running window
// (also when hidden, also when the profile's path is spelt another way) and ends with one log
// line; the portable and the normal edition take turns on their shared profile, so neither
// loses a mark or a correction of the other; a stopped first copy never lets a second web view
// open and never keeps a start waiting; a copy killed outright never blocks the next start.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { symlinkSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { connect } from 'node:net';
import { once } from 'node:events';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, freshHome, until, click, sleep, listAnswers, closeAndCheck, x, tryX, mapState, screenPixel, greenish, clipboard, boxes, readAndDismiss } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

const SECOND_START = '已有一个 Tarrowin 在运行（同一份进度）：已把它的窗口调到前面，本次启动退出';
const SHOWN = '再次启动：已显示窗口并调到前面';
const OTHER_EDITION = (running) => `${running} Tarrowin 正在运行（两版共用网页存储，不能同时运行）：已把它的窗口调到前面，本次启动退出`;
const NOT_ANSWERING = (pid) => `已有一个 Tarrowin 在运行（同一份进度，进程 ${pid}），但它几秒内没有回应；本次启动退出，不另开窗口`;
const CAPTION = 'Tarrowin - 已在运行';

const windowsOf = (run) => tryX('xdotool', 'search', '--all', '--onlyvisible', '--pid', String(run.child.pid), '--name', '^Quillomar$');

// How a start that should end at once ended: null when it was still running after `ms` (a
// bound on the wait for its exit, which ends it as soon as the process does).
const ending = (run, ms = 20000) => Promise.race([run.exited, sleep(ms).then(() => null)]);

// Copies X, then Y, of the first card: the clipboard must show `xWant` (the page's copy) first.
async function finishFirstPoint(win, spots, xWant = '76') {
  await copiedX(win, spots, xWant);
  click(win, ...spots.y1);
  await until('Y on the clipboard', () => clipboard() === '1293');
  await until('the first card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);
}

// The first card's X, corrected in its editor to `value`. The edit control takes a click while
// it is still fading in, the editor has the focus once the click's task has opened it, and the
// page takes the keys after the click: nothing here waits. The correction is made within the
// task of Return, before any input sent later.
function correctX(win, spots, value) {
  x('xdotool', 'mousemove', '--window', win, String(spots.x1[0]), String(spots.x1[1] + 20));
  click(win, ...spots.fix1);
  x('xdotool', 'key', 'ctrl+a');
  x('xdotool', 'type', '--delay', '30', value);
  x('xdotool', 'key', 'Return');
}

// X of the first card as the page copies it now (clicked until the list answers).
async function copiedX(win, spots, want) {
  assert.equal(await listAnswers(win, spots.x1), want, `X ${want} on the clipboard`);
}

// The window of a started copy once its page has loaded; with `spots`, also once the list
// answers a click on the first card's X (an open card's: it copies).
async function opened(run, spots) {
  const win = await run.window();
  await until('page loaded', () => run.logText().includes('页面加载完成'));
  if (spots) await listAnswers(win, spots.x1);
  return win;
}

async function closeNormally(run, win, spots) {
  click(win, ...spots.close);
  assert.deepEqual(await run.exited, { code: 0, signal: null });
  await run.kill(); // waits for the engine's processes, which may still be writing storage
}

test('a second start shows the hidden first window and ends, however the profile path is spelt; the marks stay', async () => {
  const spots = await layout();
  const home = freshHome();
  const first = start('tarrowin', { home });
  try {
    const win = await opened(first);
    await finishFirstPoint(win, spots);
    x('xdotool', 'key', '--clearmodifiers', 'ctrl+alt+h');
    await until('hidden', () => mapState(win) === 'IsUnMapped');

    // The same executable, the same profile, reached through a symbolic link and with a
    // trailing slash: the same copy.
    const link = join(mkdtempSync(join(tmpdir(), 'tarrowin-link-')), 'data');
    symlinkSync(join(home, '.local/share'), link);
    const second = start('tarrowin', { home, beside: first, env: { XDG_DATA_HOME: link + '/' } });
    assert.deepEqual(await ending(second), { code: 0, signal: null }, 'the second start ends by itself');
    await until('shown again', () => mapState(win) === 'IsViewable', 5000);
    // In the shared log, one line of the second start: the run it would head never happens.
    const lines = first.logLines();
    assert.deepEqual(lines.filter((l) => l.includes('程序启动')).length, 1, first.logText());
    assert.deepEqual(lines.filter((l) => l === SECOND_START).length, 1, first.logText());
    assert.ok(!lines.includes('程序正常退出'), first.logText());
    assert.ok(lines.includes(SHOWN), first.logText());
    await until('the first card still done on screen', () => greenish(screenPixel(win, spots.check1)), 5000);

    await closeAndCheck(first);
  } finally {
    await first.kill();
  }

  // The mark was stored, and the next start (after a normal close) is a first start again.
  const again = start('tarrowin', { home });
  try {
    const win = await opened(again);
    await until('the first card done after the restart', () => greenish(screenPixel(win, spots.check1)), 10000);
  } finally {
    await again.kill();
  }
});

test('the normal and the portable edition take turns on their profile: neither loses a mark or a correction', async () => {
  const spots = await layout();
  const home = freshHome();
  const portable = (h) => start('tarrowin', { home: h, name: 'tarrowin便携版' });

  // The normal edition corrects the first point's X and marks the point.
  const normal = start('tarrowin', { home });
  let win;
  try {
    win = await opened(normal);
    await copiedX(win, spots, '76');
    correctX(win, spots, '88');
    await finishFirstPoint(win, spots, '88');

    // The portable edition, started meanwhile, opens no window of its own: it shows the
    // running one and says why.
    x('xdotool', 'key', '--clearmodifiers', 'ctrl+alt+h');
    await until('hidden', () => mapState(win) === 'IsUnMapped');
    const refused = portable(home);
    assert.deepEqual(await ending(refused), { code: 0, signal: null });
    assert.deepEqual(refused.logLines(), [OTHER_EDITION('普通版')]);
    assert.equal(windowsOf(refused), '');
    await until('the normal window shown again', () => mapState(win) === 'IsViewable', 5000);
    const { text } = await readAndDismiss(CAPTION);
    assert.equal(text, '普通版 Tarrowin 已在运行，它的窗口已调到前面。\n\n普通版和便携版在 Linux 上共用同一个网页存储，'
      + '不能同时运行：两边各自保存时会互相覆盖标记和校正。\n\n要用便携版，请先关掉正在运行的普通版，再启动便携版。');
    await closeNormally(normal, win, spots);
  } finally {
    await normal.kill();
  }

  // Now the portable edition runs: the normal one's correction is there, its marks are its own;
  // it corrects the same X once more and marks the point for itself.
  const p = portable(home);
  try {
    win = await opened(p);
    // The card as drawn once the list answers (a copy of X alone leaves it open).
    await copiedX(win, spots, '88');
    assert.ok(!greenish(screenPixel(win, spots.check1)), 'the portable edition keeps marks of its own');
    correctX(win, spots, '99');
    await finishFirstPoint(win, spots, '99');
    await closeNormally(p, win, spots);
  } finally {
    await p.kill();
  }

  // Back in the normal edition: its own mark, and the portable edition's correction.
  const back = start('tarrowin', { home });
  try {
    win = await opened(back);
    await until('the normal mark kept', () => greenish(screenPixel(win, spots.check1)), 10000);
    // A done card shows its coordinates folded away: unticked, it copies them again.
    click(win, ...spots.check1);
    await until('the first card open again', () => !greenish(screenPixel(win, spots.check1)), 10000);
    await copiedX(win, spots, '99');
    await closeNormally(back, win, spots);
  } finally {
    await back.kill();
  }
});

test('a stopped first copy and a dozen second starts: no second web view, no start left waiting', async () => {
  const spots = await layout();
  const home = freshHome();
  const first = start('tarrowin', { home });
  const pid = first.child.pid;
  const seconds = [];
  try {
    const win = await opened(first, spots);
    process.kill(pid, 'SIGSTOP'); // as a debugger or a frozen desktop would
    for (let i = 0; i < 12; i++) seconds.push(start('tarrowin', { home }));
    const ends = await Promise.all(seconds.map((s) => ending(s, 30000)));
    for (const [i, end] of ends.entries()) {
      assert.deepEqual(end, { code: 1, signal: null }, `start ${i} ended by itself, within seconds`);
      assert.deepEqual(seconds[i].logLines(), [NOT_ANSWERING(pid)], `start ${i}`);
    }
    const { text } = await readAndDismiss(CAPTION);
    assert.equal(text, `已有一个 Tarrowin 在运行（进程 ${pid}），但它几秒内没有回应：可能卡住了，或被暂停了。\n\n`
      + '为了不让两个窗口互相覆盖进度，这次不再打开新窗口。请等它恢复；如果它一直没有反应，结束那个进程后再启动。');
    for (const s of seconds) assert.equal(windowsOf(s), '', 'no window of a second start');
    assert.ok(boxes(CAPTION).length >= 1);

    // Resumed, the first copy goes on as before, and takes the next start's request again.
    process.kill(pid, 'SIGCONT');
    assert.equal(mapState(win), 'IsViewable');
    const later = start('tarrowin', { home });
    assert.deepEqual(await ending(later), { code: 0, signal: null });
    assert.deepEqual(later.logLines(), [SECOND_START]);
    await closeNormally(first, win, spots);
  } finally {
    try { process.kill(pid, 'SIGCONT'); } catch { /* ended */ }
    await first.kill();
    for (const s of seconds) await s.kill();
  }
});

// CPU time the process has used, in clock ticks (utime + stime of /proc/<pid>/stat).
function cpuTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

test('the running copy keeps answering while a client trickles bytes at it, and rests while out of descriptors', async () => {
  const spots = await layout();
  const home = freshHome();
  const first = start('tarrowin', { home });
  const pid = first.child.pid;
  let trickle;
  try {
    await opened(first, spots); // started up: its descriptors as they stay
    const descriptors = () => readdirSync(`/proc/${pid}/fd`).length;
    const settled = descriptors();
    // A client of the same user that never finishes its request, one byte at a time.
    const client = connect(join(home, '.local/share/tarrowin/webview/tarrowin.sock'));
    client.on('error', () => {}); // the running copy hangs up on it
    await once(client, 'connect');
    let sent = 0;
    trickle = setInterval(() => client.write('show'[sent++ % 4]), 300);
    const second = start('tarrowin', { home });
    assert.deepEqual(await ending(second), { code: 0, signal: null });
    assert.deepEqual(second.logLines(), [SECOND_START]);
    clearInterval(trickle);
    client.destroy();
    // The running copy closes its ends of both connections in its own time; a descriptor it closes
    // after the limit below is set would leave room for the next one.
    await until('the connections closed', () => descriptors() <= settled, 10000);

    // No descriptor left for the next connection: the start hears nothing and says so, and the
    // running copy waits for descriptors rather than trying again and again.
    const limits = readFileSync(`/proc/${pid}/limits`, 'utf8');
    const [, soft, hard] = /Max open files\s+(\d+)\s+(\d+)/.exec(limits);
    // A descriptor's number must be below the limit: the lowest free number as the limit.
    const used = new Set(readdirSync(`/proc/${pid}/fd`).map(Number));
    let free = 0;
    while (used.has(free)) free++;
    x('prlimit', '--pid', String(pid), `--nofile=${free}:${hard}`);
    const before = cpuTicks(pid);
    const third = start('tarrowin', { home });
    assert.deepEqual(await ending(third), { code: 1, signal: null });
    assert.deepEqual(third.logLines(), [NOT_ANSWERING(pid)]);
    const spent = cpuTicks(pid) - before;
    assert.ok(spent < 150, `${spent} ticks of CPU in the 5 s wait: the listener spun`);
    x('prlimit', '--pid', String(pid), `--nofile=${soft}:${hard}`);
    const fourth = start('tarrowin', { home });
    assert.deepEqual(await ending(fourth), { code: 0, signal: null });
    assert.deepEqual(fourth.logLines(), [SECOND_START]);
  } finally {
    clearInterval(trickle);
    await first.kill();
  }
});

test('a copy killed outright leaves nothing that blocks the next start', async () => {
  const home = freshHome();
  const first = start('tarrowin', { home });
  await first.window();
  await first.kill();
  assert.equal((await first.exited).signal, 'SIGKILL');
  const next = start('tarrowin', { home });
  try {
    await next.window();
    assert.ok(!next.logText().includes('已有一个 Tarrowin 在运行'), next.logText());
  } finally {
    await next.kill();
  }
});
