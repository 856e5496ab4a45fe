// The page's confirm() ("重置进度") answered through the host's own dialog in the real window.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startReady, closeAndCheck, until, click, laterFrame, x, tryX, geometry, wmState, screenPixel, greenish, clipboard } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);


// Our question, found by its title, as X sees it: a dialog owned by the overlay, modal, above.
async function question(overlay) {
  const box = await until('the Tarrowin question', () => tryX('xdotool', 'search', '--onlyvisible', '--name', '^Tarrowin$').split('\n')[0], 10000);
  assert.match(x('xprop', '-id', box, 'WM_TRANSIENT_FOR'), new RegExp(`window id # 0x${Number(overlay).toString(16)}$`));
  assert.match(x('xprop', '-id', box, '_NET_WM_WINDOW_TYPE'), /_NET_WM_WINDOW_TYPE_DIALOG/);
  const state = await until('modal and above', () => { const s = wmState(box); return /_NET_WM_STATE_MODAL/.test(s) && /_NET_WM_STATE_ABOVE/.test(s) ? s : ''; }, 5000);
  assert.ok(state);
  // Nothing else came up: WebKitGTK's own box would be drawn inside the view, untitled for X.
  assert.equal(tryX('xdotool', 'search', '--onlyvisible', '--name', '^JavaScript').length, 0);
  return box;
}

// Adwaita lays a message dialog's buttons out as one row across its foot, in the order they
// were added (取消, then 确定): the left quarter and the right quarter of that row.
function pressButton(box, which) {
  const g = geometry(box);
  const at = which === '取消' ? Math.round(g.width / 4) : Math.round((3 * g.width) / 4);
  x('xdotool', 'mousemove', '--window', box, String(at), String(g.height - 12));
  x('xdotool', 'click', '1');
}

test('重置进度 asks in the host\'s dialog: 取消 keeps the done mark, 确定 clears it', async () => {
  const spots = await layout();
  // Done by copying X and then Y (clicks that may repeat harmlessly, unlike a tick).
  const { run, win, copied } = await startReady(spots.x1);
  try {
    assert.equal(copied, '76');
    click(win, ...spots.y1);
    await until('Y on the clipboard', () => clipboard() === '1293');
    await until('the first card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);

    click(win, ...spots.reset);
    let box = await question(win);
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/confirm.png`);
    pressButton(box, '取消');
    await until('the question closed', () => !tryX('xdotool', 'search', '--onlyvisible', '--name', '^Tarrowin$'), 5000);
    await laterFrame(win, spots.x2); // drawn after the page had the answer
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/after-cancel.png`);
    assert.ok(greenish(screenPixel(win, spots.check1)), '取消: the done mark stays ' + screenPixel(win, spots.check1));

    click(win, ...spots.reset);
    box = await question(win);
    pressButton(box, '确定');
    await until('the done mark cleared', () => !greenish(screenPixel(win, spots.check1)), 5000);
    assert.equal(tryX('xdotool', 'search', '--onlyvisible', '--name', '^Tarrowin$'), '', 'the question closed');

    await closeAndCheck(run);
  } finally {
    run.kill();
  }
});
