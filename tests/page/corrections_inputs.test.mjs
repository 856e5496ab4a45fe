// What a hostile or unlucky input must not do to corrections and catalogue files: storage that
// refuses, names of the script's built-in objects, values too long to quote, routes without end,
// look-alike names, copies of a point's old values, and a second window on the same storage; in
// headless Chromium with the fake bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser, ORIGIN } from './harness.mjs';

after(closeBrowser);

async function ready(opts) {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return o;
}
const card = (page, n) => page.locator(`.chest-item >> nth=${n - 1}`);
const seg = (page, n, axis) => card(page, n).locator(`.coord-seg:has-text("${axis}:")`);
const segTexts = (page, n) => card(page, n).locator('.coord-seg').evaluateAll((els) => els.map((e) => e.textContent));
const isDone = (page, n) => card(page, n).evaluate((c) => c.classList.contains('collected'));
const storage = (page) => page.evaluate(() => ({ ...localStorage }));
const tabs = (page, row) => page.locator(`#${row} .route-tab`).evaluateAll((ts) => ts.map((t) => t.dataset.map ?? t.dataset.route));
const chips = (page) => page.$eval('.stat-line', (s) => [...s.querySelectorAll('.chip')].map((c) => c.innerText.replace(/\s+/g, ' ').trim()));

async function edit(page, n, values) {
  await card(page, n).hover();
  await card(page, n).locator('.fix-edit').click();
  for (const [f, v] of Object.entries(values)) await card(page, n).locator(`.fix-in[data-f="${f}"]`).fill(v);
}
async function openRoute(page, map, route) {
  await page.click(`#mapTabs .route-tab[data-map="${map}"]`);
  if (route) await page.click(`#routeTabs .route-tab[data-route="${route}"]`);
}
// Loads a catalogue file through the 数据 dialog (left open) → [message, whether it is bad].
async function importCatalogue(page, text) {
  if (!(await page.$('#btnImportCatalogue'))) await page.click('.btn-data');
  await page.evaluate(() => { document.getElementById('catalogueMsg').textContent = ''; });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnImportCatalogue')]);
  await chooser.setFiles({ name: 'c.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('catalogueMsg').textContent !== '');
  return page.$eval('#catalogueMsg', (m) => [m.textContent, m.classList.contains('bad')]);
}
const closeDialog = (page) => page.mouse.click(250, 10);
const file = (maps, extra = {}) => JSON.stringify({ format: 'tarrowin-catalogue', version: 1, program: '1.1.0', exported: '2026-12-16T08:00:00.000Z', maps, ...extra });
const chest = (x, y, desc = '新发现') => ({ x, y, type: '宝箱', desc });
// n points appended to a route of `from` built-in points, or a new route (from 0).
const appended = (from, n) => ({ length: from + n, entries: Object.fromEntries(Array.from({ length: n }, (_, k) => [from + k, chest(k, k)])) });
const refuseWrites = (page) => page.evaluate(() => {
  window.__setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
});
const allowWrites = (page) => page.evaluate(() => { Storage.prototype.setItem = window.__setItem; });

test('storage that refuses a correction or its undoing: nothing is thrown, the card keeps its values, the editor says so', async () => {
  const { page, errors, close } = await ready();
  await refuseWrites(page);
  await edit(page, 2, { x: '999' });
  await page.keyboard.press('Enter');
  assert.equal(await card(page, 2).locator('.fix-err').innerText(), '校正没有保存：本机存储拒绝写入（空间已满或不可用），这个点仍是原来的数值');
  assert.deepEqual(await segTexts(page, 2), ['X:131', 'Y:1262']);
  assert.equal(await card(page, 2).locator('.fix-badge').count(), 0);
  await page.keyboard.press('Escape');

  await allowWrites(page);
  await edit(page, 2, { x: '140' });
  await page.keyboard.press('Enter');
  assert.deepEqual(await segTexts(page, 2), ['X:140', 'Y:1262']);
  const stored = (await storage(page)).catalogue_corrections;
  await refuseWrites(page);
  await card(page, 2).hover();
  await card(page, 2).locator('.fix-edit').click();
  await card(page, 2).locator('.fix-restore').click();
  assert.equal(await card(page, 2).locator('.fix-err').innerText(), '恢复原值没有保存：本机存储拒绝写入（空间已满或不可用），这个点仍是校正后的数值');
  assert.deepEqual(await segTexts(page, 2), ['X:140', 'Y:1262']);
  assert.equal(await card(page, 2).locator('.fix-badge').count(), 1);
  assert.equal((await storage(page)).catalogue_corrections, stored);
  assert.deepEqual(errors, []);
  await close();
});

test('maps, routes and types named like the script\'s built-ins are ordinary names, and nothing is written onto a built-in', async () => {
  const { page, errors, close } = await ready();
  // Every own property of the built-ins a table keyed by names could reach, with its value.
  const builtins = () => page.evaluate(() => {
    const seen = [Object, Object.prototype, Function.prototype, Object.prototype.toString, Object.prototype.valueOf, Object.prototype.hasOwnProperty, Array.prototype];
    return JSON.stringify(seen.map((o) => Object.getOwnPropertyNames(o).map((k) => {
      const d = Object.getOwnPropertyDescriptor(o, k);
      return k + ':' + typeof d.value + (typeof d.value === 'object' && d.value ? Object.keys(d.value).length : '');
    })));
  });
  const clean = await builtins();
  // Refused, after a good first map named like a built-in.
  const [refused, bad] = await importCatalogue(page, file({
    'valueOf': { '路线一': appended(0, 1) },
    '沧州': { 'toString': appended(0, 1), '路线一': { length: 20, entries: { 3: { ...chest(1, 2), x: 'a' } } } },
  }));
  assert.equal(bad, true, refused);
  assert.equal(await builtins(), clean, 'a refused file wrote onto a built-in');

  assert.deepEqual(await importCatalogue(page, file({
    'constructor': { '路线一': { length: 1, entries: { 0: { x: 1, y: 2, type: 'toString', desc: '' } } } },
    'toString': { 'hasOwnProperty': appended(0, 1) },
    '沧州': { 'constructor': { length: 2, entries: { 0: { x: 5, y: 6, type: 'constructor', desc: '' }, 1: { x: 7, y: 8, type: 'hasOwnProperty+说英雄卡', desc: '' } } } },
  }, { newPoints: { 'constructor': [[1, 2]] } })), ['已导入：校正 0 个点，新增 4 个点', false]);
  assert.equal(await builtins(), clean, 'an import wrote onto a built-in');
  await closeDialog(page);
  const shown = async () => {
    assert.deepEqual(await tabs(page, 'mapTabs'), ['昆仑虚', '汴京', '沧州', '长生观', '天羲遗城', '北山岛', '南海', 'constructor', 'toString']);
    assert.equal(await page.$eval('#mapTabs .route-tab[data-map="constructor"]', (t) => t.dataset.count), '0/1');
    await openRoute(page, 'constructor');
    assert.deepEqual(await tabs(page, 'routeTabs'), ['路线一']);
    assert.deepEqual(await segTexts(page, 1), ['X:1', 'Y:2']);
    assert.equal(await card(page, 1).locator('.new-badge').count(), 1);
    // The type "toString" has no colour of its own: it takes the colour of every other type.
    assert.equal(await card(page, 1).locator('.type-chip').evaluate((c) => getComputedStyle(c).color), 'rgb(111, 208, 207)');
    assert.deepEqual(await chips(page), ['toString 1']);
    await openRoute(page, 'toString', 'hasOwnProperty');
    assert.deepEqual(await segTexts(page, 1), ['X:0', 'Y:0']);
    await openRoute(page, '沧州', 'constructor');
    assert.deepEqual(await chips(page), ['英雄卡 1', 'constructor 1']);
    assert.equal(await card(page, 1).locator('.type-chip').evaluate((c) => getComputedStyle(c).color), 'rgb(111, 208, 207)');
    await card(page, 1).locator('.chest-check').check();
    assert.equal(await page.$eval('#routeTabs .route-tab[data-route="constructor"]', (t) => t.dataset.count), '1/2');
  };
  await shown();
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  await shown();
  assert.equal(await builtins(), clean);
  assert.deepEqual(errors, []);
  await close();
});

test('a refused file is told with an excerpt of the bad value, never the whole of it', async () => {
  const long = (c) => c.repeat(5000);
  const route = (entries, length = 20) => file({ '沧州': { '路线一': { length, entries } } });
  const cases = [
    [file({}, { version: long('v') }), `目录文件的版本 文本 "${'v'.repeat(24)}…" 无法识别`],
    [file({}, { [long('k')]: 1 }), `目录文件里有未知字段 "${'k'.repeat(40)}…"`],
    [file({ ['_' + long('图')]: {} }), `地图名 "_${'图'.repeat(39)}…" 太长（不超过 40 字）`],
    [file({ '沧州': { ['|' + long('线')]: {} } }), `地图 "沧州"：路线名 "|${'线'.repeat(39)}…" 太长（不超过 40 字）`],
    [file({ '沧州': { '路线一': { length: 20, entries: {}, [long('f')]: 1 } } }), `沧州/路线一 有未知字段 "${'f'.repeat(40)}…"`],
    [route({ [long('p')]: chest(1, 2) }), `沧州/路线一 的位置 "${'p'.repeat(40)}…" 不是整数`],
    [route({ 3: { ...chest(1, 2), [long('g')]: 1 } }), `沧州/路线一 #4：未知字段 "${'g'.repeat(40)}…"`],
    [route({ 3: { ...chest(1, 2), x: long('x') } }), `沧州/路线一 #4："x" 必须是整数，现在是 文本 "${'x'.repeat(24)}…"`],
    // Written out whole, a value this long kept the browser laying out the message for a minute.
    [route({ 3: { ...chest(1, 2), y: 'y'.repeat(600000) } }), `沧州/路线一 #4："y" 必须是整数，现在是 文本 "${'y'.repeat(24)}…"`],
    [route({ 3: { ...chest(1, 2), y: Array(5000).fill(7) } }), '沧州/路线一 #4："y" 必须是整数，现在是 列表 [7,7,7,…]'],
    [route({ 3: { ...chest(1, 2), x: { [long('o')]: long('v') } } }), `沧州/路线一 #4："x" 必须是整数，现在是 对象 {"${'o'.repeat(12)}…":"${'v'.repeat(12)}…`],
    [file({}, { newPoints: { '沧州': [[1, long('y')]] } }), `地图 "沧州" 的 "新增" 标记 列表 [1,"${'y'.repeat(12)}…"] 不是一对整数坐标`],
    [file({}, { newPoints: { [long('海')]: [[1, 2]] } }), `"新增" 标记所在的地图 "${'海'.repeat(40)}…" 不存在`],
  ];
  const { page, errors, close } = await ready();
  const was = await storage(page);
  for (const [text, reason] of cases) {
    const [msg, bad] = await importCatalogue(page, text);
    assert.equal(bad, true, reason);
    assert.ok(msg.length < 300, `${msg.length} characters: ${msg.slice(0, 200)}`);
    assert.equal(msg, '没有导入：' + reason);
  }
  assert.deepEqual(await storage(page), was);
  assert.deepEqual(errors, []);
  await close();
});

test('a route holds at most 200 points, a map 20 routes, the catalogue 20 maps: a file past them is refused whole', async () => {
  const { page, close } = await ready();
  const routes = (n) => Object.fromEntries(Array.from({ length: n }, (_, k) => ['线' + k, appended(0, 1)]));
  const maps = (n) => Object.fromEntries(Array.from({ length: n }, (_, k) => ['图' + k, { '路线一': appended(0, 1) }]));
  const refusals = [
    [file({ '沧州': { '路线一': appended(20, 181) } }), '沧州/路线一 有 201 个点，一条路线最多 200 个点'],
    [file({ '新图': { '长线': appended(0, 201) } }), '新图/长线 有 201 个点，一条路线最多 200 个点'],
    [file({ '新图': routes(21) }), '地图 "新图" 有 21 条路线，一张地图最多 20 条'],
    [file({ '沧州': routes(18) }), '地图 "沧州" 有 21 条路线，一张地图最多 20 条'],
    [file(maps(14)), '目录有 21 张地图，最多 20 张'],
  ];
  for (const [text, reason] of refusals) assert.deepEqual(await importCatalogue(page, text), ['没有导入：' + reason, true]);
  assert.equal((await storage(page)).catalogue_corrections, undefined);

  // Up to the limits, taken; a route grown to its limit by earlier imports takes no more.
  assert.deepEqual(await importCatalogue(page, file({ '沧州': { '路线一': appended(20, 170) } })), ['已导入：校正 0 个点，新增 170 个点', false]);
  assert.deepEqual(await importCatalogue(page, file({ '沧州': { '路线一': appended(190, 10) } })), ['已导入：校正 0 个点，新增 10 个点', false]);
  assert.deepEqual(await importCatalogue(page, file({ '沧州': { '路线一': appended(200, 1) } })), ['没有导入：沧州/路线一 有 201 个点，一条路线最多 200 个点', true]);
  assert.deepEqual(await importCatalogue(page, file(maps(13))), ['已导入：校正 0 个点，新增 13 个点', false]);
  assert.deepEqual(await importCatalogue(page, file({ '图九十': { '路线一': appended(0, 1) } })), ['没有导入：目录有 21 张地图，最多 20 张', true]);
  await closeDialog(page);
  await openRoute(page, '沧州');
  assert.equal(await page.locator('.chest-item').count(), 200);
  assert.equal(await page.locator('#mapTabs .route-tab').count(), 20);
  await close();
});

test('an import that changes nothing keeps the last import\'s undo', async () => {
  const { page, close } = await ready();
  const text = file({ '沧州': { '路线一': appended(20, 1) } });
  assert.deepEqual(await importCatalogue(page, text), ['已导入：校正 0 个点，新增 1 个点', false]);
  const undo = (await storage(page)).catalogue_corrections_before_import;
  assert.deepEqual(await importCatalogue(page, text), ['已导入：校正 0 个点，新增 0 个点', false]);
  assert.equal((await storage(page)).catalogue_corrections_before_import, undo);
  assert.equal(await page.$eval('#btnUndoCatalogue', (b) => b.disabled), false);
  await page.click('#btnUndoCatalogue');
  assert.equal(await page.$eval('#catalogueMsg', (m) => m.textContent), '已撤销上次目录导入');
  await closeDialog(page);
  await openRoute(page, '沧州');
  assert.equal(await page.locator('.chest-item').count(), 20, 'the first import was taken back');
  await close();
});

test('a coordinate copied before its point was corrected does not count toward completing it', async () => {
  const { page, close } = await ready();
  // Corrected in the editor: X copied, X corrected, Y copied leaves #5 open; the new X completes it.
  await seg(page, 5, 'X').click();
  await edit(page, 5, { x: '999' });
  await page.keyboard.press('Enter');
  await seg(page, 5, 'Y').click();
  assert.equal(await isDone(page, 5), false, 'the old X counted');
  await seg(page, 5, 'X').click();
  assert.equal(await page.evaluate(() => window.__clipboard), '999');
  assert.equal(await isDone(page, 5), true);
  // Put back to its built-in values: the same.
  await seg(page, 6, 'Y').click();
  await edit(page, 6, { y: '1' });
  await page.keyboard.press('Enter');
  await seg(page, 6, 'Y').click();
  await card(page, 6).hover();
  await card(page, 6).locator('.fix-edit').click();
  await card(page, 6).locator('.fix-restore').click();
  await seg(page, 6, 'X').click();
  assert.equal(await isDone(page, 6), false, 'the corrected Y counted for the restored point');
  // Corrected by a file.
  await openRoute(page, '沧州');
  await seg(page, 1, 'X').click();
  assert.deepEqual(await importCatalogue(page, file({ '沧州': { '路线一': { length: 20, entries: { 0: chest(301, 702, '桥下') } } } })), ['已导入：校正 1 个点，新增 0 个点', false]);
  await closeDialog(page);
  await seg(page, 1, 'Y').click();
  assert.equal(await isDone(page, 1), false, 'the X copied before the import counted');
  await close();
});

test('a map or route name that differs from one in use only by white space or invisible characters is refused, naming it', async () => {
  const { page, close } = await ready();
  const cases = [
    [{ '昆仑虚 ': { '路线一': appended(0, 1) } }, '地图名 "昆仑虚 " 和已有的地图 "昆仑虚" 只差空白或看不见的字符，请用 "昆仑虚"'],
    [{ '昆\u200b仑虚': { '路线一': appended(0, 1) } }, '地图名 "昆\u200b仑虚" 和已有的地图 "昆仑虚" 只差空白或看不见的字符，请用 "昆仑虚"'],
    [{ '沧州': { '路线 一': appended(20, 1) } }, '地图 "沧州"：路线名 "路线 一" 和已有的路线 "路线一" 只差空白或看不见的字符，请用 "路线一"'],
    [{ '沧州': { '\ufeff路线一\u00a0': appended(20, 1) } }, '地图 "沧州"：路线名 "\ufeff路线一\u00a0" 和已有的路线 "路线一" 只差空白或看不见的字符，请用 "路线一"'],
    // Two new names of one file, and a name apart from its normal form (NFC).
    [{ '新海': { 'A': appended(0, 1) }, '新\u2060海': { 'A': appended(0, 1) } }, '地图名 "新\u2060海" 和已有的地图 "新海" 只差空白或看不见的字符，请用 "新海"'],
    [{ '新海': { 'Café': appended(0, 1), 'Cafe\u0301': appended(0, 1) } }, '地图 "新海"：路线名 "Cafe\u0301" 和已有的路线 "Café" 只差空白或看不见的字符，请用 "Café"'],
    // A new name with white space at an end, or with a character that shows nothing.
    [{ '新海 ': { 'A': appended(0, 1) } }, '地图名 "新海 " 前后有空白或含有看不见的字符'],
    [{ '新海': { 'A\u200d': appended(0, 1) } }, '地图 "新海"：路线名 "A\u200d" 前后有空白或含有看不见的字符'],
  ];
  for (const [maps, reason] of cases) assert.deepEqual(await importCatalogue(page, file(maps)), ['没有导入：' + reason, true], reason);
  assert.equal((await storage(page)).catalogue_corrections, undefined);
  // After a file took "新海" in, its look-alike is refused as well; the name itself is the same map.
  assert.deepEqual(await importCatalogue(page, file({ '新海': { 'A': appended(0, 1) } })), ['已导入：校正 0 个点，新增 1 个点', false]);
  assert.deepEqual(await importCatalogue(page, file({ '新 海': { 'A': appended(0, 1) } })), ['没有导入：地图名 "新 海" 和已有的地图 "新海" 只差空白或看不见的字符，请用 "新海"', true]);
  assert.deepEqual(await importCatalogue(page, file({ '新海': { 'A': appended(1, 1) } })), ['已导入：校正 0 个点，新增 1 个点', false]);
  await close();
});

test('an import builds on the corrections as stored, not on what an older window shows', async () => {
  const first = await openPage({ ownContext: true });
  // Two more windows on the same storage, open before anything is imported.
  const more = [];
  for (let k = 0; k < 2; k++) {
    const page = await first.context.newPage();
    await page.goto(ORIGIN + '/index.html');
    await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
    more.push(page);
  }
  const [second, third] = more;
  const f1 = file({ '沧州': { '路线一': { length: 21, entries: { 20: chest(500, 600, '甲') } } } });
  assert.deepEqual(await importCatalogue(first.page, f1), ['已导入：校正 0 个点，新增 1 个点', false]);
  await first.page.evaluate(() => toggleCollect('沧州_路线一_20', true));

  // The third window still shows 20 points: taking the same file again changes nothing, and the
  // first window's undo stays.
  const undo = (await storage(third)).catalogue_corrections_before_import;
  assert.deepEqual(await importCatalogue(third, f1), ['已导入：校正 0 个点，新增 0 个点', false]);
  assert.equal((await storage(third)).catalogue_corrections_before_import, undo);
  // The second, as old: its file goes on after the first window's #21.
  assert.deepEqual(await importCatalogue(second, file({ '沧州': { '路线一': { length: 22, entries: { 21: chest(510, 610, '乙') } } } })),
    ['已导入：校正 0 个点，新增 1 个点', false]);
  // The third again, which has not seen #22: a different #21 corrects the point stored there, and
  // is said to, while #22 stays.
  assert.deepEqual(await importCatalogue(third, file({ '沧州': { '路线一': { length: 22, entries: { 20: chest(700, 700, '丙') } } } })),
    ['已导入：校正 1 个点，新增 0 个点', false]);
  assert.deepEqual(Object.keys(JSON.parse((await storage(third)).catalogue_corrections).maps['沧州']['路线一']), ['20', '21']);
  await closeDialog(third);
  await openRoute(third, '沧州');
  assert.equal(await third.locator('.chest-item').count(), 22);
  assert.deepEqual(await segTexts(third, 21), ['X:700', 'Y:700']);
  assert.deepEqual(await segTexts(third, 22), ['X:510', 'Y:610']);
  assert.equal(await isDone(third, 21), true);
  await first.close();
});

test('isNewPoint answers for built-in coordinates in their own map only; the badge stays with its corrected point', async () => {
  const { page, close } = await ready();
  const [x, y] = await page.evaluate(() => [MAPS['昆仑虚']['路线一'][27].x, MAPS['昆仑虚']['路线一'][27].y]);
  const asks = () => page.evaluate(([x, y]) => [isNewPoint('昆仑虚', x, y), isNewPoint('汴京', x, y), isNewPoint('昆仑虚', x + 1, y),
    isNewPoint('昆仑虚', 7, 8), isNewPoint('沧州', MAPS['沧州']['路线一'][0].x, MAPS['沧州']['路线一'][0].y), isNewPoint('constructor', x, y)], [x, y]);
  assert.deepEqual(await asks(), [true, false, false, false, false, false]);
  await edit(page, 28, { x: '7', y: '8' });
  await page.keyboard.press('Enter');
  assert.deepEqual(await segTexts(page, 28), ['X:7', 'Y:8']);
  assert.equal(await card(page, 28).locator('.new-badge').count(), 1);
  assert.deepEqual(await asks(), [true, false, false, false, false, false]);
  await close();
});

test('a correction in an older window of a point another window took away is refused, and the store stays usable', async () => {
  const first = await openPage({ ownContext: true });
  await importCatalogue(first.page, file({ '沧州': { '路线一': appended(20, 2), '路线二': { length: 20, entries: { 0: chest(300, 700, '桥下') } } } }));
  const second = await first.context.newPage();
  await second.goto(ORIGIN + '/index.html');
  await second.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  await openRoute(second, '沧州');
  assert.equal(await second.locator('.chest-item').count(), 22);
  // A window follows the other's writes as they come (storage events); one that has not drawn the
  // change yet still shows the point, and its correction must not go through.
  await second.evaluate(() => window.removeEventListener('storage', onStorageChange));
  await first.page.click('#btnUndoCatalogue');
  const stored = (await storage(first.page)).catalogue_corrections;
  await edit(second, 22, { x: '9' });
  await second.keyboard.press('Enter');
  assert.equal(await card(second, 22).locator('.fix-err').innerText(), '这个点已不在目录中');
  assert.equal((await storage(second)).catalogue_corrections, stored);
  await first.close();
});
