// Done marks that nothing may lose: the last import's undo against marks earned since, a save
// that storage refuses, an unreadable record, and what an import may store; headless Chromium.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';

after(closeBrowser);

const ready = async (opts) => {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return o;
};
const card = (page, n) => page.locator('#chestList .chest-item').nth(n - 1);
const seg = (page, n, axis) => card(page, n).locator(`.coord-seg:text-matches("^${axis}:")`).last();
const isDone = (page, n) => card(page, n).evaluate((c) => c.classList.contains('collected'));
const box = (page, n) => card(page, n).locator('.chest-check');
const record = (page, key = 'chest_collected') => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), key);
const backup = (records, extra = {}) => JSON.stringify({ format: 'tarrowin-progress', version: 1, exported: '2026-12-15T08:00:00.000Z', program: '1.1.0', records, ...extra });

// The 数据 dialog's backup section: import a file, undo, read the report line.
async function openBackup(page) {
  if (!(await page.locator('#backupMsg').count())) await page.click('.btn-data');
}
async function importFile(page, text) {
  await openBackup(page);
  await page.evaluate(() => { document.getElementById('backupMsg').textContent = ''; });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnImport')]);
  await chooser.setFiles({ name: 'p.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '', null, { timeout: 5000 });
  return page.$eval('#backupMsg', (m) => [m.textContent, m.classList.contains('bad')]);
}
async function undo(page) {
  await openBackup(page);
  if (await page.$eval('#btnUndoImport', (b) => b.disabled)) return '(no undo)';
  await page.click('#btnUndoImport');
  return page.$eval('#backupMsg', (m) => m.textContent);
}
const closeDialog = (page) => page.keyboard.press('Escape');

test('undo takes back only what the import added and nobody earned since', async () => {
  // #6 and #7 of 昆仑虚/路线一 come from the file; then the player does this to #6 (#7 stays untouched).
  const cases = [
    ['reset, then X and Y copied again', async (page) => {
      page.once('dialog', (d) => d.accept());
      await page.click('.btn-reset');
      await page.waitForFunction(() => !document.querySelector('.chest-item.collected'));
      await seg(page, 6, 'X').click();
      await seg(page, 6, 'Y').click();
    }, { '昆仑虚_路线一_5': true }, '(no undo)'],
    ['untick, then tick again', async (page) => {
      await box(page, 6).click();
      await box(page, 6).click();
    }, { '昆仑虚_路线一_5': true }, '已撤销上次导入，移除 1 条'],
    ['untick, then X and Y copied', async (page) => {
      await box(page, 6).click();
      await seg(page, 6, 'Y').click();
      await seg(page, 6, 'X').click();
    }, { '昆仑虚_路线一_5': true }, '已撤销上次导入，移除 1 条'],
  ];
  for (const [name, earn, left, said] of cases) {
    const { page, close } = await ready();
    assert.deepEqual(await importFile(page, backup({ chest_collected: { '昆仑虚_路线一_5': true, '昆仑虚_路线一_6': true } })),
      ['导入 2 条，新增 2 条', false], name);
    await closeDialog(page);
    await earn(page);
    assert.equal(await isDone(page, 6), true, name);
    assert.equal(await undo(page), said, name);
    assert.deepEqual(await record(page), left, name);
    await closeDialog(page);
    assert.equal(await isDone(page, 6), true, name + ': #6 was earned after the import');
    assert.equal(await isDone(page, 7), false, name + ': #7 came only from the file');
    await close();
  }
});

test('an import that adds nothing keeps the undo of the import before it', async () => {
  const { page, close } = await ready({ storage: { chest_collected: '{"昆仑虚_路线一_0":true}' } });
  await importFile(page, backup({ chest_collected: { '昆仑虚_路线一_5': true } }));
  const undoCopy = await page.evaluate(() => localStorage.getItem('chest_collected_before_import'));
  assert.deepEqual(await importFile(page, backup({ chest_collected: { '昆仑虚_路线一_5': true, '昆仑虚_路线一_0': true } })),
    ['导入 2 条，新增 0 条', false]);
  assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected_before_import')), undoCopy);
  assert.equal(await page.$eval('#btnUndoImport', (b) => b.disabled), false);
  assert.equal(await undo(page), '已撤销上次导入，移除 1 条');
  assert.deepEqual(await record(page), { '昆仑虚_路线一_0': true });
  await close();
});

test('a save that storage refuses shows nothing as done and says so', async () => {
  const { page, close } = await ready({ storage: { chest_collected: '{"昆仑虚_路线一_0":true}' } });
  // From here on local storage refuses every write, as a full or unavailable store does.
  await page.evaluate(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (window.__storeFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return setItem.call(this, k, v);
    };
    window.__storeFull = true;
  });
  const notice = () => page.$eval('#hostNotice', (n) => (n.hidden ? '' : n.textContent));
  const cases = [
    ['tick', 2, () => box(page, 2).click(), false, '完成标记没有保存：本机存储拒绝写入（空间已满或不可用），这一项仍算未完成'],
    ['copy of X and Y', 3, async () => { await seg(page, 3, 'X').click(); await seg(page, 3, 'Y').click(); }, false,
      '完成标记没有保存：本机存储拒绝写入（空间已满或不可用），这一项仍算未完成'],
    ['untick', 1, () => box(page, 1).click(), true, '取消标记没有保存：本机存储拒绝写入（空间已满或不可用），这一项仍算已完成'],
  ];
  for (const [name, n, act, stays, text] of cases) {
    await page.evaluate(() => closeNotice());
    await act();
    assert.equal(await notice(), text, name);
    assert.equal(await isDone(page, n), stays, name + ': the card shows what is stored');
    assert.equal(await box(page, n).isChecked(), stays, name + ': so does its box');
    assert.deepEqual(await record(page), { '昆仑虚_路线一_0': true }, name);
  }
  // Once storage takes writes again, the same tick is saved.
  await page.evaluate(() => { window.__storeFull = false; });
  await box(page, 2).click();
  assert.equal(await isDone(page, 2), true);
  assert.deepEqual(await record(page), { '昆仑虚_路线一_0': true, '昆仑虚_路线一_1': true });
  await close();
});

test('an unreadable record is kept aside once before it is replaced, and goes into an export', async () => {
  const bad = '{"昆仑虚_路线一_0":true,"昆仑虚_路线一_1":tru';
  // Never saved over: the export carries the text as it lies.
  const first = await ready({ bridge: { answers: { save_file: '/tmp/p.json' } }, storage: { chest_collected: bad } });
  const exported = async (page) => {
    await openBackup(page);
    await page.evaluate(() => { window.__calls = []; });
    await page.click('#btnExport');
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'save_file'));
    return JSON.parse((await page.evaluate(() => window.__calls.find((c) => c[0] === 'save_file')))[1].text);
  };
  let doc = await exported(first.page);
  assert.equal(doc.records.chest_collected, null);
  assert.deepEqual(doc.unreadable, { chest_collected: bad });
  await first.close();

  const { page, close } = await ready({ bridge: { answers: { save_file: '/tmp/p.json' } }, storage: { chest_collected: bad } });
  assert.equal(await page.locator('.chest-item.collected').count(), 0, 'reads as empty');
  await box(page, 3).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected_unreadable')), bad);
  assert.deepEqual(await record(page), { '昆仑虚_路线一_2': true });
  // A second unreadable text later does not replace the one kept.
  await page.evaluate(() => localStorage.setItem('chest_collected', '[broken'));
  await box(page, 4).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected_unreadable')), bad);
  assert.deepEqual(await record(page), { '昆仑虚_路线一_3': true });
  doc = await exported(page);
  assert.deepEqual(doc.records.chest_collected, { '昆仑虚_路线一_3': true });
  assert.deepEqual(doc.unreadable, { chest_collected_unreadable: bad });
  await close();
});

test('an import stores only keys that can name a point, and counts only those', async () => {
  // [key, stored]: a known map and route and a whole position in plain decimal; past the end up to
  // 200 positions (昆仑虚/路线一 has 29 points, 南海/图鉴 64).
  const keys = [
    ['昆仑虚_路线一_5', true], ['昆仑虚_路线一_28', true], ['昆仑虚_路线一_29', true], ['南海_图鉴_263', true],
    ['南海_图鉴_264', false], ['昆仑虚_路线一_100000', false],
    ['昆仑虚_路线一_05', false], ['昆仑虚_路线一_1.5', false], ['昆仑虚_路线一_-1', false], ['昆仑虚_路线一_', false],
    ['昆仑虚_路线一_1e3', false], ['昆仑虚_路线九_0', false], ['昆仑虚_0', false], ['x', false], ['', false],
    ['__proto__', false], ['昆仑虚_路线一_99999999999999999999', false],
  ];
  const { page, close } = await ready();
  const file = JSON.parse(backup({ chest_collected: {} }));
  for (const [key] of keys) Object.defineProperty(file.records.chest_collected, key, { value: true, enumerable: true });
  const [text, bad] = await importFile(page, JSON.stringify(file));
  assert.equal(bad, false);
  assert.equal(text, '导入 4 条，新增 4 条（其中 2 条不在目录中，已保留）；13 条没有导入：' +
    '"南海_图鉴_264"离路线末尾超过 200 个位置等 2 条，"昆仑虚_路线一_05"位置不是整数等 6 条，"昆仑虚_路线九_0"不是目录里的地图和路线等 5 条');
  assert.deepEqual(Object.keys(await record(page)).sort(), keys.filter((k) => k[1]).map((k) => k[0]).sort());
  assert.deepEqual(await page.$$eval('.chest-item.collected', (cs) => cs.map((c) => c.dataset.key)), ['昆仑虚_路线一_5', '昆仑虚_路线一_28']);
  // A file of refused keys alone stores nothing and names the reason.
  assert.deepEqual(await importFile(page, backup({ chest_collected: { '旧地图_路线_3': true } })),
    ['导入 0 条，新增 0 条；1 条没有导入："旧地图_路线_3"不是目录里的地图和路线', false]);
  await close();
});

test('a bad value is told by its type and an excerpt, however deep or long', async () => {
  const deep = '['.repeat(100000) + ']'.repeat(100000);
  const cases = [
    [`{"format":"tarrowin-progress","version":1,"records":{"chest_collected":{"昆仑虚_路线一_5":${deep}}}}`,
      '没有导入：记录 "chest_collected" 中 "昆仑虚_路线一_5" 的值是 列表 [[[[…]]]]，只能是 true'],
    [`{"format":"tarrowin-progress","version":${deep},"records":{}}`, '没有导入：进度文件的版本 列表 [[[[…]]]] 无法识别'],
    [backup({ chest_collected: { a: 'x'.repeat(100000) } }), `没有导入：记录 "chest_collected" 中 "a" 的值是 文本 "${'x'.repeat(24)}…"，只能是 true`],
    [backup({ chest_collected: { ['k'.repeat(5000)]: { one: 1, two: [1, 2, 3, 4], three: 'y'.repeat(50), four: 4 } } }),
      `没有导入：记录 "chest_collected" 中 "${'k'.repeat(40)}…" 的值是 对象 {"one":1,"two":[1,2,3,…],"thre…，只能是 true`],
  ];
  const { page, errors, close } = await ready();
  for (const [file, said] of cases) {
    assert.deepEqual(await importFile(page, file), [said, true], said.slice(0, 60));
  }
  assert.deepEqual(errors, []);
  assert.equal(await record(page), null, 'nothing stored');
  await close();
});
