// Catalogue corrections in the real Linux window: a point corrected in the card's editor, its
// corrected value on the real clipboard, the corrections exported through the GTK save dialog and
// loaded into a new profile through the file dialog.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, freshHome, until, click, listAnswers, atRest, x, screenPixel, greenish, clipboard } from './xhost.mjs';
import { fileDialog, fieldText, typeInto, accept } from './file_dialog.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

// Copies X of the first card until the clipboard holds `want` (the first copies also show that
// the page has finished starting; corrections loaded from a file reach the list a moment after
// the dialog has closed).
async function copyX(win, spots, want) {
  let got;
  await until(`X ${want} on the clipboard`, async () => (got = await listAnswers(win, spots.x1)) === want)
    .catch((e) => { throw new Error(`${e.message} (it holds "${got}")`); });
}

// Opens the 数据 dialog (within its click's task) and scrolls its card to the catalogue section
// (should it not fit).
async function openDataSection(win, spots) {
  click(win, ...spots.data);
  x('xdotool', 'mousemove', '--window', win, String(spots.dataBox[0]), String(spots.dataBox[1]));
  for (let i = 0; i < 12; i++) x('xdotool', 'click', '5');
  await atRest(win, spots.exportFixes, 'the catalogue section at rest');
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
    // The editor opens with X focused: the typed value replaces it, Return saves. The edit
    // control takes a click while it fades in, the click's task opens the editor, and the page
    // takes the keys after the click.
    x('xdotool', 'mousemove', '--window', win, String(spots.x1[0]), String(spots.x1[1] + 20));
    click(win, ...spots.fix1);
    x('xdotool', 'key', 'ctrl+a');
    x('xdotool', 'type', '--delay', '30', '88');
    x('xdotool', 'key', 'Return');
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/corrected.png`);
    await copyX(win, spots, '88');
    click(win, ...spots.y1);
    await until('Y on the clipboard', () => clipboard() === '1293');
    await until('the corrected card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);

    await openDataSection(win, spots);
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/data-section.png`);
    click(win, ...spots.exportFixes);
    await fileDialog(win, '导出校正');
    // The name field takes keys once it answers Ctrl+C with the name offered.
    await until('the offered name in the field', async () => (await fieldText()) === `tarrowin-目录校正-${today}.json`, 20000);
    await accept('导出校正');
    await until('the exported file', () => existsSync(exported), 5000);
    const doc = JSON.parse(readFileSync(exported, 'utf8'));
    assert.deepEqual([doc.format, doc.version, doc.program], ['tarrowin-catalogue', 1, '1.1.0']);
    assert.deepEqual(doc.maps, { '昆仑虚': { '路线一': { length: 29, entries: { 0: { x: 88, y: 1293, type: '宝箱', desc: '无' } } } } });
    click(win, ...spots.outsideAbout);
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
    // xdotool cannot type the Chinese of the suggested name into GTK's location field reliably:
    // the file is loaded from an ASCII path.
    const shared = join(mkdtempSync(join(tmpdir(), 'tarrowin-shared-')), 'shared-catalogue.json');
    copyFileSync(exported, shared);
    await typeInto(shared);
    await accept('Tarrowin - 选择文件');
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/imported.png`);
    click(win, ...spots.outsideAbout);
    await copyX(win, spots, '88');
    assert.ok(!greenish(screenPixel(win, spots.check1)), 'a new profile: the point is not done');
    click(win, ...spots.close);
    assert.deepEqual(await again.exited, { code: 0, signal: null });
  } finally {
    again.kill();
  }
});
