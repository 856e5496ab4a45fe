// A card stays painted in the real window when the focus leaves it (WebKitGTK 2.50 left it
// blank: a ticked box, then a click anywhere outside the box).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startReady, closeAndCheck, until, click, laterFrame, screenPixel, greenish } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

test('a ticked card stays painted once the focus leaves it', async () => {
  const spots = await layout();
  const { run, win } = await startReady(spots.x1);
  try {
    click(win, ...spots.check1);
    await until('the first card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);
    click(win, ...spots.blank1); // the focus leaves the box for the page
    await laterFrame(win, spots.x2); // drawn after the page took the click
    assert.ok(greenish(screenPixel(win, spots.check1)), 'the ticked box still shows: ' + screenPixel(win, spots.check1));
    await closeAndCheck(run);
  } finally {
    run.kill();
  }
});
