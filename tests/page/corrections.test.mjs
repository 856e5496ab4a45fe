// Catalogue corrections: a point corrected in place, catalogue files shared and loaded, and the
// done marks that none of it may move; in headless Chromium with the fake bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser, toggleScale } from './harness.mjs';

after(closeBrowser);

async function ready(opts) {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return o;
}
const card = (page, n) => page.locator(`.chest-item >> nth=${n - 1}`);
const seg = (page, n, axis) => card(page, n).locator(`.coord-seg:has-text("${axis}:")`);
const storage = (page) => page.evaluate(() => ({ ...localStorage }));
const clip = (page) => page.evaluate(() => window.__clipboard);
const segTexts = (page, n) => card(page, n).locator('.coord-seg').evaluateAll((els) => els.map((e) => e.textContent));
// The shown numbers of the cards a selector picks (also of cards off screen, which are not laid out).
const numbers = (page, sel) => page.locator(sel + ' .chest-idx').evaluateAll((els) => els.map((e) => e.textContent));

async function edit(page, n, values) {
  await card(page, n).hover();
  await card(page, n).locator('.fix-edit').click();
  for (const [f, v] of Object.entries(values)) await card(page, n).locator(`.fix-in[data-f="${f}"]`).fill(v);
}
async function openRoute(page, map, route) {
  await page.click(`#mapTabs .route-tab[data-map="${map}"]`);
  if (route) await page.click(`#routeTabs .route-tab[data-route="${route}"]`);
}
async function importCatalogue(page, text, name = 'c.json') {
  if (!(await page.$('#btnImportCatalogue'))) await page.click('.btn-data');
  await page.evaluate(() => { document.getElementById('catalogueMsg').textContent = ''; });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnImportCatalogue')]);
  await chooser.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('catalogueMsg').textContent !== '');
  return page.$eval('#catalogueMsg', (m) => [m.textContent, m.classList.contains('bad')]);
}
const file = (maps, extra = {}) => JSON.stringify({ format: 'tarrowin-catalogue', version: 1, program: '1.1.0', exported: '2026-12-16T08:00:00.000Z', maps, ...extra });
const chest = (x, y, desc = '新发现') => ({ x, y, type: '宝箱', desc });

test('a point corrected in place: Enter saves, Esc cancels, its mark, copies and completion, restore', async () => {
  const { page, close } = await ready();
  // Esc leaves everything as it was.
  await edit(page, 2, { x: '999' });
  await page.keyboard.press('Escape');
  assert.equal(await card(page, 2).locator('.fix-editor').count(), 0);
  assert.deepEqual(await segTexts(page, 2), ['X:131', 'Y:1262']);
  // Enter on the cancel button presses that button, and saves nothing.
  await edit(page, 2, { x: '999' });
  await card(page, 2).locator('.fix-cancel').focus();
  await page.keyboard.press('Enter');
  assert.equal(await card(page, 2).locator('.fix-editor').count(), 0);
  assert.deepEqual(await segTexts(page, 2), ['X:131', 'Y:1262']);

  await edit(page, 2, { x: '140', y: '1270', desc: '  祭台北侧的石缝里 ' });
  await page.keyboard.press('Enter');
  assert.deepEqual(await segTexts(page, 2), ['X:140', 'Y:1270']);
  assert.equal(await card(page, 2).locator('.fix-badge').innerText(), '已校正');
  assert.equal(await card(page, 2).locator('.chest-note').innerText(), '祭台北侧的石缝里');
  assert.equal(await page.locator('.fix-badge').count(), 1);
  assert.deepEqual(JSON.parse((await storage(page)).catalogue_corrections).maps,
    { '昆仑虚': { '路线一': { 1: { x: 140, y: 1270, type: '宝箱', desc: '祭台北侧的石缝里' } } } });
  assert.equal((await storage(page)).chest_collected, undefined, 'progress untouched');

  // The copies take the corrected values, one-click too, and X then Y completes the same key.
  await card(page, 2).locator('.pill-copy').click();
  assert.equal(await clip(page), '140,1270');
  await seg(page, 2, 'X').click();
  assert.equal(await clip(page), '140');
  await seg(page, 2, 'Y').click();
  assert.equal(await clip(page), '1270');
  assert.equal(await card(page, 2).evaluate((c) => c.classList.contains('collected')), true);
  assert.deepEqual(JSON.parse((await storage(page)).chest_collected), { '昆仑虚_路线一_1': true });

  // Kept across a reload; restored on demand, with the done mark where it was.
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  assert.deepEqual(await segTexts(page, 2), ['X:140', 'Y:1270']);
  await card(page, 2).hover();
  await card(page, 2).locator('.fix-edit').click();
  await card(page, 2).locator('.fix-restore').click();
  assert.deepEqual(await segTexts(page, 2), ['X:131', 'Y:1262']);
  assert.equal(await page.locator('.fix-badge').count(), 0);
  assert.deepEqual(JSON.parse((await storage(page)).catalogue_corrections).maps, {});
  assert.equal(await card(page, 2).evaluate((c) => c.classList.contains('collected')), true);
  await close();
});

test('the editor refuses what is not a whole number, in place and with the reason', async () => {
  const { page, close } = await ready();
  const cases = [
    [{ x: 'abc' }, 'X 只能填整数，例如 131', 'x'],
    [{ y: '12.5' }, 'Y 只能填整数，例如 1262', 'y'],
    [{ x: '-40' }, 'X 不能是负数（只有 Z 可以为负）', 'x'],
    [{ y: '' }, '请填写 Y', 'y'],
    [{ x: '1e3' }, 'X 只能填整数，例如 131', 'x'],
    [{ x: '2000000' }, '"x" 超出范围（绝对值不超过 100000）', null],
  ];
  for (const [values, reason, field] of cases) {
    await edit(page, 2, values);
    await card(page, 2).locator('.fix-save').click();
    assert.equal(await card(page, 2).locator('.fix-err').innerText(), reason, JSON.stringify(values));
    assert.deepEqual(await card(page, 2).locator('.fix-in.bad').evaluateAll((els) => els.map((e) => e.dataset.f)), field ? [field] : []);
    await page.keyboard.press('Escape');
  }
  assert.equal((await storage(page)).catalogue_corrections, undefined);
  assert.deepEqual(await segTexts(page, 2), ['X:131', 'Y:1262']);

  // A point with a depth: Z may be negative, and needs X, Y and Z copied to complete.
  await openRoute(page, '南海', '沧海寻珠');
  await edit(page, 1, { z: '-812' });
  await page.keyboard.press('Enter');
  assert.deepEqual(await segTexts(page, 1), ['X:1016', 'Y:1904', 'Z:-812']);
  await card(page, 1).locator('.pill-copy').click();
  assert.equal(await clip(page), '1016,1904,-812');
  await seg(page, 1, 'Z').click();
  assert.equal(await clip(page), '-812');
  await seg(page, 1, 'X').click();
  await seg(page, 1, 'Y').click();
  assert.equal(await card(page, 1).evaluate((c) => c.classList.contains('collected')), true);
  // A point without a depth gets no Z field.
  await openRoute(page, '南海', '其他玩法');
  await card(page, 24).hover();
  await card(page, 24).locator('.fix-edit').click();
  assert.deepEqual(await card(page, 24).locator('.fix-in').evaluateAll((els) => els.map((e) => e.dataset.f)), ['x', 'y', 'desc']);
  await close();
});

test('a correction never moves a "新增" badge, and a reset of progress keeps every correction', async () => {
  const { page, close } = await ready({ storage: { chest_collected: JSON.stringify({ '昆仑虚_路线一_28': true }) } });
  const badges = () => numbers(page, '.chest-item:has(.new-badge)');
  assert.deepEqual(await badges(), ['#28', '#29']);
  // #28 moved onto the coordinates of #27, #1 onto those of the new point #29.
  const p27 = await segTexts(page, 27);
  await edit(page, 28, { x: p27[0].slice(2), y: p27[1].slice(2) });
  await page.keyboard.press('Enter');
  const p29 = await segTexts(page, 29);
  await edit(page, 1, { x: p29[0].slice(2), y: p29[1].slice(2) });
  await page.keyboard.press('Enter');
  assert.deepEqual(await badges(), ['#28', '#29'], 'the badges stay on their points');
  assert.equal(await page.locator('.fix-badge').count(), 2);

  page.on('dialog', (d) => d.accept());
  await page.click('.btn-reset');
  await page.waitForFunction(() => document.querySelectorAll('.chest-item.collected').length === 0);
  assert.equal((await storage(page)).chest_collected, undefined);
  assert.equal(Object.keys(JSON.parse((await storage(page)).catalogue_corrections).maps['昆仑虚']['路线一']).length, 2);
  assert.equal(await page.locator('.fix-badge').count(), 2);
  await close();
});

test('appended points and a new route and map: cards, tabs, counts and done marks; undo takes them back', async () => {
  const { page, close } = await ready({ storage: { chest_collected: JSON.stringify({ '沧州_路线一_20': true, '沧州_路线一_0': true }) } });
  const msg = await importCatalogue(page, file({
    '沧州': {
      '路线一': { length: 22, entries: { 0: chest(300, 700, '桥下'), 20: chest(500, 600), 21: chest(510, 610, '崖上') } },
      '渡口': { length: 2, entries: { 0: chest(400, 800), 1: { x: 420, y: 810, type: '藏品', desc: '无' } } },
    },
    '新海域': { '浅滩': { length: 1, entries: { 0: { x: 5, y: 6, z: -7, type: '沧海寻珠', desc: '无' } } } },
  }, { newPoints: { '沧州': [[510, 610]] } }));
  assert.deepEqual(msg, ['已导入：校正 1 个点，新增 5 个点', false]);
  await page.click('#catalogueMsg'); // a click inside the box keeps it; the shade closes it
  await page.mouse.click(250, 10);
  assert.equal(await page.locator('#mapTabs .route-tab').evaluateAll((ts) => ts.map((t) => t.dataset.map + ' ' + t.dataset.count).join('|')),
    '昆仑虚 0/465|汴京 0/101|沧州 2/54|长生观 0/338|天羲遗城 0/211|北山岛 0/125|南海 0/243|新海域 0/1');
  await openRoute(page, '沧州');
  assert.deepEqual(await page.locator('#routeTabs .route-tab').evaluateAll((ts) => ts.map((t) => t.textContent + ' ' + t.dataset.count)),
    ['沧州路线一 2/22', '沧州路线二 0/20', '沧州松鼠宝箱 0/10', '沧州渡口 0/2']);
  // The mark stored for position 20 before the point existed now finishes it; #1 keeps its mark.
  assert.deepEqual(await numbers(page, '.chest-item.collected'), ['#1', '#21']);
  assert.deepEqual(await segTexts(page, 22), ['X:510', 'Y:610']);
  assert.equal(await card(page, 22).locator('.new-badge').count(), 1, 'the file marked it new');
  assert.equal(await card(page, 22).locator('.fix-badge').count(), 0, 'an appended point is not a correction');
  assert.equal(await card(page, 1).locator('.fix-badge').count(), 1);
  await seg(page, 22, 'X').click();
  await seg(page, 22, 'Y').click();
  assert.equal(await card(page, 22).evaluate((c) => c.classList.contains('collected')), true);
  await page.click('#routeTabs .route-tab[data-route="渡口"]');
  // (the count line ends with the route's own controls, which are no count)
  assert.equal(await page.$eval('.stat-line', (s) => [...s.querySelectorAll('.chip')].map((c) => c.innerText).join(' ').replace(/\s+/g, ' ').trim()), '宝箱 1 藏品 1');
  await openRoute(page, '新海域');
  assert.deepEqual(await segTexts(page, 1), ['X:5', 'Y:6', 'Z:-7']);

  // Undo: the built-in catalogue is back, the new tabs go, and every mark stays stored.
  await page.click('.btn-data');
  await page.click('#btnUndoCatalogue');
  assert.equal(await page.$eval('#catalogueMsg', (m) => m.textContent), '已撤销上次目录导入');
  assert.equal(await page.$eval('#btnUndoCatalogue', (b) => b.disabled), true);
  await page.mouse.click(250, 10);
  assert.equal(await page.locator('#mapTabs .route-tab.active').innerText().then((t) => t.split('\n')[0]), '昆仑虚', 'the removed map was selected');
  assert.equal(await page.locator('#mapTabs .route-tab').count(), 7);
  assert.deepEqual(JSON.parse((await storage(page)).chest_collected), { '沧州_路线一_20': true, '沧州_路线一_0': true, '沧州_路线一_21': true });
  assert.deepEqual(JSON.parse((await storage(page)).catalogue_corrections), { maps: {}, newKeys: [] });
  await openRoute(page, '沧州');
  assert.equal(await page.locator('.chest-item').count(), 20);
  assert.equal(await page.evaluate(() => JSON.stringify(MAPS) === JSON.stringify(BUILTIN_MAPS)), true);
  assert.equal(await page.locator('.fix-badge').count(), 0);
  assert.equal(await page.$eval('#mapTabs .route-tab[data-map="沧州"]', (t) => t.dataset.count), '1/50');
  await close();
});

test('a bad catalogue file is refused with its first problem and changes nothing', async () => {
  const fixed = JSON.stringify({ maps: { '沧州': { '路线一': { 3: chest(1, 2) } } }, newKeys: [] });
  const cases = [
    ['x'.repeat(1024 * 1024 + 1), '文件有 1048577 字节，目录数据文件不会超过 1 MiB'],
    ['{"format":', '没有导入：文件不是 JSON 文本，无法读取'],
    [JSON.stringify({ format: 'tarrowin-progress', version: 1, records: {} }), '没有导入：不是 Tarrowin 目录数据文件（缺少 "format": "tarrowin-catalogue"）'],
    [file({}, { version: 2 }), '没有导入：目录文件的版本 2 比本程序能读的版本 1 新，请先更新 Tarrowin'],
    [file({}, { version: '1' }), '没有导入：目录文件的版本 "1" 无法识别'],
    [file(undefined), '没有导入：目录文件里没有 "maps"'],
    [file({}, { extra: 1 }), '没有导入：目录文件里有未知字段 "extra"'],
    [file({ '沧州': { '路线一': { length: 19, entries: {} } } }), '没有导入：沧州/路线一 在文件里只有 19 个点，比现在的 20 个少：点位只能追加，不能删除'],
    [file({ '沧州': { '路线一': { length: 22, entries: { 21: chest(1, 2) } } } }), '没有导入：沧州/路线一 缺少位置 20（#21）的点：新点只能紧接着路线末尾追加，中间不能空缺'],
    [file({ '沧州': { '新路线': { length: 2, entries: { 1: chest(1, 2) } } } }), '没有导入：沧州/新路线 缺少位置 0（#1）的点：新点只能紧接着路线末尾追加，中间不能空缺'],
    [file({ '沧州': { '路线一': { length: 20, entries: { 25: chest(1, 2) } } } }), '没有导入：沧州/路线一 的位置 25 超出了它的 "length" 20'],
    [file({ '沧州': { '路线一': { length: 20, entries: { '03': chest(1, 2) } } } }), '没有导入：沧州/路线一 的位置 "03" 不是整数'],
    [file({ '沧州': { '路线一': { length: 20, entries: { 4: { x: 1, y: 2, type: '宝箱', desc: '', colour: 'red' } } } } }), '没有导入：沧州/路线一 #5：未知字段 "colour"'],
    [file({ '沧州': { '路线一': { length: 20, entries: { 4: { x: '1', y: 2, type: '宝箱', desc: '' } } } } }), '没有导入：沧州/路线一 #5："x" 必须是整数，现在是 "1"'],
    [file({ '沧州': { '路线一': { length: 20, entries: { 4: { x: 1, y: 2, desc: '' } } } } }), '没有导入：沧州/路线一 #5：缺少字段 "type"'],
    [file({ '沧州': { '路线一': { length: 20, entries: { 4: { ...chest(1, 2), sqX: 3 } } } } }), '没有导入：沧州/路线一 #5："sqX" 和 "sqY" 必须同时出现'],
    [file({ '沧州': { '路线一': { length: '20', entries: {} } } }), '没有导入：沧州/路线一 的 "length" 必须是正整数'],
    [file({ '沧州': { '路线一': { length: 20, entries: {}, note: 'x' } } }), '没有导入：沧州/路线一 有未知字段 "note"'],
    [file({ '沧_州': { '路线一': { length: 1, entries: { 0: chest(1, 2) } } } }), '没有导入：地图名 "沧_州" 含有 _、| 或引号'],
    [file({}, { newPoints: { '沧州': [[9, 9]] } }), '没有导入：地图 "沧州" 的 "新增" 标记 [9, 9] 不对应这张地图上的任何点'],
    [file({}, { newPoints: { '外海': [[1, 2]] } }), '没有导入："新增" 标记所在的地图 "外海" 不存在'],
    // The file is checked whole: a good route before a bad one changes nothing either.
    [file({ '沧州': { '路线二': { length: 21, entries: { 20: chest(7, 8) } }, '路线一': { length: 21, entries: {} } } }), '没有导入：沧州/路线一 缺少位置 20（#21）的点：新点只能紧接着路线末尾追加，中间不能空缺'],
  ];
  const { page, close } = await ready({ storage: { catalogue_corrections: fixed, chest_collected: '{"沧州_路线一_3":true}' } });
  const was = await storage(page);
  const maps = await page.evaluate(() => JSON.stringify(MAPS));
  for (const [text, reason] of cases) {
    assert.deepEqual(await importCatalogue(page, text), [reason, true], text.slice(0, 120));
    assert.deepEqual(await storage(page), was, 'nothing stored: ' + text.slice(0, 120));
    assert.equal(await page.evaluate(() => JSON.stringify(MAPS)), maps, 'nothing shown: ' + text.slice(0, 120));
    assert.equal(await page.$eval('#btnUndoCatalogue', (b) => b.disabled), true);
  }
  await close();
});

test('exported corrections and progress load into an empty profile: the same catalogue, the same marks', async () => {
  const { page, close } = await ready({ bridge: { answers: { save_file: '/tmp/x.json' } } });
  await edit(page, 3, { x: '200', desc: '换了个位置' });
  await page.keyboard.press('Enter');
  await importCatalogue(page, file({ '昆仑虚': { '路线一': { length: 30, entries: { 29: chest(1000, 1400) } } }, '新地图': { '一号线': { length: 1, entries: { 0: chest(1, 1) } } } },
    { newPoints: { '新地图': [[1, 1]] } }));
  await page.mouse.click(250, 10);
  await page.evaluate(() => { toggleCollect('昆仑虚_路线一_29', true); toggleCollect('昆仑虚_路线一_2', true); });
  await page.click('.btn-data');
  await page.click('#btnExportFixes');
  await page.click('#btnExport');
  await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'save_file').length === 2);
  const [fixes, progress] = (await page.evaluate(() => window.__calls.filter((c) => c[0] === 'save_file'))).map((c) => c[1]);
  assert.equal(fixes.title, '导出校正');
  assert.match(fixes.name, /^tarrowin-目录校正-\d{4}-\d{2}-\d{2}\.json$/);
  const doc = JSON.parse(fixes.text);
  assert.deepEqual(Object.keys(doc), ['format', 'version', 'program', 'exported', 'maps', 'newPoints']);
  assert.deepEqual([doc.format, doc.version, doc.program], ['tarrowin-catalogue', 1, '1.1.0']);
  assert.ok(Math.abs(Date.parse(doc.exported) - Date.now()) < 60000);
  assert.deepEqual(doc.maps, {
    '昆仑虚': { '路线一': { length: 30, entries: { 2: { x: 200, y: 1307, type: '好吃你就多吃点+说英雄卡', desc: '换了个位置' }, 29: chest(1000, 1400) } } },
    '新地图': { '一号线': { length: 1, entries: { 0: chest(1, 1) } } },
  });
  assert.deepEqual(doc.newPoints, { '新地图': [[1, 1]] });
  const shown = async (p) => p.evaluate(() => JSON.stringify([MAPS, [...document.querySelectorAll('#mapTabs .route-tab')].map((t) => t.dataset.count)]));
  const before = await shown(page);
  await close();

  const fresh = await ready();
  assert.deepEqual(await importCatalogue(fresh.page, fixes.text), ['已导入：校正 1 个点，新增 2 个点', false]);
  const [chooser] = await Promise.all([fresh.page.waitForEvent('filechooser'), fresh.page.click('#btnImport')]);
  await chooser.setFiles({ name: 'p.json', mimeType: 'application/json', buffer: Buffer.from(progress.text) });
  await fresh.page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '');
  assert.equal(await shown(fresh.page), before);
  await fresh.page.mouse.click(250, 10);
  assert.deepEqual(await numbers(fresh.page, '.chest-item.collected'), ['#3', '#30']);
  assert.equal(await card(fresh.page, 3).locator('.fix-badge').count(), 1);
  await openRoute(fresh.page, '新地图');
  assert.equal(await card(fresh.page, 1).locator('.new-badge').count(), 1);
  // The same file again corrects and adds nothing.
  assert.deepEqual(await importCatalogue(fresh.page, fixes.text), ['已导入：校正 0 个点，新增 0 个点', false]);
  await fresh.close();
});

test('the edit control never lies over a copy button or the box, on every kind of card, at both scales', async () => {
  const { page, close } = await ready();
  // 昆仑虚/路线一: cards of a head alone and cards with a note; 汴京/小孩路线: cards whose
  // coordinates sit on a lead-in line below the head.
  for (const scale of [1, 2]) {
    if (scale === 2) await toggleScale(page);
    for (const [map, route] of [['昆仑虚', '路线一'], ['汴京', '小孩路线']]) {
      await openRoute(page, map, route);
      const overlaps = await page.evaluate(() => [...document.querySelectorAll('.chest-item')].slice(0, 12).flatMap((c) => {
        c.scrollIntoView({ block: 'nearest' });
        const e = c.querySelector('.fix-edit').getBoundingClientRect();
        return [...c.querySelectorAll('button:not(.fix-edit), input')].filter((b) => {
          const r = b.getBoundingClientRect();
          return r.left < e.right && e.left < r.right && r.top < e.bottom && e.top < r.bottom;
        }).map((b) => `${c.dataset.key} ${b.className}`);
      }));
      assert.deepEqual(overlaps, [], `${map}/${route} at scale ${scale}`);
    }
  }
  await close();
});
