// The window starts where the player left it, in the real Linux window: dragged by its title
// bar, closed with its close button, started again; and a hand-broken settings file or a place
// off every monitor is passed over with a log line.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { start, freshHome, until, click, drag, listAnswers, x, geometry } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

const settingsOf = (home) => join(home, '.config/tarrowin/settings.ini');
const read = (file) => (existsSync(file) ? readFileSync(file, 'utf8') : '');
const placeOf = (g) => [g.x, g.y];

// The page's close button works once the page has started; a copy of X shows it has.
async function pageStarted(win, spots) {
  assert.equal(await listAnswers(win, spots.x1), '76', 'the page started');
}

async function closeWithButton(run, win, spots) {
  await pageStarted(win, spots);
  click(win, ...spots.close);
  assert.deepEqual(await run.exited, { code: 0, signal: null });
}

test('dragged, closed and started again: the same place; a broken file or a lost monitor: the usual place', async () => {
  const spots = await layout();
  const home = freshHome();
  const settings = settingsOf(home);

  const first = start('tarrowin', { home });
  let usual;
  try {
    const win = await first.window();
    await until('page loaded', () => first.logText().includes('页面加载完成'));
    usual = geometry(win);
    // Dragged by the title bar: the place is stored once the drag has ended, before any close.
    const moved = await drag(win, spots.title, [[-200, -90], [-130, -40]], () => geometry(win).x !== usual.x,
      () => { const g = geometry(win); return usual.x - g.x >= 328 ? g : null; });
    assert.ok(Math.abs(moved.x - usual.x + 330) <= 2 && Math.abs(moved.y - usual.y + 130) <= 2, JSON.stringify([usual, moved]));
    await until('the place stored after the drag', () => read(settings) === `[window]\nx = ${moved.x}\ny = ${moved.y}\n`, 5000);

    // Moved again (by the window manager this time) and closed with the page's button at once,
    // before a move is stored by itself: the close stores it.
    await pageStarted(win, spots);
    x('xdotool', 'windowmove', win, '140', '90');
    await until('window at 140, 90', () => placeOf(geometry(win)).join() === '140,90');
    click(win, ...spots.close);
    assert.deepEqual(await first.exited, { code: 0, signal: null });
    assert.equal(read(settings), '[window]\nx = 140\ny = 90\n');
  } finally {
    first.kill();
  }

  const second = start('tarrowin', { home });
  try {
    const win = await second.window();
    assert.deepEqual(placeOf(geometry(win)), [140, 90], 'where it was left');
    await until('page loaded', () => second.logText().includes('页面加载完成'));
    assert.deepEqual(placeOf(geometry(win)), [140, 90]);
    await closeWithButton(second, win, spots);
    assert.ok(!second.logText().includes('窗口位置'), second.logText());
  } finally {
    second.kill();
  }

  // Broken by hand, and left on a monitor that is gone: the usual place, a log line, and the
  // player's other lines kept when the place is stored again. The file is read once at start,
  // for the window's place and the hotkeys alike, so a line it cannot read is named once.
  const cases = [
    ['# mine\n[window]\nx = 14O\ny = 90\n', '窗口位置未恢复：设置文件中 [window] x = 14O 不是屏幕坐标（已忽略）', 0],
    ['# mine\n[window]\nx = 3000\ny = 90\n', '窗口位置未恢复：(3000, 90) 不在任何已连接的显示器上', 0],
    ['# mine\n[window]\n\0\0\0garbage\nx = 140\n', '窗口位置未恢复：设置文件中 [window] y 没有值（已忽略）', 1],
  ];
  for (const [text, line, unreadable] of cases) {
    writeFileSync(settings, text);
    const run = start('tarrowin', { home });
    try {
      const win = await run.window();
      assert.deepEqual(placeOf(geometry(win)), placeOf(usual), text);
      await until('page loaded', () => run.logText().includes('页面加载完成'));
      assert.ok(run.logLines().includes(line), run.logText());
      assert.equal(run.logLines().filter((l) => /^设置文件 .* 第 3 行无法识别/.test(l)).length, unreadable, run.logText());
      await closeWithButton(run, win, spots);
      assert.ok(read(settings).startsWith('# mine\n[window]\n'), read(settings));
      assert.match(read(settings), new RegExp(`x = ${usual.x}\n(.*\n)*y = ${usual.y}\n`));
    } finally {
      run.kill();
    }
  }
});
