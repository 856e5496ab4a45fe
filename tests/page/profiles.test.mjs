// Profiles (存档): one progress record per character, chosen from the bottom bar's menu; made,
// renamed, deleted (and brought back) there; remembered across a restart; carried by the backup
// file with their names. In headless Chromium with the fake bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';

after(closeBrowser);

const FIRST = { '昆仑虚_路线一_0': true, '昆仑虚_路线一_1': true };

async function ready(opts = {}) {
  const o = await openPage({ storage: { chest_collected: JSON.stringify(FIRST) }, ...opts });
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0); // start-up has drawn the chosen profile
  o.page.on('dialog', (d) => { o.errors.push('a browser dialog: ' + d.message()); d.dismiss(); });
  return o;
}
const storage = (page) => page.evaluate(() => ({ ...localStorage }));
const doneCards = (page) => page.$$eval('.chest-item.collected', (cs) => cs.map((c) => c.dataset.key));
const control = (page) => page.$eval('#btnProfile', (b) => b.textContent);
const menuItems = (page) => page.$$eval('#profileMenu button', (bs) => bs.map((b) => (b.getAttribute('aria-checked') === 'true' ? '✓' : '') + b.textContent));
const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
const routeCount = (page) => page.$eval('#routeTabs .route-tab.active', (t) => t.dataset.count);

async function menuAction(page, text) {
  if (!(await page.$('#profileMenu'))) await page.click('#btnProfile');
  await page.click(`#profileMenu button:text-is("${text}")`);
}
async function typeName(page, name) {
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'profileName');
  await page.fill('#profileName', name);
  await page.keyboard.press('Enter');
}

test('a new profile starts empty and keeps its own marks; the first keeps its record where it was; a restart opens the chosen one', async () => {
  const { page, errors, close } = await ready();
  assert.deepEqual(await doneCards(page), Object.keys(FIRST));
  const countBefore = await routeCount(page);
  await menuAction(page, '新建存档');
  await typeName(page, '小号');
  assert.equal(await control(page), '存档：小号');
  assert.equal(await focused(page), 'btnProfile', 'the keyboard goes back to the control');
  assert.deepEqual(await doneCards(page), []);
  assert.notEqual(await routeCount(page), countBefore, 'the tab counts are the new profile\'s');
  await page.locator('#chestList .chest-item').nth(2).locator('.chest-check').click();
  let s = await storage(page);
  assert.deepEqual(JSON.parse(s.chest_collected_profile_1), { '昆仑虚_路线一_2': true });
  assert.deepEqual(JSON.parse(s.chest_collected), FIRST, 'the first profile\'s record is untouched');
  assert.deepEqual(JSON.parse(s.chest_profiles), { list: [{ id: 0, name: '默认' }, { id: 1, name: '小号' }], current: 1, next: 2, deleted: null });

  await page.click('#btnProfile');
  assert.deepEqual(await menuItems(page), ['默认', '✓小号', '新建存档', '重命名存档', '删除存档']);
  await page.click('#profileMenu button:text-is("默认")');
  assert.deepEqual(await doneCards(page), Object.keys(FIRST));
  await menuAction(page, '小号');

  await page.reload();
  await page.waitForFunction(() => document.getElementById('btnProfile').textContent === '存档：小号');
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  assert.deepEqual(await doneCards(page), ['昆仑虚_路线一_2']);
  s = await storage(page);
  assert.equal(s.chest_collected, JSON.stringify(FIRST));
  assert.deepEqual(errors, []);
  await close();
});

test('a name is trimmed, at most 20 characters, unique and shown as text; a bad one is refused in the field; Esc goes back', async () => {
  const { page, errors, close } = await ready();
  const cases = [
    ['   ', '存档名不能为空'],
    ['一二三四五六七八九十一二三四五六七八九十一', '存档名最多 20 个字'],
    [' 默认 ', '已有同名的存档“默认”'],
    ['ＡＢ', null], // made, then 'ab' clashes with it below
    ['ab', '已有同名的存档“ＡＢ”'],
    ['a\u200bb', '存档名里有看不见的字符'],
  ];
  for (const [name, refusal] of cases) {
    await menuAction(page, '新建存档');
    await typeName(page, name);
    if (refusal) {
      await page.waitForFunction(() => document.querySelector('#profileMenu .profile-msg').textContent !== '');
      assert.equal(await page.$eval('#profileMenu .profile-msg', (m) => m.textContent), refusal, name);
      assert.equal(await focused(page), 'profileName', 'the field keeps the keyboard');
      await page.keyboard.press('Escape');
      assert.ok(await page.$('#profileMenu button:text-is("新建存档")'), 'Esc goes back to the menu');
      await page.keyboard.press('Escape');
      assert.equal(await page.$('#profileMenu'), null);
    }
  }
  await menuAction(page, '重命名存档');
  await page.waitForFunction(() => document.activeElement.id === 'profileName' && document.activeElement.value === 'ＡＢ');
  await typeName(page, '  <b>大号</b>  ');
  assert.equal(await control(page), '存档：<b>大号</b>');
  assert.equal(await page.$('#btnProfile b'), null, 'a name is never markup');
  assert.deepEqual(JSON.parse((await storage(page)).chest_profiles).list, [{ id: 0, name: '默认' }, { id: 1, name: '<b>大号</b>' }]);
  assert.deepEqual(errors, []);
  await close();
});

test('the menu from the keyboard: Tab reaches the control, arrows move, Enter chooses, Esc closes', async () => {
  const { page, close } = await ready({ storage: { chest_collected: JSON.stringify(FIRST), chest_profiles: JSON.stringify({ list: [{ id: 0, name: '默认' }, { id: 4, name: '小号' }], current: 0, next: 5 }) } });
  await page.focus('.btn-reset');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), 'btnProfile');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#profileMenu');
  assert.equal(await focused(page), '默认', 'the current profile has the keyboard');
  assert.equal(await page.$eval('#btnProfile', (b) => b.getAttribute('aria-expanded')), 'true');
  await page.keyboard.press('ArrowUp');
  assert.equal(await focused(page), '删除存档', 'the arrows wrap');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(page), '小号');
  await page.keyboard.press('Escape');
  assert.equal(await page.$('#profileMenu'), null);
  assert.equal(await focused(page), 'btnProfile');
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('btnProfile').textContent === '存档：小号');
  assert.equal(await page.$('#profileMenu'), null);
  assert.equal(await focused(page), 'btnProfile');
  assert.deepEqual(await doneCards(page), [], 'profile 4 has no record yet');
  await close();
});

test('a deletion asks first, can be undone for a few seconds, then takes the record; the last profile stays', async () => {
  const { page, errors, close } = await ready({
    clock: true,
    storage: {
      chest_collected: JSON.stringify(FIRST), chest_collected_profile_3: JSON.stringify({ '昆仑虚_路线一_5': true }),
      chest_collected_profile_3_before_import: JSON.stringify({ before: {}, added: ['昆仑虚_路线一_5'] }),
      chest_profiles: JSON.stringify({ list: [{ id: 0, name: '默认' }, { id: 3, name: '小号' }], current: 3, next: 4 }),
    },
  });
  assert.deepEqual(await doneCards(page), ['昆仑虚_路线一_5']);
  await menuAction(page, '删除存档');
  assert.match(await page.$eval('#profileMenu', (m) => m.textContent), /删除存档“小号”？/);
  assert.equal(await focused(page), '取消', 'the safe answer has the keyboard');
  await page.click('#profileMenu button:text-is("删除")');
  assert.equal(await control(page), '存档：默认');
  assert.deepEqual(await doneCards(page), Object.keys(FIRST));
  assert.ok((await storage(page)).chest_collected_profile_3, 'kept while the deletion can be undone');
  await page.click('#btnUndoProfile');
  assert.equal(await control(page), '存档：小号');
  assert.deepEqual(await doneCards(page), ['昆仑虚_路线一_5']);

  await menuAction(page, '删除存档');
  await page.click('#profileMenu button:text-is("删除")');
  await page.clock.runFor(9000);
  const s = await storage(page);
  for (const key of ['chest_collected_profile_3', 'chest_collected_profile_3_before_import']) assert.equal(s[key], undefined, key);
  assert.equal(JSON.parse(s.chest_profiles).deleted, null);
  assert.equal(await page.$('#btnUndoProfile'), null, 'the offer went with it');
  assert.equal(s.chest_collected, JSON.stringify(FIRST));

  await menuAction(page, '删除存档');
  assert.equal(await page.$eval('#profileMenu .profile-msg', (m) => m.textContent), '只剩这一个存档，不能删除');
  assert.deepEqual(errors, []);
  await close();
});

test('a deletion the page closed on is finished at the next start', async () => {
  const { page, close } = await ready({
    storage: {
      chest_collected: JSON.stringify(FIRST), chest_collected_profile_2: JSON.stringify({ '昆仑虚_路线一_9': true }),
      chest_profiles: JSON.stringify({ list: [{ id: 0, name: '默认' }], current: 0, next: 3, deleted: { id: 2, name: '小号', index: 1 } }),
    },
  });
  const s = await storage(page);
  assert.equal(s.chest_collected_profile_2, undefined);
  assert.equal(JSON.parse(s.chest_profiles).deleted, null);
  await close();
});

const backup = (records, extra = {}) => JSON.stringify({ format: 'tarrowin-progress', version: 1, exported: '2026-12-17T08:00:00.000Z', program: '1.2.0', records, ...extra });
async function importFile(page, text) {
  await page.click('.btn-data');
  await page.evaluate(() => { document.getElementById('backupMsg').textContent = ''; });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnImport')]);
  await chooser.setFiles({ name: 'p.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '');
  const said = await page.$eval('#backupMsg', (m) => m.textContent);
  await page.keyboard.press('Escape');
  return said;
}

test('backups: every profile with its name out; in by name (made when missing, only ever added to); a file without names into the current one; one undo takes the import back', async () => {
  const { page, errors, close } = await ready({
    bridge: { answers: { save_file: '/home/p/b.json' } },
    storage: {
      chest_collected: JSON.stringify(FIRST), chest_collected_profile_1: JSON.stringify({ '南海_图鉴_0': true }),
      chest_profiles: JSON.stringify({ list: [{ id: 0, name: '默认' }, { id: 1, name: '小号' }], current: 0, next: 2 }),
    },
  });
  await page.click('.btn-data');
  await page.click('#btnExport');
  await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'save_file'));
  const doc = JSON.parse((await page.evaluate(() => window.__calls.find((c) => c[0] === 'save_file')))[1].text);
  assert.deepEqual(doc.records, { chest_collected: FIRST, chest_collected_portable: null, chest_collected_profile_1: { '南海_图鉴_0': true } });
  assert.deepEqual(doc.profiles, { chest_collected: '默认', chest_collected_portable: '默认', chest_collected_profile_1: '小号' });
  await page.keyboard.press('Escape');

  // Another copy's file: its 小号 under another key, a profile this copy lacks, and the other copy's records left alone.
  const said = await importFile(page, backup({
    chest_collected: { '昆仑虚_路线一_0': true, '昆仑虚_路线一_4': true },
    chest_collected_profile_7: { '南海_图鉴_1': true },
    chest_collected_profile_8: { '南海_图鉴_2': true },
    chest_collected_portable_profile_2: { '南海_图鉴_3': true },
  }, { profiles: { chest_collected: '默认', chest_collected_profile_7: '小号', chest_collected_profile_8: '三号', chest_collected_portable_profile_2: '便携' } }));
  assert.equal(said, '导入 4 条，新增 3 条：默认 1 条，小号 1 条，三号（新建） 1 条');
  let s = await storage(page);
  assert.deepEqual(JSON.parse(s.chest_collected), { ...FIRST, '昆仑虚_路线一_4': true });
  assert.deepEqual(JSON.parse(s.chest_collected_profile_1), { '南海_图鉴_0': true, '南海_图鉴_1': true }, 'added to, nothing removed');
  assert.deepEqual(JSON.parse(s.chest_collected_profile_2), { '南海_图鉴_2': true });
  assert.deepEqual(JSON.parse(s.chest_profiles).list.map((p) => p.name), ['默认', '小号', '三号']);
  assert.equal(await control(page), '存档：默认', 'an import does not switch');

  await page.click('.btn-data');
  await page.click('#btnUndoImport');
  assert.equal(await page.$eval('#backupMsg', (m) => m.textContent), '已撤销上次导入，移除 3 条');
  await page.keyboard.press('Escape');
  s = await storage(page);
  assert.deepEqual(JSON.parse(s.chest_collected), FIRST);
  assert.deepEqual(JSON.parse(s.chest_collected_profile_1), { '南海_图鉴_0': true });
  assert.deepEqual(JSON.parse(s.chest_collected_profile_2), {});

  // A file from before profiles goes into the current profile.
  await menuAction(page, '小号');
  assert.equal(await importFile(page, backup({ chest_collected: { '昆仑虚_路线一_6': true } })), '导入 1 条，新增 1 条');
  s = await storage(page);
  assert.deepEqual(JSON.parse(s.chest_collected_profile_1), { '南海_图鉴_0': true, '昆仑虚_路线一_6': true });
  assert.deepEqual(JSON.parse(s.chest_collected), FIRST);
  assert.deepEqual(await doneCards(page), ['昆仑虚_路线一_6']);

  assert.match(await importFile(page, backup({ chest_collected: {} }, { profiles: { chest_collected: '' } })), /^没有导入：记录 "chest_collected" 的存档名 .* 不能用：存档名不能为空$/);
  assert.deepEqual(errors, []);
  await close();
});

test('a second window on the same storage follows a switch and a new profile', async () => {
  const a = await openPage({ ownContext: true, storage: { chest_collected: JSON.stringify(FIRST) } });
  const b = await openPage({ sameStorageAs: a });
  for (const o of [a, b]) await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  await menuAction(a.page, '新建存档');
  await typeName(a.page, '小号');
  await b.page.waitForFunction(() => document.getElementById('btnProfile').textContent === '存档：小号');
  assert.deepEqual(await doneCards(b.page), []);
  // A tick in the second window goes into the profile both now show.
  await b.page.locator('#chestList .chest-item').nth(3).locator('.chest-check').click();
  assert.deepEqual(JSON.parse((await storage(a.page)).chest_collected_profile_1), { '昆仑虚_路线一_3': true });
  await a.page.waitForFunction(() => document.querySelector('.chest-item[data-key="昆仑虚_路线一_3"]').classList.contains('collected'));
  await menuAction(b.page, '默认');
  await a.page.waitForFunction(() => document.getElementById('btnProfile').textContent === '存档：默认');
  assert.deepEqual(await doneCards(a.page), Object.keys(FIRST));
  assert.deepEqual([...a.errors, ...b.errors], []);
  await b.close();
  await a.close();
});

test('下一个 goes on from the point finished last in the profile shown', async () => {
  const { page, close } = await ready({ storage: {} });
  const tick = (n) => page.locator(`.chest-item[data-key="昆仑虚_路线一_${n - 1}"] .chest-check`).click();
  const next = () => page.evaluate(() => routeState.next + 1);
  await tick(5);
  await tick(2);
  assert.equal(await next(), 3, 'after #2, finished last');
  await menuAction(page, '新建存档');
  await typeName(page, '小号');
  assert.equal(await next(), 1, 'nothing finished in the new profile');
  await tick(7);
  assert.equal(await next(), 8);
  await menuAction(page, '默认');
  assert.equal(await next(), 3, "默认's own point finished last, not the furthest of its marks");
  await menuAction(page, '小号');
  assert.equal(await next(), 8);
  await close();
});
