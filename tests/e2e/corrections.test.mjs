// Catalogue corrections in the real Linux window: a point corrected in the card's editor, its
// corrected value on the real clipboard, the corrections exported through the GTK save dialog and
// loaded into a new profile through the file dialog.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, freshHome, until, click, sleep, x, tryX, wmState, screenPixel, greenish, clipboard, setClipboard } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

async function fileDialog(overlay, title) {
  const box = await until(title, () => tryX('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`).split('\n')[0], 10000);
  assert.match(x('xprop', '-id', box, 'WM_TRANSIENT_FOR'), new RegExp(`window id # 0x${Number(overlay).toString(16)}$`));
  await until(`${title} modal`, () => /_NET_WM_STATE_MODAL/.test(wmState(box)), 5000);
  await until(`${title} focused`, () => tryX('xdotool', 'getwindowfocus') === box, 5000);
  await sleep(300); // GTK fills the folder view after mapping; keys typed earlier can be lost
  return box;
}
const shown = (title) => tryX('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`);

// Return accepts, unless GTK's completion popup took it (see backup.test.mjs): then again.
async function accept(title) {
  for (let tries = 0; tries < 3; tries++) {
    if (!shown(title)) return;
    x('xdotool', 'key', 'Return');
    try {
      await until(`${title} closed`, () => !shown(title), 4000);
      return;
    } catch { /* the key went to the popup */ }
  }
  await until(`${title} closed`, () => !shown(title), 10000);
}

// Copies X of the first card until the clipboard holds `want` (the first copies also show that
// the page has finished starting).
async function copyX(win, spots, want) {
  setClipboard('');
  await until(`X ${want} on the clipboard`, async () => {
    click(win, ...spots.x1);
    await sleep(400);
    return clipboard() === want;
  });
}

// Opens the 数据 dialog and scrolls its card to the catalogue section (should it not fit).
async function openDataSection(win, spots) {
  click(win, ...spots.data);
  await sleep(500);
  x('xdotool', 'mousemove', '--window', win, String(spots.dataBox[0]), String(spots.dataBox[1]));
  for (let i = 0; i < 12; i++) x('xdotool', 'click', '5');
  await sleep(500);
}

test('correct a point, copy it, export through the GTK dialog, load it into a new profile', async () => {
  const spots = await layout();
  const home = freshHome();
  const now = new Date();
  const today = [now.getFullYear(), now.getMonth() + 1, now.getDate()].map((n) => String(n).padStart(2, '0')).join('-');
  const exported = join(home, `tarrowin-目录校正-${today}.json`);

  const run = start('tarrowin', { home });
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    await copyX(win, spots, '76');
    // The editor opens with X focused: the typed value replaces it, Return saves.
    x('xdotool', 'mousemove', '--window', win, String(spots.x1[0]), String(spots.x1[1] + 20));
    await sleep(300);
    click(win, ...spots.fix1);
    await sleep(500);
    x('xdotool', 'key', 'ctrl+a');
    x('xdotool', 'type', '--delay', '30', '88');
    x('xdotool', 'key', 'Return');
    await sleep(500);
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/corrected.png`);
    await copyX(win, spots, '88');
    click(win, ...spots.y1);
    await until('Y on the clipboard', () => clipboard() === '1293');
    await until('the corrected card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);

    await openDataSection(win, spots);
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/data-section.png`);
    click(win, ...spots.exportFixes);
    await fileDialog(win, '导出校正');
    x('xdotool', 'key', 'Return');
    await until('导出校正 closed', () => !shown('导出校正'), 10000);
    await until('the exported file', () => existsSync(exported), 5000);
    const doc = JSON.parse(readFileSync(exported, 'utf8'));
    assert.deepEqual([doc.format, doc.version, doc.program], ['tarrowin-catalogue', 1, '1.1.0']);
    assert.deepEqual(doc.maps, { '昆仑虚': { '路线一': { length: 29, entries: { 0: { x: 88, y: 1293, type: '宝箱', desc: '无' } } } } });
    click(win, ...spots.outsideAbout);
    await sleep(300);
    click(win, ...spots.close);
    assert.deepEqual(await run.exited, { code: 0, signal: null });
  } finally {
    run.kill();
  }

  // A new profile: the built-in value until the file is loaded, the corrected one after.
  const again = start('tarrowin', { home: freshHome() });
  try {
    const win = await again.window();
    await until('page loaded', () => again.logText().includes('页面加载完成'));
    await copyX(win, spots, '76');
    await openDataSection(win, spots);
    click(win, ...spots.importCatalogue);
    await fileDialog(win, 'Tarrowin - 选择文件');
    x('xdotool', 'key', 'ctrl+l');
    await sleep(300);
    // xdotool cannot type the Chinese of the suggested name into GTK's location field reliably:
    // the file is loaded from an ASCII path.
    const shared = join(mkdtempSync(join(tmpdir(), 'tarrowin-shared-')), 'shared-catalogue.json');
    copyFileSync(exported, shared);
    x('xdotool', 'type', '--delay', '20', shared);
    await sleep(300);
    await accept('Tarrowin - 选择文件');
    await sleep(800);
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/imported.png`);
    click(win, ...spots.outsideAbout);
    await sleep(300);
    await copyX(win, spots, '88');
    assert.ok(!greenish(screenPixel(win, spots.check1)), 'a new profile: the point is not done');
    click(win, ...spots.close);
    assert.deepEqual(await again.exited, { code: 0, signal: null });
  } finally {
    again.kill();
  }
});
