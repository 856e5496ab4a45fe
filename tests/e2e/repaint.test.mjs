// A card stays painted in the real window when the focus leaves it (WebKitGTK 2.50 left it
// blank: a ticked box, then a click anywhere outside the box).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, until, click, sleep, screenPixel, greenish, closeByWindowManager } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

test('a ticked card stays painted once the focus leaves it', async () => {
  const spots = await layout();
  const run = start('tarrowin');
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    await sleep(800);
    click(win, ...spots.check1);
    await until('the first card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);
    click(win, ...spots.blank1); // the focus leaves the box for the page
    await sleep(800);
    assert.ok(greenish(screenPixel(win, spots.check1)), 'the ticked box still shows: ' + screenPixel(win, spots.check1));
    closeByWindowManager();
    assert.deepEqual(await run.exited, { code: 0, signal: null });
  } finally {
    run.kill();
  }
});
