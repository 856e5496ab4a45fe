// One copy per web profile in the real Linux window: a second start shows the running window
// (also when hidden, also when the profile's path is spelt another way) and ends with one log
// line; the portable and the normal edition take turns on their shared profile, so neither
// loses a mark or a correction of the other. (A stopped, flooded or killed first copy:
// single_instance_held.test.mjs.)
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { symlinkSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, freshHome, until, click, listAnswers, closeAndCheck, x, mapState, screenPixel, greenish, clipboard, readAndDismiss } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';
import { SECOND_START, SHOWN, OTHER_EDITION, CAPTION, windowsOf, ending, opened, closeNormally } from './single_instance.mjs';

after(closeBrowser);

// Copies X, then Y, of the first card: the clipboard must show `xWant` (the page's copy) first.
async function finishFirstPoint(win, spots, xWant = '76') {
  await copiedX(win, spots, xWant);
  click(win, ...spots.y1);
  await until('Y on the clipboard', () => clipboard() === '1293');
  await until('the first card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);
}

// The first card's X, corrected in its editor to `value`. The edit control takes a click while
// it is still fading in, the editor has the focus once the click's task has opened it, and the
// page takes the keys after the click: nothing here waits. The correction is made within the
// task of Return, before any input sent later.
function correctX(win, spots, value) {
  x('xdotool', 'mousemove', '--window', win, String(spots.x1[0]), String(spots.x1[1] + 20));
  click(win, ...spots.fix1);
  x('xdotool', 'key', 'ctrl+a');
  x('xdotool', 'type', '--delay', '30', value);
  x('xdotool', 'key', 'Return');
}

// X of the first card as the page copies it now (clicked until the list answers).
async function copiedX(win, spots, want) {
  assert.equal(await listAnswers(win, spots.x1), want, `X ${want} on the clipboard`);
}

test('a second start shows the hidden first window and ends, however the profile path is spelt; the marks stay', async () => {
  const spots = await layout();
  const home = freshHome();
  const first = start('tarrowin', { home });
  try {
    const win = await opened(first);
    await finishFirstPoint(win, spots);
    x('xdotool', 'key', '--clearmodifiers', 'ctrl+alt+h');
    await until('hidden', () => mapState(win) === 'IsUnMapped');

    // The same executable, the same profile, reached through a symbolic link and with a
    // trailing slash: the same copy.
    const link = join(mkdtempSync(join(tmpdir(), 'tarrowin-link-')), 'data');
    symlinkSync(join(home, '.local/share'), link);
    const second = start('tarrowin', { home, beside: first, env: { XDG_DATA_HOME: link + '/' } });
    assert.deepEqual(await ending(second), { code: 0, signal: null }, 'the second start ends by itself');
    await until('shown again', () => mapState(win) === 'IsViewable', 5000);
    // In the shared log, one line of the second start: the run it would head never happens.
    const lines = first.logLines();
    assert.deepEqual(lines.filter((l) => l.includes('程序启动')).length, 1, first.logText());
    assert.deepEqual(lines.filter((l) => l === SECOND_START).length, 1, first.logText());
    assert.ok(!lines.includes('程序正常退出'), first.logText());
    assert.ok(lines.includes(SHOWN), first.logText());
    await until('the first card still done on screen', () => greenish(screenPixel(win, spots.check1)), 5000);

    await closeAndCheck(first);
  } finally {
    await first.kill();
  }

  // The mark was stored, and the next start (after a normal close) is a first start again.
  const again = start('tarrowin', { home });
  try {
    const win = await opened(again);
    await until('the first card done after the restart', () => greenish(screenPixel(win, spots.check1)), 10000);
  } finally {
    await again.kill();
  }
});

test('the normal and the portable edition take turns on their profile: neither loses a mark or a correction', async () => {
  const spots = await layout();
  const home = freshHome();
  const portable = (h) => start('tarrowin', { home: h, name: 'tarrowin便携版' });

  // The normal edition corrects the first point's X and marks the point.
  const normal = start('tarrowin', { home });
  let win;
  try {
    win = await opened(normal);
    await copiedX(win, spots, '76');
    correctX(win, spots, '88');
    await finishFirstPoint(win, spots, '88');

    // The portable edition, started meanwhile, opens no window of its own: it shows the
    // running one and says why.
    x('xdotool', 'key', '--clearmodifiers', 'ctrl+alt+h');
    await until('hidden', () => mapState(win) === 'IsUnMapped');
    const refused = portable(home);
    assert.deepEqual(await ending(refused), { code: 0, signal: null });
    assert.deepEqual(refused.logLines(), [OTHER_EDITION('普通版')]);
    assert.equal(windowsOf(refused), '');
    await until('the normal window shown again', () => mapState(win) === 'IsViewable', 5000);
    const { text } = await readAndDismiss(CAPTION);
    assert.equal(text, '普通版 Tarrowin 已在运行，它的窗口已调到前面。\n\n普通版和便携版在 Linux 上共用同一个网页存储，'
      + '不能同时运行：两边各自保存时会互相覆盖标记和校正。\n\n要用便携版，请先关掉正在运行的普通版，再启动便携版。');
    await closeNormally(normal, win, spots);
  } finally {
    await normal.kill();
  }

  // Now the portable edition runs: the normal one's correction is there, its marks are its own;
  // it corrects the same X once more and marks the point for itself.
  const p = portable(home);
  try {
    win = await opened(p);
    // The card as drawn once the list answers (a copy of X alone leaves it open).
    await copiedX(win, spots, '88');
    assert.ok(!greenish(screenPixel(win, spots.check1)), 'the portable edition keeps marks of its own');
    correctX(win, spots, '99');
    await finishFirstPoint(win, spots, '99');
    await closeNormally(p, win, spots);
  } finally {
    await p.kill();
  }

  // Back in the normal edition: its own mark, and the portable edition's correction.
  const back = start('tarrowin', { home });
  try {
    win = await opened(back);
    await until('the normal mark kept', () => greenish(screenPixel(win, spots.check1)), 10000);
    // A done card shows its coordinates folded away: unticked, it copies them again.
    click(win, ...spots.check1);
    await until('the first card open again', () => !greenish(screenPixel(win, spots.check1)), 10000);
    await copiedX(win, spots, '99');
    await closeNormally(back, win, spots);
  } finally {
    await back.kill();
  }
});
