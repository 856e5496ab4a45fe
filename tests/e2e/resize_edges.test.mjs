// The frameless window is resized by its edges, in the real Linux window: a drag that starts
// within the border resizes the window (the window manager's own sizing), and the press never
// reaches the page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startReady, geometry, clipboard, setClipboard, drag } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

// Moves by (dx, dy) in three steps.
const thirds = (dx, dy) => Array(3).fill([Math.round(dx / 3), Math.round(dy / 3)]);

test('a drag from the right edge or the bottom-right corner resizes the window, and the page sees no press', async () => {
  const spots = await layout();
  const { run, win } = await startReady(spots.x1); // started up, its size as it stays
  try {
    const before = geometry(win);
    setClipboard('unchanged');

    const near = (a, b) => Math.abs(a - b) <= 3;
    const wider = await drag(win, [before.width - 2, 300], thirds(60, 0), () => geometry(win).width !== before.width,
      () => { const g = geometry(win); return near(g.width, before.width + 60) ? g : null; });
    assert.equal(wider.height, before.height);
    assert.deepEqual([wider.x, wider.y], [before.x, before.y]);

    const larger = await drag(win, [wider.width - 1, wider.height - 1], thirds(30, 45), () => geometry(win).width !== wider.width,
      () => {
        const g = geometry(win);
        return near(g.width, wider.width + 30) && near(g.height, wider.height + 45) ? g : null;
      });
    assert.deepEqual([larger.x, larger.y], [before.x, before.y]);
    assert.equal(clipboard(), 'unchanged', 'no press reached the page');
  } finally {
    run.kill();
  }
});
