// A second start of the same copy in the real Linux window: it shows the running window (also
// when hidden) and ends, so the first window's marks stay as they are; a portable copy runs
// beside it, and a copy killed outright never blocks the next start.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, freshHome, until, click, sleep, x, mapState, screenPixel, greenish, clipboard, setClipboard, closeByWindowManager } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

const SECOND_START = '已有一个 Tarrowin 在运行（同一份进度）：已把它的窗口调到前面，本次启动退出';
const SHOWN = '再次启动：已显示窗口并调到前面';

async function finishFirstPoint(win, spots) {
  setClipboard('');
  await until('X on the clipboard', async () => {
    click(win, ...spots.x1);
    await sleep(400);
    return clipboard() === '76';
  });
  click(win, ...spots.y1);
  await until('Y on the clipboard', () => clipboard() === '1293');
  await until('the first card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);
}

test('a second start shows the hidden first window and ends; the marks stay', async () => {
  const spots = await layout();
  const home = freshHome();
  const first = start('tarrowin', { home });
  const others = [];
  try {
    const win = await first.window();
    await until('page loaded', () => first.logText().includes('页面加载完成'));
    await finishFirstPoint(win, spots);
    x('xdotool', 'key', '--clearmodifiers', 'ctrl+alt+h');
    await until('hidden', () => mapState(win) === 'IsUnMapped');

    // Another folder, the same profile: the same copy.
    const second = start('tarrowin', { home });
    others.push(second);
    const end = await Promise.race([second.exited, sleep(20000).then(() => null)]);
    assert.deepEqual(end, { code: 0, signal: null }, 'the second start ends by itself');
    assert.ok(second.logLines().includes(SECOND_START), second.logText());
    assert.ok(!second.logLines().includes('页面加载开始'), 'it never loaded a page');
    await until('shown again', () => mapState(win) === 'IsViewable', 5000);
    assert.ok(first.logLines().includes(SHOWN), first.logText());
    await until('the first card still done on screen', () => greenish(screenPixel(win, spots.check1)), 5000);

    // The portable edition keeps its own record: it is a copy of its own and opens its window.
    const portable = start('tarrowin', { home, name: 'tarrowin便携版' });
    others.push(portable);
    await portable.window();
    assert.ok(!portable.logText().includes('已有一个 Tarrowin 在运行'));
    assert.equal(mapState(win), 'IsViewable');
    portable.kill();
    await portable.exited;

    closeByWindowManager();
    assert.deepEqual(await first.exited, { code: 0, signal: null });
  } finally {
    first.kill();
    for (const o of others) o.kill();
  }

  // The mark was stored, and the next start (after a normal close) is a first start again.
  const again = start('tarrowin', { home });
  try {
    const win = await again.window();
    await until('page loaded', () => again.logText().includes('页面加载完成'));
    await until('the first card done after the restart', () => greenish(screenPixel(win, spots.check1)), 10000);
  } finally {
    again.kill();
  }
});

test('a copy killed outright leaves nothing that blocks the next start', async () => {
  const home = freshHome();
  const first = start('tarrowin', { home });
  await first.window();
  first.kill();
  assert.equal((await first.exited).signal, 'SIGKILL');
  const next = start('tarrowin', { home });
  try {
    await next.window();
    assert.ok(!next.logText().includes('已有一个 Tarrowin 在运行'), next.logText());
  } finally {
    next.kill();
  }
});
