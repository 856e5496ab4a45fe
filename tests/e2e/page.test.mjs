// The shipped page in the real Linux host, driven with real pointer input.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, startReady, closeAndCheck, freshHome, until, clipboard, setClipboard, geometry, wmState, screenPixel, greenish, click, drag, loaded } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);


test('copy X then Y with real clicks: clipboard texts, done mark kept across a restart', async () => {
  const spots = await layout();
  const home = freshHome();
  const { run, win, copied } = await startReady(spots.x1, { home });
  try {
    assert.equal(copied, '76');
    click(win, ...spots.y1);
    assert.equal(await until('Y on the clipboard', () => (clipboard() === '1293' ? '1293' : '')), '1293');
    await until('the first card ticked on screen', () => greenish(screenPixel(win, spots.check1)), 10000);

    // pin off and on changes the window's above state
    click(win, ...spots.pin);
    await until('not above', () => !wmState(win).includes('_NET_WM_STATE_ABOVE'));
    click(win, ...spots.pin);
    await until('above again', () => wmState(win).includes('_NET_WM_STATE_ABOVE'));

    // dragging the title bar moves the window; pressing a button does not
    const g0 = geometry(win);
    const g1 = await drag(win, spots.title, [[60, 40], [40, 20]], () => geometry(win).x !== g0.x,
      () => { const g = geometry(win); return g.x - g0.x >= 98 ? g : null; });
    assert.ok(Math.abs(g1.x - g0.x - 100) <= 2 && Math.abs(g1.y - g0.y - 60) <= 2, JSON.stringify([g0, g1]));

    // the page's close button ends the program normally
    click(win, ...spots.close);
    assert.deepEqual(await run.exited, { code: 0, signal: null });
    assert.equal(run.logLines().at(-1), '程序正常退出');
  } finally {
    run.kill();
  }

  const again = start('tarrowin', { home });
  try {
    const win = await loaded(again);
    await until('the done mark, after the restart', () => greenish(screenPixel(win, spots.check1)), 15000);
    await closeAndCheck(again);
  } finally {
    again.kill();
  }
});

test('the list keeps its view across redraws in WebKitGTK, at page zoom 1 and 2', async () => {
  setClipboard('');
  const run = start('tarrowin_list_view_check');
  try {
    await run.window();
    const text = await until('check report', () => (clipboard().startsWith('CHECK:') ? clipboard() : ''), 60000);
    const report = JSON.parse(text.slice(6));
    assert.deepEqual(report.map((r) => r.zoom), [1, 2]);
    for (const r of report) {
      assert.ok(r.card > 20, `zoom ${r.zoom}: scrolled deep, card ${r.card} at the top`);
      for (const s of r.steps) assert.deepEqual([s.scrollTop, s.moved], [r.scrollTop, 0], `zoom ${r.zoom}, ${s.checked ? 'tick' : 'untick'}`);
    }
    await closeAndCheck(run);
  } finally {
    run.kill();
  }
});

test('resize_window 898.6666 × 46 at scale 1 gives 899 × 46', async () => {
  setClipboard('');
  const run = start('tarrowin_probe');
  try {
    const win = await run.window();
    await until('probe report', () => clipboard().startsWith('PROBE:'));
    click(win, 250, 120);
    const r = await until('resize answer', () => (clipboard().startsWith('RESIZED:') ? clipboard() : ''));
    assert.equal(r, 'RESIZED:{"ok":true,"v":null}');
    const g = await until('899 × 46', () => { const g = geometry(win); return g.height === 46 ? g : null; });
    assert.equal(g.width, 899);
    await closeAndCheck(run);
  } finally {
    run.kill();
  }
});
