// The self-check button of the About dialog: what the page measures and hands to the host, that
// the progress record is never written, and how the verdict and the report's path are shown; in
// headless Chromium with the fake bridge.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';

after(closeBrowser);

const RECORD = JSON.stringify({ '昆仑虚_路线一_0': true });
const PASSED = { verdict: '全部通过', level: 'pass', summary: '8 项通过，0 项警告，0 项失败', path: 'C:\\Tarrowin\\自检报告.txt' };

async function aboutOpen(opts) {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  await o.page.click('.btn-about');
  return o;
}
async function run(page) {
  await page.click('#btnSelfCheck');
  await page.waitForFunction(() => !document.getElementById('btnSelfCheck').disabled);
  return page.$eval('#selfCheckMsg', (m) => [[...m.children].map((c) => c.textContent), m.classList.contains('bad')]);
}
const selfChecks = async (page) => (await page.evaluate(() => window.__calls)).filter((c) => c[0] === 'run_self_check').map((c) => c[1]);

test('the page measures, hands its facts to the host and shows the verdict and the path', async () => {
  for (const portable of [false, true]) {
    const key = portable ? 'chest_collected_portable' : 'chest_collected';
    const { page, close, errors } = await aboutOpen({ bridge: { portable, answers: { run_self_check: PASSED } }, storage: { [key]: RECORD } });
    assert.equal(await page.textContent('#btnSelfCheck'), '运行自检');
    const portableAsksBefore = (await page.evaluate(() => window.__calls)).filter((c) => c[0] === 'is_portable').length;
    assert.deepEqual(await run(page), [['自检结果：全部通过（8 项通过，0 项警告，0 项失败）', '报告已保存到 C:\\Tarrowin\\自检报告.txt'], false]);
    const [args] = await selfChecks(page);
    assert.deepEqual(Object.keys(args).sort(), ['load_ms', 'pinned', 'round_trip_ms', 'storage_error', 'user_agent']);
    assert.ok(args.load_ms > 0 && args.load_ms < 60000, `load_ms ${args.load_ms}`);
    assert.ok(args.round_trip_ms >= 0 && args.round_trip_ms < 5000, `round_trip_ms ${args.round_trip_ms}`);
    assert.equal(args.storage_error, '');
    assert.equal(args.pinned, true);
    assert.match(args.user_agent, /Chrome/);
    const portableAsks = (await page.evaluate(() => window.__calls)).filter((c) => c[0] === 'is_portable').length;
    assert.equal(portableAsks - portableAsksBefore, 5, 'five timed round trips');
    // The record is only read, and the scratch item is gone again.
    const stored = await page.evaluate(() => ({ ...localStorage }));
    assert.equal(stored[key], RECORD);
    assert.equal(stored.self_check_scratch, undefined);
    assert.deepEqual(errors, []);
    await close();
  }
});

test('the page tells the host the pin state and a broken record', async () => {
  const { page, close } = await aboutOpen({ bridge: { answers: { run_self_check: PASSED } }, storage: { chest_collected: '[1,2]' } });
  await page.click('.about-link >> nth=0'); // a click inside keeps the dialog
  await page.mouse.click(5, 300); // beside the card: closes it
  await page.click('#btnPin');
  await page.click('.btn-about');
  await run(page);
  const [args] = await selfChecks(page);
  assert.equal(args.pinned, false);
  assert.equal(args.storage_error, '进度记录无法解析');
  assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected')), '[1,2]');
  await close();
});

test('failures, warnings and a report that could not be written are shown as such', async () => {
  const table = [
    [{ answers: { run_self_check: { verdict: '有警告', level: 'warn', summary: '7 项通过，1 项警告，0 项失败', path: '/tmp/自检报告.txt' } } },
      [['自检结果：有警告（7 项通过，1 项警告，0 项失败）', '报告已保存到 /tmp/自检报告.txt'], false]],
    [{ answers: { run_self_check: { verdict: '有问题', level: 'fail', summary: '7 项通过，0 项警告，1 项失败', path: '/tmp/自检报告.txt' } } },
      [['自检结果：有问题（7 项通过，0 项警告，1 项失败）', '报告已保存到 /tmp/自检报告.txt'], true]],
    [{ answers: { run_self_check: { verdict: '全部通过', level: 'pass', summary: '8 项通过，0 项警告，0 项失败', path: null, error: '报告没能写入：只读' } } },
      [['自检结果：全部通过（8 项通过，0 项警告，0 项失败）', '报告没能写入：只读'], true]],
    [{ fail: { run_self_check: 'command run_self_check not found' } }, [['自检没能完成：command run_self_check not found'], true]],
  ];
  for (const [bridge, want] of table) {
    const { page, close } = await aboutOpen({ bridge });
    assert.deepEqual(await run(page), want);
    await close();
  }
  const { page, close } = await aboutOpen({ bridge: false });
  await page.click('#btnSelfCheck');
  assert.deepEqual(await page.$eval('#selfCheckMsg', (m) => [m.textContent, m.classList.contains('bad')]), ['自检需要在 Tarrowin 程序里进行', true]);
  await close();
});

test('the self-check keeps the About card as high as it was until there is a result', async () => {
  const { page, close } = await aboutOpen({ bridge: { answers: { run_self_check: PASSED } } });
  const card = () => page.$eval('#btnSelfCheck', (b) => b.parentElement.getBoundingClientRect().toJSON());
  const before = await card();
  const without = await page.evaluate(() => {
    const b = document.getElementById('btnSelfCheck'), box = b.parentElement;
    b.remove();
    const r = box.getBoundingClientRect().toJSON();
    box.insertBefore(b, box.children[1]);
    return r;
  });
  assert.deepEqual(before, without);
  assert.ok(before.top > 31, 'the title bar stays uncovered: a click there closes the dialog');
  await run(page);
  const after = await card();
  assert.ok(after.top >= 0 && after.bottom <= 600, JSON.stringify(after));
  await close();
});
