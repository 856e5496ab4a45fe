// What a click redraws: a tick, an untick or a completing copy changes its own card and the
// counts, and 隐藏已完成, 地图/列表 and a route the player comes back to show the cards built
// before instead of building them again.
/* global chestList -- an element id, which the page's script reaches as a global */
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';

after(closeBrowser);
const ready = async (opts) => {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return o;
};
const card = (page, n) => page.locator(`.chest-item[data-key="昆仑虚_路线一_${n - 1}"]`);
const isDone = (page, n) => card(page, n).evaluate((c) => c.classList.contains('collected'));
const routeCount = (page) => page.$eval('#routeTabs .route-tab.active', (t) => t.dataset.count);

// Records every change under the list from now on; window.__changes() then describes those
// made outside the card of `key` (none for a change confined to it), and window.__sameNodes()
// says whether the list's children are the very nodes they were at the start, apart from `key`.
const watchList = (page) => page.evaluate(() => {
  const records = [];
  let start = [...chestList.children];
  new MutationObserver((rs) => records.push(...rs)).observe(chestList, { subtree: true, childList: true, attributes: true, characterData: true });
  window.__restart = () => { records.length = 0; start = [...chestList.children]; };
  window.__changes = (key) => records.filter((r) => {
    const inCard = (n) => n.nodeType === 1 && n.closest && n.closest('.chest-item')?.dataset.key === key;
    return !(inCard(r.target) || (r.target.nodeType !== 1 && inCard(r.target.parentNode)));
  }).map((r) => {
    const name = (n) => n.dataset?.key || n.id || n.getAttribute?.('class') || n.nodeName;
    return `${r.type} on ${name(r.target)}${r.attributeName ? ' ' + r.attributeName : ''}` +
      `${r.removedNodes.length ? ' removed ' + [...r.removedNodes].map(name).join(',') : ''}` +
      `${r.addedNodes.length ? ' added ' + [...r.addedNodes].map(name).join(',') : ''}`;
  });
  window.__sameNodes = (key) => {
    const now = [...chestList.children];
    return now.length === start.length && now.every((c, i) => c === start[i] || (c.dataset.key === key && start[i].dataset.key === key));
  };
});

test('a tick, an untick and a completing copy change their own card and the counts, nothing else in the list', async () => {
  const { page, errors, close } = await ready();
  await watchList(page);
  const seg = (n, axis) => card(page, n).locator(`.coord-seg:text-matches("^${axis}:")`).last();
  // [what, card, the control that has the keyboard before, the clicks, finished after, the route's count after]
  const cases = [
    ['tick', 3, (n) => card(page, n).locator('.chest-check'), async (n) => card(page, n).locator('.chest-check').click(), true, '1/29'],
    ['untick', 3, (n) => card(page, n).locator('.chest-check'), async (n) => card(page, n).locator('.chest-check').click(), false, '0/29'],
    ['copy X, then Y', 5, (n) => seg(n, 'X'), async (n) => { await seg(n, 'X').click(); await seg(n, 'Y').click(); }, true, '1/29'],
    ['tick deep in the list', 20, (n) => card(page, n).locator('.chest-check'), async (n) => card(page, n).locator('.chest-check').click(), true, '2/29'],
  ];
  for (const [what, n, control, clicks, done, count] of cases) {
    await control(n).focus(); // leaving the card that had the keyboard touches that card (keepCardPainted)
    await page.evaluate(() => window.__restart());
    await clicks(n);
    await page.waitForFunction(([key, want]) => document.querySelector(`.chest-item[data-key="${key}"]`).classList.contains('collected') === want,
      ['昆仑虚_路线一_' + (n - 1), done]);
    assert.equal(await routeCount(page), count, `${what}: the tab's count`);
    assert.deepEqual(await page.evaluate((key) => window.__changes(key), '昆仑虚_路线一_' + (n - 1)), [], `${what}: changes outside card #${n}`);
    assert.equal(await page.evaluate((key) => window.__sameNodes(key), '昆仑虚_路线一_' + (n - 1)), true, `${what}: the other cards are the same nodes`);
  }
  // The untick brought back the card undimmed, its copies enabled and counting afresh.
  assert.equal(await isDone(page, 3), false);
  assert.deepEqual(await card(page, 3).locator('.coord-seg, .pill-copy').evaluateAll((bs) => bs.map((b) => b.disabled)), [false, false, false]);
  assert.deepEqual(await card(page, 5).locator('.coord-seg, .pill-copy').evaluateAll((bs) => bs.map((b) => [b.disabled, b.classList.contains('copied')])),
    [[true, false], [true, false], [true, false]], 'the finished card is drawn as finished, its flashes ended');
  assert.deepEqual(errors, []);
  await close();
});

test('with finished cards hidden, a tick takes out its own card and changes the count of hidden ones', async () => {
  const { page, errors, close } = await ready({ storage: { ui_hide_done: '1', chest_collected: '{"昆仑虚_路线一_0":true}' } });
  await watchList(page);
  await card(page, 4).locator('.chest-check').focus();
  await page.evaluate(() => window.__restart());
  await card(page, 4).locator('.chest-check').click();
  await page.waitForFunction(() => !document.querySelector('.chest-item[data-key="昆仑虚_路线一_3"]'));
  assert.deepEqual(await page.evaluate(() => window.__changes('昆仑虚_路线一_3')),
    ['childList on chestList removed 昆仑虚_路线一_3', 'characterData on #text'], 'the card taken out, the line "已隐藏 2 个…" rewritten');
  assert.equal(await page.$eval('.hidden-line', (l) => l.textContent), '已隐藏 2 个已完成的点');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.chest-item').dataset.key), '昆仑虚_路线一_4', 'the keyboard on the next card');
  assert.deepEqual(errors, []);
  await close();
});

test('隐藏已完成, 地图/列表 and coming back to a route show the cards built before', async () => {
  const { page, errors, close } = await ready({ storage: { chest_collected: '{"昆仑虚_路线一_1":true,"昆仑虚_路线一_3":true}' } });
  await page.evaluate(() => { window.__built = new Map([...document.querySelectorAll('.chest-item')].map((c) => [c.dataset.key, c])); });
  // the cards shown, as n (1-based) and whether each is the node built at the start
  const shown = () => page.$$eval('.chest-item', (cs) => cs.map((c) => [Number(c.dataset.key.split('_')[2]) + 1, window.__built.get(c.dataset.key) === c]));
  const all = (ns) => ns.map((n) => [n, true]);
  const every = Array.from({ length: 29 }, (_, i) => i + 1);
  await page.click('#btnHideDone');
  assert.deepEqual(await shown(), all(every.filter((n) => n !== 2 && n !== 4)), '隐藏已完成 on');
  await page.click('#btnHideDone');
  assert.deepEqual(await shown(), all(every), '隐藏已完成 off');
  await page.click('#btnView');
  assert.equal(await page.locator('#routeMap svg').count(), 1);
  await page.click('#btnView');
  assert.deepEqual(await shown(), all(every), 'back from the map');
  await page.click('#routeTabs .route-tab:text-is("昆仑虚路线二")');
  await page.click('#routeTabs .route-tab:text-is("昆仑虚路线一")');
  assert.deepEqual(await shown(), all(every), 'back from another route');
  assert.deepEqual(errors, []);
  await close();
});

// A route-tab or map-tab click draws its tab rows anew: each tab starts with the count it showed
// before (setting it on a tab already laid out made WebKitGTK's next frame far longer), and a
// count that no longer holds is still brought up to date by the redraw.
test('tabs drawn again start with their counts, and a changed record still changes them', async () => {
  const { page, errors, close } = await ready({ storage: { chest_collected: '{"昆仑虚_路线一_1":true}' } });
  const counts = (row) => page.$$eval(`#${row} .route-tab`, (ts) => ts.map((t) => [t.textContent, t.dataset.count, t.classList.contains('complete')]));
  // the labels of the tabs whose count was set while they were in their row
  await page.evaluate(() => {
    window.__countsSet = [];
    new MutationObserver((rs) => window.__countsSet.push(...rs.map((r) => r.target.textContent)))
      .observe(document.body, { subtree: true, attributes: true, attributeFilter: ['data-count'] });
  });
  const countsSet = () => page.evaluate(() => window.__countsSet.splice(0));
  const mapsBefore = await counts('mapTabs'), routesBefore = await counts('routeTabs');
  assert.equal(routesBefore.find(([label]) => label === '昆仑虚路线一')[1], '1/29');
  await page.click('#routeTabs .route-tab:text-is("昆仑虚路线二")');
  assert.deepEqual(await countsSet(), [], 'no tab had its count set after it was in its row');
  assert.deepEqual(await counts('routeTabs'), routesBefore, 'the route row shows the same counts');
  await page.click('#mapTabs .route-tab:text-is("昆仑虚")');
  assert.deepEqual(await countsSet(), [], 'a map tab click: no count set on a drawn tab');
  assert.deepEqual(await counts('mapTabs'), mapsBefore, 'the map row shows the same counts');
  // The record changed behind the page's back (no storage event): the row drawn anew starts with
  // the old count, and the redraw that follows shows the new one.
  await page.evaluate(() => localStorage.setItem(STORAGE_KEY, '{"昆仑虚_路线一_1":true,"昆仑虚_路线一_2":true}'));
  await page.click('#routeTabs .route-tab:text-is("昆仑虚路线一")');
  assert.equal((await counts('routeTabs')).find(([label]) => label === '昆仑虚路线一')[1], '2/29');
  assert.equal((await counts('mapTabs')).find(([label]) => label === '昆仑虚')[1], mapsBefore.find(([label]) => label === '昆仑虚')[1].replace(/^1\//, '2/'));
  assert.deepEqual(errors, []);
  await close();
});
