// The frameless window is resized by its edges, in the real Linux window: a drag that starts
// within the border resizes the window (the window manager's own sizing), and the press never
// reaches the page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, until, sleep, x, geometry, clipboard, setClipboard } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';

after(closeBrowser);

// Presses at (px, py) of the window, moves by (dx, dy) in steps and lets go.
async function dragFrom(win, px, py, dx, dy) {
  x('xdotool', 'mousemove', '--window', win, String(px), String(py));
  await sleep(100);
  x('xdotool', 'mousedown', '1');
  await sleep(150);
  for (let i = 1; i <= 3; ++i) {
    x('xdotool', 'mousemove_relative', '--', String(Math.round(dx / 3)), String(Math.round(dy / 3)));
    await sleep(100);
  }
  x('xdotool', 'mouseup', '1');
}

test('a drag from the right edge or the bottom-right corner resizes the window, and the page sees no press', async () => {
  const run = start('tarrowin');
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    await sleep(500);
    const before = geometry(win);
    setClipboard('unchanged');

    await dragFrom(win, before.width - 2, 300, 60, 0);
    const near = (a, b) => Math.abs(a - b) <= 3;
    const wider = await until('60 px wider', () => { const g = geometry(win); return near(g.width, before.width + 60) ? g : null; });
    assert.equal(wider.height, before.height);
    assert.deepEqual([wider.x, wider.y], [before.x, before.y]);

    await dragFrom(win, wider.width - 1, wider.height - 1, 30, 45);
    const larger = await until('30 px wider and 45 px higher', () => {
      const g = geometry(win);
      return near(g.width, wider.width + 30) && near(g.height, wider.height + 45) ? g : null;
    });
    assert.deepEqual([larger.x, larger.y], [before.x, before.y]);
    assert.equal(clipboard(), 'unchanged', 'no press reached the page');
  } finally {
    run.kill();
  }
});
