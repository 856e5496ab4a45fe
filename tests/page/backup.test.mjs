// Progress backup in the 数据 dialog: the exported file, every refused file, merging, undoing
// the last import, and the portable copy's own record; in headless Chromium with the fake bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';

after(closeBrowser);

const NORMAL = { '昆仑虚_路线一_0': true, '昆仑虚_路线一_1': true, '旧地图_路线_3': true };
const PORTABLE = { '南海_图鉴_5': true };

async function ready(opts) {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  await o.page.click('.btn-data');
  return o;
}
const message = (page) => page.$eval('#backupMsg', (m) => [m.textContent, m.classList.contains('bad')]);
const storage = (page) => page.evaluate(() => ({ ...localStorage }));
const record = async (page, key = 'chest_collected') => JSON.parse((await storage(page))[key] || 'null');
const doneCards = (page) => page.$$eval('.chest-item.collected', (els) => els.map((e) => e.dataset.key));

async function importFile(page, text, name = 'p.json') {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnImport')]);
  await chooser.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '');
}
const backup = (records, extra = {}) => JSON.stringify({ format: 'tarrowin-progress', version: 1, exported: '2026-12-15T08:00:00.000Z', program: '1.1.0', records, ...extra });

test('export: both records as stored, in a named, versioned file saved through the host', async () => {
  const before = Date.now();
  const { page, close } = await ready({
    bridge: { version: '1.1.0', answers: { save_file: '/home/p/tarrowin-进度-2026-12-15.json' } },
    storage: { chest_collected: JSON.stringify(NORMAL), chest_collected_portable: JSON.stringify(PORTABLE), ui_surf: '2' },
  });
  await page.click('#btnExport');
  await page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '');
  assert.deepEqual(await message(page), ['已导出到 /home/p/tarrowin-进度-2026-12-15.json', false]);
  const calls = (await page.evaluate(() => window.__calls)).filter((c) => c[0] === 'save_file');
  assert.equal(calls.length, 1);
  const { title, name, text } = calls[0][1];
  assert.equal(title, '导出进度');
  const today = await page.evaluate(() => { const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, '0')).join('-'); });
  assert.equal(name, `tarrowin-进度-${today}.json`);
  const doc = JSON.parse(text);
  assert.deepEqual(Object.keys(doc), ['format', 'version', 'exported', 'program', 'records', 'profiles']);
  assert.deepEqual(doc.profiles, { chest_collected: '默认', chest_collected_portable: '默认' });
  assert.equal(doc.format, 'tarrowin-progress');
  assert.equal(doc.version, 1);
  assert.equal(doc.program, '1.1.0');
  const at = Date.parse(doc.exported);
  assert.ok(at >= before - 1000 && at <= Date.now() + 1000, doc.exported);
  assert.deepEqual(doc.records, { chest_collected: NORMAL, chest_collected_portable: PORTABLE }, 'unknown keys kept, the look left out');
  await close();
});

test('export: a missing or unreadable record goes out as null; cancel, failure and no host', async () => {
  const { page, close } = await ready({ bridge: { answers: { save_file: null } }, storage: { chest_collected_portable: 'not json' } });
  await page.click('#btnExport');
  await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'save_file'));
  const sent = JSON.parse((await page.evaluate(() => window.__calls.find((c) => c[0] === 'save_file')))[1].text);
  assert.deepEqual(sent.records, { chest_collected: null, chest_collected_portable: null });
  await page.waitForTimeout(100);
  assert.deepEqual(await message(page), ['', false], 'a cancelled dialog says nothing');

  await page.evaluate(() => { window.__bridgeConfig.fail.save_file = '保存失败：Permission denied'; });
  await page.click('#btnExport');
  await page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '');
  assert.deepEqual(await message(page), ['保存失败：Permission denied', true]);
  await close();

  const bare = await ready({ bridge: false });
  await bare.page.click('#btnExport');
  await bare.page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '');
  assert.deepEqual(await message(bare.page), ['导出需要在 Tarrowin 程序里进行', true]);
  await bare.close();
});

test('import refuses a bad file with its reason and changes nothing', async () => {
  const good = { chest_collected: { '昆仑虚_路线一_5': true } };
  const cases = [
    ['{"format": "tarrowin-progress",', '没有导入：文件不是 JSON 文本，无法读取'],
    ['', '没有导入：文件不是 JSON 文本，无法读取'],
    ['[1, 2]', '没有导入：不是 Tarrowin 进度文件（缺少 "format": "tarrowin-progress"）'],
    [JSON.stringify({ records: good }), '没有导入：不是 Tarrowin 进度文件（缺少 "format": "tarrowin-progress"）'],
    [backup(good, { format: 'other-tracker' }), '没有导入：不是 Tarrowin 进度文件（缺少 "format": "tarrowin-progress"）'],
    [backup(good, { version: 2 }), '没有导入：进度文件的版本 2 比本程序能读的版本 1 新，请先更新 Tarrowin'],
    [backup(good, { version: '1' }), '没有导入：进度文件的版本 "1" 无法识别'],
    [backup(good, { version: 0 }), '没有导入：进度文件的版本 0 无法识别'],
    [backup(good, { version: 1.5 }), '没有导入：进度文件的版本 1.5 无法识别'],
    [backup(undefined), '没有导入：进度文件里没有 "records"'],
    [backup([good.chest_collected]), '没有导入：进度文件里没有 "records"'],
    [backup({ chest_collected: ['昆仑虚_路线一_5'] }), '没有导入：记录 "chest_collected" 是列表，条目名必须是字符串键'],
    [backup({ chest_collected: '昆仑虚_路线一_5' }), '没有导入：记录 "chest_collected" 不是以条目名为键的对象'],
    [backup({ chest_collected: { '昆仑虚_路线一_5': false } }), '没有导入：记录 "chest_collected" 中 "昆仑虚_路线一_5" 的值是 false，只能是 true'],
    [backup({ chest_collected: { a: true, '昆仑虚_路线一_6': 1 } }), '没有导入：记录 "chest_collected" 中 "昆仑虚_路线一_6" 的值是 1，只能是 true'],
    [backup({ chest_collected: { '昆仑虚_路线一_6': 'true' } }), '没有导入：记录 "chest_collected" 中 "昆仑虚_路线一_6" 的值是 "true"，只能是 true'],
    // The other copy's record is checked as well: a file is taken whole or not at all.
    [backup({ chest_collected: good.chest_collected, chest_collected_portable: { '南海_图鉴_1': null } }), '没有导入：记录 "chest_collected_portable" 中 "南海_图鉴_1" 的值是 null，只能是 true'],
  ];
  const { page, close } = await ready({ storage: { chest_collected: JSON.stringify(NORMAL) } });
  const cap = await page.evaluate(() => backupMaxBytes());
  cases.unshift([' '.repeat(cap + 1), `文件有 ${cap + 1} 字节，进度文件不会超过 ${cap} 字节`]);
  const was = await storage(page);
  for (const [text, reason] of cases) {
    await page.evaluate(() => { document.getElementById('backupMsg').textContent = ''; });
    await importFile(page, text);
    assert.deepEqual(await message(page), [reason, true], text.slice(0, 80));
    assert.deepEqual(await storage(page), was, 'nothing changed: ' + text.slice(0, 80));
    assert.equal(await page.$eval('#btnUndoImport', (b) => b.disabled), true);
  }
  await close();
});

test('import merges into this copy\'s record, counts what is new and unknown, and is undone', async () => {
  const { page, close } = await ready({ storage: { chest_collected: JSON.stringify(NORMAL) } });
  assert.equal(await page.$eval('#btnUndoImport', (b) => b.disabled), true);
  await importFile(page, backup({
    chest_collected: { '昆仑虚_路线一_1': true, '昆仑虚_路线一_2': true, '昆仑虚_路线一_3': true, '将来的地图_路线_0': true, '昆仑虚_路线一_228': true },
    chest_collected_portable: { '昆仑虚_路线一_4': true },
  }));
  // A position past the route's end (up to 200 past it) may be a point of a newer catalogue; a map
  // never heard of is no point.
  assert.deepEqual(await message(page), ['导入 4 条，新增 3 条（其中 1 条不在目录中，已保留）；1 条没有导入："将来的地图_路线_0"不是目录里的地图和路线', false]);
  const merged = { ...NORMAL, '昆仑虚_路线一_2': true, '昆仑虚_路线一_3': true, '昆仑虚_路线一_228': true };
  assert.deepEqual(await record(page), merged);
  assert.equal(await record(page, 'chest_collected_portable'), null, 'the other copy\'s record stays out');
  assert.deepEqual(await doneCards(page), ['昆仑虚_路线一_0', '昆仑虚_路线一_1', '昆仑虚_路线一_2', '昆仑虚_路线一_3'], 'the list is redrawn');
  assert.equal(await page.$eval('#routeTabs .route-tab.active', (t) => t.dataset.count), '4/29', 'so are the counts');
  assert.equal(await page.$eval('#btnUndoImport', (b) => b.disabled), false);
  assert.deepEqual(JSON.parse((await storage(page)).chest_collected_before_import), {
    before: NORMAL, added: ['昆仑虚_路线一_2', '昆仑虚_路线一_3', '昆仑虚_路线一_228'],
  });

  // Changes after the import stay: an untick of an imported point, a tick of another one.
  await page.evaluate(() => { toggleCollect('昆仑虚_路线一_3', false); toggleCollect('昆仑虚_路线一_7', true); });
  await page.click('#btnUndoImport');
  assert.deepEqual(await message(page), ['已撤销上次导入，移除 2 条', false]);
  assert.deepEqual(await record(page), { ...NORMAL, '昆仑虚_路线一_7': true });
  assert.equal((await storage(page)).chest_collected_before_import, undefined, 'one import, one undo');
  assert.equal(await page.$eval('#btnUndoImport', (b) => b.disabled), true);
  assert.equal(await page.$eval('#routeTabs .route-tab.active', (t) => t.dataset.count), '3/29');
  await close();
});

test('a portable copy imports into its own record and undoes only its own import', async () => {
  const file = backup({ chest_collected: { '昆仑虚_路线一_9': true }, chest_collected_portable: { '昆仑虚_路线一_0': true, '南海_图鉴_5': true } });
  const storageBefore = {
    chest_collected: JSON.stringify(NORMAL), chest_collected_portable: JSON.stringify(PORTABLE),
    chest_collected_before_import: JSON.stringify({ before: {}, added: ['昆仑虚_路线一_0'] }),
  };
  const { page, close } = await ready({ bridge: { portable: true }, storage: storageBefore });
  assert.equal(await page.$eval('.backup-title', (t) => t.textContent), '进度备份（便携版的记录）');
  assert.equal(await page.$eval('#btnUndoImport', (b) => b.disabled), true, 'the normal copy\'s undo is not this copy\'s');
  await importFile(page, file);
  assert.deepEqual(await message(page), ['导入 2 条，新增 1 条', false]);
  assert.deepEqual(await record(page, 'chest_collected_portable'), { ...PORTABLE, '昆仑虚_路线一_0': true });
  assert.deepEqual(await record(page), NORMAL, 'the normal record untouched');
  await page.click('#btnUndoImport');
  assert.deepEqual(await record(page, 'chest_collected_portable'), PORTABLE);
  // A file holding only the normal copy's marks adds nothing here, and says why.
  await importFile(page, backup({ chest_collected: { '昆仑虚_路线一_9': true } }));
  assert.deepEqual(await message(page), ['导入 0 条，新增 0 条（文件里只有普通版的记录）', false]);
  assert.deepEqual(await record(page, 'chest_collected_portable'), PORTABLE);
  const st = await storage(page);
  assert.equal(st.chest_collected, storageBefore.chest_collected);
  assert.equal(st.chest_collected_before_import, storageBefore.chest_collected_before_import);
  await close();
});

test('an exported file imports into an empty profile with every mark back', async () => {
  const { page, close } = await ready({ bridge: { answers: { save_file: '/tmp/p.json' } }, storage: { chest_collected: JSON.stringify(NORMAL) } });
  await page.click('#btnExport');
  await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'save_file'));
  const text = (await page.evaluate(() => window.__calls.find((c) => c[0] === 'save_file')))[1].text;
  await close();
  const fresh = await ready();
  await importFile(fresh.page, text, 'tarrowin-进度-2026-12-15.json');
  assert.deepEqual(await message(fresh.page), ['导入 2 条，新增 2 条；1 条没有导入："旧地图_路线_3"不是目录里的地图和路线', false]);
  assert.deepEqual(await record(fresh.page), { '昆仑虚_路线一_0': true, '昆仑虚_路线一_1': true }, 'every mark of a point');
  await fresh.close();
});

// The file the fake host was asked to save last.
const savedText = async (page) => {
  await page.evaluate(() => { window.__calls = []; document.getElementById('backupMsg').textContent = ''; });
  await page.click('#btnExport');
  await page.waitForFunction(() => document.getElementById('backupMsg').textContent !== '');
  return (await page.evaluate(() => window.__calls.find((c) => c[0] === 'save_file')))[1].text;
};
// Every entry key an import keeps with the built-in catalogue: each route's points and the 200
// positions after its end.
const keptKeys = (page) => page.evaluate(() => Object.entries(MAPS).flatMap(([map, routes]) =>
  Object.entries(routes).flatMap(([route, es]) => Array.from({ length: es.length + 200 }, (_, i) => `${map}_${route}_${i}`))));
const farKeys = (n) => Array.from({ length: n }, (_, i) => `昆仑虚_路线一_${1000 + i}`);

test('marks far past a route\'s end are refused and counted; the export after the import is taken back', async () => {
  const { page, close } = await ready({ bridge: { answers: { save_file: '/tmp/p.json' } } });
  const file = backup({ chest_collected: Object.fromEntries(['昆仑虚_路线一_0', '昆仑虚_路线一_228', ...farKeys(30000)].map((k) => [k, true])) });
  assert.ok(Buffer.byteLength(file) < 1024 * 1024, 'the file itself is taken');
  await importFile(page, file);
  assert.deepEqual(await message(page), ['导入 2 条，新增 2 条（其中 1 条不在目录中，已保留）；30000 条没有导入："昆仑虚_路线一_1000"离路线末尾超过 200 个位置，等', false]);
  assert.deepEqual(await record(page), { '昆仑虚_路线一_0': true, '昆仑虚_路线一_228': true });
  const text = await savedText(page);
  await close();
  const fresh = await ready();
  await importFile(fresh.page, text);
  assert.deepEqual(await message(fresh.page), ['导入 2 条，新增 2 条（其中 1 条不在目录中，已保留）', false]);
  await fresh.close();
});

test('filled to every bound, the largest export the page writes is taken back whole', async () => {
  // Both records hold every mark an import keeps, and far more that none keeps (as a record an
  // older version filled from a file of made-up positions does); both copies' unreadable texts
  // were kept aside, each as long as an export writes one.
  const probe = await ready();
  const kept = await keptKeys(probe.page);
  await probe.close();
  const others = [...farKeys(30000), ...Array.from({ length: 500 }, (_, i) => `将来的地图_将来的路线_${i}`)];
  const full = JSON.stringify(Object.fromEntries([...kept, ...others].map((k) => [k, true])));
  const aside = 'x'.repeat(64 * 1024 - 2); // 64 KiB with its quotes
  const { page, close } = await ready({
    bridge: { answers: { save_file: '/tmp/p.json' } },
    storage: { chest_collected: full, chest_collected_portable: full, chest_collected_unreadable: aside, chest_collected_portable_unreadable: aside },
  });
  const text = await savedText(page);
  const [said] = await message(page);
  const doc = JSON.parse(text);
  const written = Object.keys(doc.records.chest_collected);
  const left = kept.length + others.length - written.length;
  assert.ok(left > 29000, `${left} left out`);
  assert.equal(said, `已导出到 /tmp/p.json；另有 ${2 * left} 条无法导入的记录没有写入`);
  assert.deepEqual(written.slice(0, kept.length), kept, 'every mark an import keeps, then others while they fit');
  assert.deepEqual(doc.unreadable, { chest_collected_unreadable: aside, chest_collected_portable_unreadable: aside });
  // The page reckons the largest file it can write, and this one (of one profile in each copy)
  // comes close to it; every profile more adds as much again.
  const size = Buffer.byteLength(text), largest = await page.evaluate(() => largestBackupBytes(1));
  assert.ok(size <= largest && size > 0.97 * largest, `${size} bytes of at most ${largest}`);
  await close();

  const fresh = await ready();
  await importFile(fresh.page, text);
  const [imported, bad] = await message(fresh.page);
  assert.equal(bad, false, imported);
  assert.match(imported, new RegExp(`^导入 ${kept.length} 条，新增 ${kept.length} 条（其中 ${kept.length - 1533} 条不在目录中，已保留）；${written.length - kept.length} 条没有导入：`));
  assert.equal(Object.keys(await record(fresh.page)).length, kept.length);
  // One byte more than the largest export (every profile of both copies full) is refused, with
  // the bound in its words.
  const cap = await fresh.page.evaluate(() => [backupMaxBytes(), largestBackupBytes(), largestBackupBytes(1)]);
  assert.equal(cap[0], cap[1]);
  assert.ok(cap[1] > 9 * cap[2], cap.join(' '));
  await fresh.page.evaluate(() => { document.getElementById('backupMsg').textContent = ''; });
  await importFile(fresh.page, ' '.repeat(cap[0] + 1));
  assert.deepEqual(await message(fresh.page), [`文件有 ${cap[0] + 1} 字节，进度文件不会超过 ${cap[0]} 字节`, true]);
  await fresh.close();
});

test('an unreadable text too long for the file is left out, and the player is told', async () => {
  const long = '{"昆仑虚_路线一_0":true,' + '"x":1,'.repeat(11000); // 64 KiB and a few bytes
  const { page, close } = await ready({ bridge: { answers: { save_file: '/tmp/p.json' } }, storage: { chest_collected_portable: long } });
  const doc = JSON.parse(await savedText(page));
  assert.deepEqual(await message(page), ['已导出到 /tmp/p.json；1 段无法读取的旧记录超过 64 KiB，没有写入', false]);
  assert.deepEqual(doc.records, { chest_collected: null, chest_collected_portable: null });
  assert.equal(doc.unreadable, undefined);
  await close();
});
