// Profiles (存档) in the real Linux host, with real clicks and keys: a profile made from the
// keyboard starts empty, and the choice outlives a restart, with each profile's marks its own.
// What the window shows is read off the screen: the route map's dot of #1, bright while #1 is
// open and dimmed once it is finished.
import { test, after } from 'node:test';
import { start, startReady, closeAndCheck, freshHome, until, screenPixel, click, x, greenish, loaded } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { routeMapLayout, near } from './layout.mjs';

after(closeBrowser);

const GOLD = '#f0c15b'; // #1's type colour on the map
const bright = (win, spots) => near(screenPixel(win, spots.first.at), GOLD, 40);
const dimmed = (win, spots) => { const p = screenPixel(win, spots.first.at); return !near(p, GOLD, 60) && p[0] < 160; };
// Opens the 存档 menu with a click. The keys sent next need no wait: the page takes input events
// in the order the X server delivered them, and the menu is built within the click's own task.
function openMenu(win, spots) {
  click(win, ...spots.profile);
}

test('a profile made from the keyboard starts empty, and the chosen profile comes back after a restart', async () => {
  const spots = await routeMapLayout();
  const home = freshHome();
  const { run, win } = await startReady(spots.x1, { home });
  try {
    click(win, ...spots.check1); // #1 finished in 默认
    await until('#1 ticked', () => greenish(screenPixel(win, spots.tick1)), 10000);
    click(win, ...spots.view);
    await until('#1 dimmed in 默认', () => dimmed(win, spots), 10000);
    // 新建存档 from the keyboard: the menu opens on 默认, ↓ reaches 新建存档, the field takes the name.
    openMenu(win, spots);
    x('xdotool', 'key', 'Down', 'Return');
    x('xdotool', 'type', '--delay', '30', 'alt2');
    x('xdotool', 'key', 'Return');
    await until('#1 open in the new profile', () => bright(win, spots), 10000);
    await closeAndCheck(run);
  } finally {
    run.kill();
  }

  const again = start('tarrowin', { home });
  try {
    const win = await loaded(again);
    await until('the new profile after the restart: #1 open', () => bright(win, spots), 15000);
    // Back to 默认 (above the current one in the menu): its mark is still there.
    openMenu(win, spots);
    x('xdotool', 'key', 'Up', 'Return');
    await until('#1 dimmed again in 默认', () => dimmed(win, spots), 10000);
    await closeAndCheck(again);
  } finally {
    again.kill();
  }
});
