// The route map in the real Linux host, driven with real pointer and key input: the map drawn in
// place of the cards, finished points dimmed, a click on a dot bringing back its card with the
// keyboard on its first copy button, and the map remembered across a restart.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, startReady, closeAndCheck, freshHome, until, clipboard, setClipboard, screenPixel, screenArea, sameArea, greenish, click, x, loaded } from './xhost.mjs';
import { openPage, closeBrowser } from '../page/harness.mjs';
import { routeMapLayout, near } from './layout.mjs';

after(closeBrowser);


test('the route map in the real window: drawn, dimmed, a click back to the card, remembered', async () => {
  const spots = await routeMapLayout();
  const home = freshHome();
  const { run, win } = await startReady(spots.x1, { home });
  try {
    // The view button as the list shows it at its top, to find it there again after scrolling.
    const viewAtTop = screenArea(win, spots.view, 6);
    click(win, ...spots.check1); // #1 finished by its box
    await until('#1 ticked', () => greenish(screenPixel(win, spots.tick1)), 10000);
    click(win, ...spots.view);
    // the dots in their type's colour; the finished one dimmed
    const [a, b] = spots.others;
    await until('a dot in its colour', () => near(screenPixel(win, a.at), '#f0c15b', 40), 10000);
    const dim = screenPixel(win, spots.first.at);
    assert.ok(!near(dim, '#f0c15b', 60) && dim[0] < 160, `finished #1 dimmed: ${dim}`);
    // a click on a dot: the list with that card, the keyboard on its X (Enter copies it). The
    // click's own task moves the focus, and the page takes the key after the click.
    setClipboard('');
    click(win, ...b.at);
    x('xdotool', 'key', 'Return');
    const want = String(await (async () => {
      const { page, close } = await openPage();
      const v = await page.evaluate((i) => MAPS['昆仑虚']['路线一'][i].x, b.i);
      await close();
      return v;
    })());
    assert.equal(await until('the card\'s X on the clipboard', () => clipboard()), want);
    // the map again, to be remembered: the count line is at the top of the list
    x('xdotool', 'mousemove', '--window', win, String(spots.check1[0]), String(spots.check1[1]));
    x('xdotool', 'click', '--repeat', '40', '--delay', '20', '4');
    // WebKit scrolls for the wheel after the event's task, over several frames.
    await until('the list back at its top', () => sameArea(screenArea(win, spots.view, 6), viewAtTop), 10000);
    click(win, ...spots.view);
    await until('the map again', () => near(screenPixel(win, a.at), '#f0c15b', 40), 10000);
    await closeAndCheck(run);
  } finally {
    run.kill();
  }
  const again = start('tarrowin', { home });
  try {
    const win = await loaded(again);
    await until('the map after the restart', () => near(screenPixel(win, spots.others[0].at), '#f0c15b', 40), 15000);
    await closeAndCheck(again);
  } finally {
    again.kill();
  }
});
