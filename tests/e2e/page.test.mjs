// The shipped page in the real Linux host, driven with real pointer input.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { start, freshHome, until, clipboard, setClipboard, geometry, wmState, click, sleep, x, tryX, closeByWindowManager } from './xhost.mjs';
import { openPage, closeBrowser } from '../page/harness.mjs';

after(closeBrowser);

// Where the page puts its controls at 500 × 600, measured in Chromium with the same page and
// fonts; the controls are large enough for the small layout differences between engines.
async function layout() {
  const { page, close } = await openPage();
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  const centre = async (sel) => {
    const b = await page.locator(sel).first().boundingBox();
    return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)];
  };
  const spots = {
    x1: await centre('.chest-item >> nth=0 >> .coord-seg >> nth=0'),
    y1: await centre('.chest-item >> nth=0 >> .coord-seg >> nth=1'),
    // inside the box, left of the tick drawn at its centre
    check1: (await centre('.chest-item >> nth=0 >> .chest-check')).map((v, i) => v + (i ? 3 : -5)),
    pin: await centre('#btnPin'),
    close: await centre('.btn-close'),
    title: await centre('.app-title'),
  };
  await close();
  return spots;
}

// The colour under a point of the window, from a real screenshot of the screen (a grab of
// the window alone misses parts of what WebKit drew into its ARGB window without a compositor).
function pixel(win, [px, py]) {
  const g = geometry(win);
  const out = execFileSync('import', ['-window', 'root', '-crop', `1x1+${g.x + px}+${g.y + py}`, 'txt:-'], { encoding: 'utf8' });
  const m = /\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)/.exec(out.split('\n')[1]);
  const v = m.slice(1, 4).map(Number);
  return /\(\d+,\d+,\d+\)\s+#[0-9A-F]{12}/i.test(out) ? v.map((c) => Math.round(c / 257)) : v; // 16-bit samples
}
const greenish = ([r, g, b]) => g > 70 && g > r + 15 && g > b + 15; // the ticked box, dimmed with its card

test('copy X then Y with real clicks: clipboard texts, done mark kept across a restart', async () => {
  const spots = await layout();
  const home = freshHome();
  const run = start('tarrowin', { home });
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    await sleep(800);
    // The first list is drawn a moment after the load finished: click until the copy lands.
    setClipboard('');
    assert.equal(await until('X on the clipboard', async () => {
      click(win, ...spots.x1);
      await sleep(400);
      return clipboard();
    }), '76');
    click(win, ...spots.y1);
    assert.equal(await until('Y on the clipboard', () => (clipboard() === '1293' ? '1293' : '')), '1293');
    await until('the first card ticked on screen', () => greenish(pixel(win, spots.check1)), 10000);

    // pin off and on changes the window's above state
    click(win, ...spots.pin);
    await until('not above', () => !wmState(win).includes('_NET_WM_STATE_ABOVE'));
    click(win, ...spots.pin);
    await until('above again', () => wmState(win).includes('_NET_WM_STATE_ABOVE'));

    // dragging the title bar moves the window; pressing a button does not
    const g0 = geometry(win);
    x('xdotool', 'mousemove', '--window', win, String(spots.title[0]), String(spots.title[1]));
    x('xdotool', 'mousedown', '1');
    await sleep(150);
    x('xdotool', 'mousemove_relative', '--', '60', '40');
    await sleep(150);
    x('xdotool', 'mousemove_relative', '--', '40', '20');
    await sleep(150);
    x('xdotool', 'mouseup', '1');
    const g1 = await until('window moved', () => { const g = geometry(win); return g.x !== g0.x ? g : null; });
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
    const win = await again.window();
    await until('page loaded', () => again.logText().includes('页面加载完成'));
    await until('the done mark, after the restart', () => greenish(pixel(win, spots.check1)), 15000);
    tryX('wmctrl', '-c', 'Quillomar');
    assert.equal((await again.exited).code, 0);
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
    closeByWindowManager();
    assert.equal((await run.exited).code, 0);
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
    tryX('wmctrl', '-c', 'Quillomar');
    assert.equal((await run.exited).code, 0);
  } finally {
    run.kill();
  }
});
