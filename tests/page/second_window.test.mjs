// Two windows on one storage, as two copies of the program share one web profile: what one
// changes, the other shows at once, and nothing either writes builds on a stale copy; two pages
// of one browser context in headless Chromium, each with the fake bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';

after(closeBrowser);

async function twoWindows(opts = {}) {
  const a = await openPage({ ownContext: true, ...opts });
  const b = await openPage({ sameStorageAs: a, ...opts });
  for (const o of [a, b]) await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return { a: a.page, b: b.page, errors: [a.errors, b.errors], close: async () => { await b.close(); await a.close(); } };
}
const card = (page, n) => page.locator('#chestList .chest-item').nth(n - 1);
const seg = (page, n, axis) => card(page, n).locator(`.coord-seg:text-matches("^${axis}:")`).last();
const doneCards = (page) => page.$$eval('.chest-item.collected', (cs) => cs.map((c) => c.querySelector('.chest-idx').textContent));
const counts = (page) => page.evaluate(() => [document.querySelector('#mapTabs .route-tab.active').dataset.count,
  document.querySelector('#routeTabs .route-tab.active').dataset.count]);
const disabled = (page, id) => page.$eval('#' + id, (b) => b.disabled);
// Waits until fn(page) gives want (a storage event reaches the other page a moment later).
async function shows(page, fn, want, what) {
  const until = Date.now() + 5000;
  let got;
  while (Date.now() < until) {
    got = await fn(page);
    if (JSON.stringify(got) === JSON.stringify(want)) return;
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  }
  assert.deepEqual(got, want, what);
}
async function chooseFile(page, button, text) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click(button)]);
  await chooser.setFiles({ name: 'f.json', mimeType: 'application/json', buffer: Buffer.from(text) });
}
const progressFile = (keys) => JSON.stringify({ format: 'tarrowin-progress', version: 1, exported: '2026-12-15T08:00:00.000Z', program: '1.1.0',
  records: { chest_collected: Object.fromEntries(keys.map((k) => [k, true])) } });
const catalogueFile = (maps) => JSON.stringify({ format: 'tarrowin-catalogue', version: 1, program: '1.1.0', exported: '2026-12-16T08:00:00.000Z', maps });

test("another window's ticks, unticks, reset and imports show here: marks, counts, undo buttons", async () => {
  const { a, b, errors, close } = await twoWindows();
  await card(b, 3).locator('.chest-check').click();
  await shows(a, doneCards, ['#3'], 'a tick there');
  assert.deepEqual(await counts(a), ['1/465', '1/29']);

  // An untick there drops this window's copied axes of the point, as an untick here does.
  await seg(a, 4, 'X').click();
  await card(b, 4).locator('.chest-check').click();
  await shows(a, doneCards, ['#3', '#4'], 'a second tick');
  await card(b, 4).locator('.chest-check').click();
  await shows(a, doneCards, ['#3'], 'an untick there');
  await seg(a, 4, 'Y').click();
  assert.deepEqual(await doneCards(a), ['#3'], 'Y alone does not finish #4: its X was copied before the untick');
  await seg(a, 4, 'X').click();
  await shows(a, doneCards, ['#3', '#4'], 'X and Y copied anew');

  // The undo buttons in this window's About dialog follow the other window's imports and undos.
  await a.click('.btn-data');
  await b.click('.btn-data');
  assert.equal(await disabled(a, 'btnUndoImport'), true);
  await chooseFile(b, '#btnImport', progressFile(['昆仑虚_路线一_9', '昆仑虚_路线一_10']));
  await shows(a, () => disabled(a, 'btnUndoImport'), false, 'an import there can be undone here');
  await shows(a, doneCards, ['#3', '#4', '#10', '#11']);
  assert.deepEqual(await counts(a), ['4/465', '4/29']);
  await b.click('#btnUndoImport');
  await shows(a, () => disabled(a, 'btnUndoImport'), true, 'undone there');
  assert.equal(await disabled(a, 'btnUndoCatalogue'), true);
  await chooseFile(b, '#btnImportCatalogue', catalogueFile({ '昆仑虚': { '路线一': { length: 30, entries: { 29: { x: 1, y: 2, type: '宝箱', desc: '' } } } } }));
  await shows(a, () => disabled(a, 'btnUndoCatalogue'), false, 'a catalogue import there can be undone here');
  await shows(a, counts, ['2/466', '2/30'], 'the appended point counts');
  await b.click('#btnUndoCatalogue');
  await shows(a, () => disabled(a, 'btnUndoCatalogue'), true, 'undone there');
  await a.keyboard.press('Escape');
  await b.keyboard.press('Escape');

  // A reset there empties this window's list and its copied axes.
  await seg(a, 6, 'X').click();
  b.once('dialog', (d) => d.accept());
  await b.click('.btn-reset');
  await shows(a, doneCards, [], 'a reset there');
  assert.deepEqual(await counts(a), ['0/465', '0/29']);
  await seg(a, 6, 'Y').click();
  assert.deepEqual(await doneCards(a), [], 'the X copied before the reset does not count');
  assert.deepEqual(errors, [[], []]);
  await close();
});

test("another window's correction shows here, and an editor open here saves only what was typed in it", async () => {
  const { a, b, errors, close } = await twoWindows();
  // This window opens ✎ on #5 and types a note; the other corrects X of the same point and saves.
  await card(a, 5).hover();
  await card(a, 5).locator('.fix-edit').click();
  await card(a, 5).locator('.fix-in[data-f="desc"]').fill('这边写的备注');
  const x = await card(a, 5).locator('.fix-in[data-f="x"]').inputValue();
  await card(b, 5).hover();
  await card(b, 5).locator('.fix-edit').click();
  await card(b, 5).locator('.fix-in[data-f="x"]').fill('999');
  await b.keyboard.press('Enter');
  await shows(a, (p) => card(p, 5).locator('.fix-badge').count(), 1, 'the correction is shown here');
  assert.equal(await seg(a, 5, 'X').textContent(), 'X:999');
  // The editor stayed open with the typed note, and its X, not typed in, follows the stored one.
  assert.equal(await card(a, 5).locator('.fix-in[data-f="desc"]').inputValue(), '这边写的备注');
  assert.equal(await card(a, 5).locator('.fix-in[data-f="x"]').inputValue(), '999', `not the ${x} the editor opened with`);
  await card(a, 5).locator('.fix-in[data-f="desc"]').press('Enter');
  const stored = await a.evaluate(() => JSON.parse(localStorage.getItem('catalogue_corrections')).maps['昆仑虚']['路线一'][4]);
  assert.deepEqual([stored.x, stored.desc], [999, '这边写的备注'], 'the other window\'s X kept, this window\'s note added');
  await shows(b, (p) => card(p, 5).locator('.chest-note').textContent(), '这边写的备注', 'and the other window shows the note');
  assert.deepEqual(errors, [[], []]);
  await close();
});
