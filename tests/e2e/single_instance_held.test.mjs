// One copy per web profile in the real Linux window, with a first copy that cannot answer: a
// stopped first copy never lets a second web view open and never keeps a start waiting; a client
// that trickles bytes or a copy out of descriptors never freezes or spins the listener; a copy
// killed outright never blocks the next start. (A file of its own: with the other single-instance
// tests these pass two minutes, node's limit for a file.)
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { connect } from 'node:net';
import { once } from 'node:events';
import { join } from 'node:path';
import { start, freshHome, until, x, mapState, boxes, readAndDismiss } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';
import { SECOND_START, NOT_ANSWERING, CAPTION, windowsOf, ending, opened, closeNormally } from './single_instance.mjs';

after(closeBrowser);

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
