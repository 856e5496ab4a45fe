// Progress backup in the real Linux window: exported through the real GTK save dialog, the web
// profile deleted, imported through the file dialog, and the done mark back on screen.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, freshHome, until, click, listAnswers, x, screenPixel, greenish, clipboard } from './xhost.mjs';
import { fileDialog, fieldText, typeInto, accept } from './file_dialog.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

// The first point done by copying X, then Y: the copies also show the page has finished starting.
async function finishFirstPoint(win, spots) {
  assert.equal(await listAnswers(win, spots.x1), '76');
  click(win, ...spots.y1);
  await until('Y on the clipboard', () => clipboard() === '1293');
  await until('the first card done on screen', () => greenish(screenPixel(win, spots.check1)), 10000);
}

test('export through the GTK dialog, delete the profile, import: the marks are back', async () => {
  const spots = await layout();
  const home = freshHome();
  const elsewhere = mkdtempSync(join(tmpdir(), 'tarrowin-backup-'));
  const now = new Date();
  const today = [now.getFullYear(), now.getMonth() + 1, now.getDate()].map((n) => String(n).padStart(2, '0')).join('-');
  const byDefault = join(home, `tarrowin-进度-${today}.json`);
  const typed = join(elsewhere, 'my-backup.json');

  const run = start('tarrowin', { home });
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    await finishFirstPoint(win, spots);
    // The 数据 dialog opens within its click's task, and the page takes the next click after it.
    click(win, ...spots.data);

    // Accepted as offered: the suggested name, in the home folder (no documents folder here).
    click(win, ...spots.exportProgress);
    await fileDialog(win, '导出进度', { above: true });
    if (process.env.TARROWIN_SHOTS) x('import', '-window', 'root', `${process.env.TARROWIN_SHOTS}/export-dialog.png`);
    // The name field takes keys once it answers Ctrl+C with the name offered.
    await until('the offered name in the field', async () => (await fieldText()) === `tarrowin-进度-${today}.json`, 20000);
    await accept('导出进度');
    await until('the default file', () => existsSync(byDefault), 5000);

    // A path typed into the name field.
    click(win, ...spots.exportProgress);
    await fileDialog(win, '导出进度', { above: true });
    await typeInto(typed);
    await accept('导出进度');
    await until('the typed file', () => existsSync(typed), 5000);

    for (const file of [byDefault, typed]) {
      const doc = JSON.parse(readFileSync(file, 'utf8'));
      assert.equal(doc.format, 'tarrowin-progress');
      assert.equal(doc.version, 1);
      assert.equal(doc.program, '1.1.0');
      assert.deepEqual(doc.records, { chest_collected: { '昆仑虚_路线一_0': true }, chest_collected_portable: null }, file);
    }
    click(win, ...spots.outsideAbout);
    click(win, ...spots.close);
    assert.deepEqual(await run.exited, { code: 0, signal: null });
  } finally {
    run.kill();
  }

  rmSync(join(home, '.local/share/tarrowin/webview'), { recursive: true, force: true });
  const again = start('tarrowin', { home });
  try {
    const win = await again.window();
    await until('page loaded', () => again.logText().includes('页面加载完成'));
    // A copy of X alone shows the page has started (the card as drawn), and finishes nothing.
    assert.equal(await listAnswers(win, spots.x1), '76');
    assert.ok(!greenish(screenPixel(win, spots.check1)), 'the profile is gone: nothing done');
    click(win, ...spots.data);
    click(win, ...spots.importProgress);
    await fileDialog(win, 'Tarrowin - 选择文件', { above: true });
    x('xdotool', 'key', 'ctrl+l');
    await typeInto(typed);
    await accept('Tarrowin - 选择文件');
    click(win, ...spots.outsideAbout);
    await until('the done mark, imported', () => greenish(screenPixel(win, spots.check1)), 10000);
    click(win, ...spots.close);
    assert.deepEqual(await again.exited, { code: 0, signal: null });
  } finally {
    again.kill();
  }
});
