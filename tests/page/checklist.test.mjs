// Progress store, tabs, list and coordinate copying, in headless Chromium with the fake bridge.
/* global mapTabs, routeTabs -- element ids, which the page's callbacks reach as globals */
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openPage, closeBrowser, toggleScale } from './harness.mjs';

after(closeBrowser);
const ready = async (opts) => {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return o;
};
const go = async (page, map, route) => {
  await page.click(`#mapTabs .route-tab:text-is("${map}")`);
  if (route) await page.click(`#routeTabs .route-tab:text-is("${route}")`);
};
const card = (page, n) => page.locator('.chest-item').nth(n - 1);
const seg = (page, n, axis) => card(page, n).locator(`.coord-seg:text-matches("^${axis}:")`).last();
const isDone = (page, n) => card(page, n).evaluate((c) => c.classList.contains('collected'));
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem(STORAGE_KEY) || '{}'));
const clip = (page) => page.evaluate(() => window.__clipboard);
// A copy's answer arrives after the click returns: read the page until it shows `want` (the
// flash's own timers are frozen where a test installs the clock).
const settled = async (read, want) => {
  // Up to 5 s: on a loaded machine the bridge's answer alone has taken over 2 s.
  for (let i = 0; i < 250 && !(await read() === want); i++) await new Promise((r) => setTimeout(r, 20));
  return read();
};

test('copying X and Y completes a point, in any order; X twice does not', async () => {
  const { page, close } = await ready();
  await seg(page, 1, 'X').click();
  assert.equal(await clip(page), '76');
  assert.equal(await isDone(page, 1), false);
  await seg(page, 1, 'X').click();
  assert.equal(await isDone(page, 1), false, 'X twice counts once');
  await seg(page, 1, 'Y').click();
  assert.equal(await clip(page), '1293');
  assert.equal(await isDone(page, 1), true);
  assert.deepEqual(await stored(page), { '昆仑虚_路线一_0': true });
  await seg(page, 2, 'Y').click();
  await seg(page, 2, 'X').click();
  assert.equal(await isDone(page, 2), true);
  // finished: box ticked, badge, every copy button disabled
  const c = card(page, 1);
  assert.equal(await c.locator('.chest-check').isChecked(), true);
  assert.equal(await c.locator('.done-badge').innerText(), '已完成');
  assert.deepEqual(await c.locator('.coord-seg, .pill-copy').evaluateAll((bs) => bs.map((b) => b.disabled)), [true, true, true]);
  assert.equal(await page.evaluate(() => localStorage.getItem(STORAGE_KEY)), '{"昆仑虚_路线一_0":true,"昆仑虚_路线一_1":true}');
  await close();
});

test('points with a depth need Z; 其他玩法 #24 has none; one-click copies never complete', async () => {
  const { page, close } = await ready();
  await go(page, '南海', '沧海寻珠');
  await card(page, 1).locator('.pill-copy').click();
  assert.equal(await clip(page), '1016,1904,-756');
  assert.equal(await card(page, 1).locator('.pill-copy').getAttribute('title'), '一键复制 X,Y,Z');
  await seg(page, 1, 'X').click();
  await seg(page, 1, 'Y').click();
  assert.equal(await isDone(page, 1), false, 'X and Y alone leave a depth point open');
  await seg(page, 1, 'Z').click();
  assert.equal(await clip(page), '-756');
  assert.equal(await isDone(page, 1), true);
  assert.equal(await card(page, 36).locator('.coord-seg:text-is("Z:23")').count(), 1);

  await go(page, '南海', '其他玩法');
  const p24 = card(page, 24);
  assert.equal(await p24.locator('.coord-seg').count(), 2);
  assert.equal(await p24.locator('.pill-copy').getAttribute('title'), '一键复制 X,Y');
  await p24.locator('.pill-copy').click();
  assert.equal(await clip(page), '469,1314');
  assert.equal(await isDone(page, 24), false);
  await seg(page, 24, 'X').click();
  await seg(page, 24, 'Y').click();
  assert.equal(await isDone(page, 24), true);
  await close();
});

test('lead-in copies never complete; the tracker outlives route switches; untick forgets axes', async () => {
  const { page, close } = await ready();
  await go(page, '长生观', '玄冰洞');
  const c4 = card(page, 4);
  const leadX = c4.locator('.coord-line .coord-pill').first().locator('.coord-seg').first();
  await leadX.click();
  assert.equal(await clip(page), '1415');
  await c4.locator('.coord-line .coord-pill').first().locator('.coord-seg').nth(1).click();
  assert.equal(await isDone(page, 4), false, 'lead-in X and Y never count');
  const chestPill = c4.locator('.coord-line .coord-pill').nth(1);
  await chestPill.locator('.coord-seg').first().click();
  await go(page, '北山岛');
  await go(page, '长生观', '玄冰洞');
  await card(page, 4).locator('.coord-line .coord-pill').nth(1).locator('.coord-seg').nth(1).click();
  assert.equal(await isDone(page, 4), true, 'X before the switch and Y after it');

  await card(page, 4).locator('.chest-check').click(); // untick
  assert.equal(await isDone(page, 4), false);
  assert.deepEqual(await stored(page), {}, 'unticking removes the member');
  await card(page, 4).locator('.coord-line .coord-pill').nth(1).locator('.coord-seg').nth(1).click();
  assert.equal(await isDone(page, 4), false, 'Y alone after an untick');
  await card(page, 4).locator('.coord-line .coord-pill').nth(1).locator('.coord-seg').first().click();
  assert.equal(await isDone(page, 4), true);
  await close();
});

test('reset asks first, clears the record and the tracker; cancel changes nothing', async () => {
  const { page, close } = await ready({ storage: { chest_collected_portable: '{"x":true}' } });
  await seg(page, 3, 'X').click();
  await seg(page, 1, 'X').click();
  await seg(page, 1, 'Y').click();
  let asked = [];
  page.once('dialog', (d) => { asked.push(d.message()); d.dismiss(); });
  await page.click('.btn-reset');
  assert.deepEqual(asked, ['确定要重置所有收集进度吗？']);
  assert.equal(await isDone(page, 1), true, 'cancel keeps the marks');
  page.once('dialog', (d) => d.accept());
  await page.click('.btn-reset');
  await page.waitForFunction(() => !document.querySelector('.chest-item.collected'));
  assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected')), null);
  assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected_portable')), '{"x":true}');
  await seg(page, 3, 'Y').click();
  assert.equal(await isDone(page, 3), false, 'X copied before the reset no longer counts');
  await seg(page, 1, 'Y').click();
  assert.equal(await isDone(page, 1), false);
  await seg(page, 1, 'X').click();
  assert.equal(await isDone(page, 1), true);
  await close();
});

test('stored text that is not a record reads as empty and is replaced on the next save', async () => {
  for (const bad of ['not json', '[1,2]', '5']) {
    const { page, logs, close } = await ready({ storage: { chest_collected: bad } });
    assert.equal(await page.locator('.chest-item.collected').count(), 0);
    await card(page, 2).locator('.chest-check').click();
    assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected')), '{"昆仑虚_路线一_1":true}');
    assert.ok(logs.some((l) => l.text === '保存收集状态: 1 条'));
    await close();
  }
  const { page, logs, close } = await ready({ storage: { chest_collected: '{"gone_key_0":true,"昆仑虚_路线一_0":true}' } });
  assert.ok(logs.some((l) => l.text === '读取收集状态: 2 条'), 'unknown keys are counted');
  assert.equal(await page.locator('.chest-item.collected').count(), 1);
  await close();
});

test('a busy clipboard flashes nothing and counts nothing', async () => {
  const { page, close } = await ready({ clock: true, bridge: { fail: { copy_to_clipboard: '剪贴板被其他程序占用，请稍后重试' } } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await seg(page, 1, 'X').click();
  await page.evaluate(() => { window.__bridgeConfig.fail = {}; });
  await seg(page, 1, 'Y').click();
  assert.equal(await isDone(page, 1), false, 'the failed X did not count');
  assert.equal(await settled(() => page.locator('.coord-seg.copied').count(), 1), 1, 'only the successful Y flashes');
  await close();
});

test('the flash lasts until 800 ms after the last click and never sticks', async () => {
  const { page, close } = await ready({ clock: true });
  const x = await card(page, 5).locator('.coord-seg').first().elementHandle();
  const rest = await x.innerText();
  await x.click();
  assert.equal(await settled(async () => (await x.innerText()).trim(), '已复制'), '已复制');
  await page.clock.runFor(500);
  await x.click();
  const copies = () => page.evaluate(() => window.__calls.filter(([cmd]) => cmd === 'copy_to_clipboard').length);
  await settled(copies, 2);
  await page.clock.runFor(500);
  assert.equal(await x.evaluate((b) => b.classList.contains('copied')), true, 'still on 500 ms after the second click');
  await page.clock.runFor(301);
  assert.equal(await x.innerText(), rest);
  assert.equal(await x.evaluate((b) => b.classList.contains('copied')), false);
  const one = await card(page, 5).locator('.pill-copy').elementHandle();
  const look = () => one.evaluate((b) => [b.classList.contains('copied'), b.innerHTML, getComputedStyle(b, '::before').maskImage]);
  const [, resting, icon] = await look();
  assert.match(icon, /^url\("data:image\/svg\+xml,/, 'the copy icon');
  await one.click();
  const [copied, flash, iconDuringFlash] = await look();
  assert.equal(copied, true);
  assert.match(flash, /^<svg /, 'the check mark');
  assert.equal(iconDuringFlash, 'none');
  await page.clock.runFor(801);
  assert.deepEqual(await look(), [false, resting, icon]);
  await close();
});

test('stat chips: fixed order, hero cards together, 南海 types by first entry', async () => {
  const { page, close } = await ready();
  // [text, has an icon, colour]
  const chips = () => page.locator('.stat-line .chip').evaluateAll((cs) => cs.map((c) => [c.textContent, getComputedStyle(c, '::before').maskImage.startsWith('url('), c.style.color]));
  const first = await chips();
  assert.deepEqual(first.map((c) => c[0]), ['宝箱 15', '琥珀 4', '英雄卡 10']);
  assert.ok(first.every((c) => c[1]), 'fixed chips have their icons');
  await go(page, '南海', '其他玩法');
  const other = await chips();
  assert.deepEqual(other.map((c) => c[0]), ['幽海探秘 5', '海草藏珍 4', '荧光水母 8', '暗海惊涛 3', '泡泡戏法 4', '沉海破蛟 4', '碧海赏径 1', '海螺之声 1']);
  assert.ok(other.every((c) => !c[1]), 'no icons on 南海 chips');
  for (const route of ['天曦王城', '昭暝纵面', '角戎台+神树']) {
    await go(page, '天羲遗城', route);
    assert.deepEqual((await chips()).map((c) => c[0].split(' ')[0]), ['宝箱', '赤金羽', '照片', '藏品'], route);
  }
  await go(page, '南海', '沧海寻珠');
  // (the count line ends with the route's own controls, which are no count)
  const lines = await page.locator('#chestList > div:not(.chest-item)').evaluateAll((ds) => ds.map((d) => [d.className,
    [...d.childNodes].filter((n) => !(n.classList && n.classList.contains('route-tools'))).map((n) => n.textContent).join('')]));
  assert.deepEqual(lines, [['route-hint', '📌 建议先开四个魔鬼鱼搭乘点'], ['stat-line', '沧海寻珠 81']]);
  await go(page, '汴京', '汴京小孩路线');
  assert.equal(await page.locator('.stat-line').count(), 0);
  assert.equal(await page.locator('.kid-hint').innerText(), '📌 先到汴京虹桥唐葫芦处买10个糖葫芦，给小孩后跟着小孩让他带你去找宝箱');
  const line = await card(page, 1).locator('.coord-line').evaluate((l) => [...l.children].map((c) => c.className + ':' + c.textContent));
  assert.deepEqual(line.map((s) => s.split(':')[0]), ['nav-tag', 'coord-pill', 'coord-arr', 'nav-tag', 'coord-pill']);
  assert.equal(line[0], 'nav-tag:👶小孩');
  await close();
});

test('cards: notes, challenge lines, new badges, type chips, text never markup', async () => {
  const { page, close } = await ready();
  assert.equal(await card(page, 1).locator('.chest-note').count(), 0, 'no line for 无');
  assert.equal(await page.locator('.new-badge').count(), 2, '昆仑虚 路线一 has two new points');
  let total = 0;
  for (const r of ['路线一', '路线二', '路线三', '路线四', '路线五']) {
    await go(page, '昆仑虚', '昆仑虚' + r);
    total += await page.locator('.new-badge').count();
  }
  assert.equal(total, 18);
  await go(page, '长生观', '长生村');
  const how = card(page, 3).locator('.how-line');
  assert.equal(await how.innerText(), '🎯 获取方式点开始再点起飞，踩气流和箭头指示去终点开宝箱');
  const chip = card(page, 3).locator('.type-chip');
  assert.deepEqual(await chip.evaluate((c) => [c.title, c.style.color, c.style.borderColor]), ['宝箱', 'rgb(240, 193, 91)', 'rgba(240, 193, 91, 0.4)']);
  // markup in catalogue text stays text
  await page.evaluate(() => {
    MAPS['沧州']['路线一'][0].desc = '<img src=x onerror="window.__pwned=1">';
    MAPS['沧州']['路线一'][0].type = '很长很长很长很长很长很长很长的<b>类型</b>+说英雄卡';
  });
  await go(page, '沧州');
  assert.equal(await card(page, 1).locator('.chest-note').innerText(), '<img src=x onerror="window.__pwned=1">');
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  const txt = card(page, 1).locator('.tc-txt');
  assert.ok(await txt.evaluate((t) => t.scrollWidth > t.clientWidth), 'a long type is cut');
  assert.ok((await card(page, 1).locator('.type-chip').evaluate((c) => c.getBoundingClientRect().width)) <= 160);
  await close();
});

test('portable mode keeps its own record', async () => {
  const { page, close } = await ready({ bridge: { portable: true }, storage: { chest_collected: '{"昆仑虚_路线一_0":true}' } });
  assert.equal(await isDone(page, 1), false);
  await card(page, 2).locator('.chest-check').click();
  page.once('dialog', (d) => d.accept());
  await page.click('.btn-reset');
  await page.waitForFunction(() => !document.querySelector('.chest-item.collected'));
  assert.equal(await page.evaluate(() => localStorage.getItem('chest_collected')), '{"昆仑虚_路线一_0":true}');
  await close();
});

test('tabs: labels, fades at both ends, wheel, keep-visible margin', async () => {
  // a monitor 372 px wide gives a window 360 px wide, narrower than the seven map tabs
  const { page, close } = await ready({ bridge: { monitor: { size: { width: 372, height: 1000 }, scaleFactor: 1 } } });
  assert.equal(await page.evaluate(() => innerWidth), 360);
  const labels = (id) => page.locator(`#${id} .route-tab`).allInnerTexts();
  assert.deepEqual(await labels('mapTabs'), ['昆仑虚', '汴京', '沧州', '长生观', '天羲遗城', '北山岛', '南海']);
  const hints = (id) => page.$eval('#' + id, (b) => [b.classList.contains('can-left'), b.classList.contains('can-right')]);
  assert.deepEqual(await hints('mapTabs'), [false, true]);
  const tab = page.locator('#mapTabs .route-tab:text-is("天羲遗城")');
  assert.ok(await tab.evaluate((t) => t.scrollWidth <= t.clientWidth), 'never shortened');
  await page.$eval('#mapTabs', (b) => { b.scrollLeft = b.scrollWidth; });
  await page.waitForFunction(() => mapTabs.classList.contains('can-left') && !mapTabs.classList.contains('can-right'));
  // a vertical wheel over the overflowing row scrolls it sideways, not the list
  await page.$eval('#mapTabs', (b) => { b.scrollLeft = 0; });
  const box = await page.locator('#mapTabs').boundingBox();
  await page.mouse.move(box.x + 50, box.y + box.height / 2);
  await page.mouse.wheel(0, 120);
  await page.waitForFunction(() => mapTabs.scrollLeft > 0);
  assert.equal(await page.$eval('#chestList', (l) => l.scrollTop), 0);
  const max = await page.$eval('#mapTabs', (b) => { b.scrollLeft = 0; return b.scrollWidth - b.clientWidth; });
  assert.ok(max > 12, `row overflows by ${max}`);
  await page.mouse.wheel(12, 4);
  await page.waitForFunction(() => mapTabs.scrollLeft > 0);
  assert.equal(await page.$eval('#mapTabs', (b) => b.scrollLeft), 12, 'the larger horizontal delta wins');
  // the selected tab is brought back to 8 px inside the row
  await go(page, '昆仑虚', '昆仑虚路线五');
  assert.ok(await page.$eval('#routeTabs', (b) => b.scrollWidth - b.clientWidth > 20), 'route row overflows');
  await page.$eval('#routeTabs', (b) => { b.scrollLeft = b.scrollWidth; });
  await page.click('#mapTabs .route-tab:text-is("昆仑虚")');
  const gap = await page.evaluate(() => routeTabs.querySelector('.active').getBoundingClientRect().left - routeTabs.getBoundingClientRect().left);
  assert.ok(Math.abs(gap - 8) < 1, `first route tab ${gap} px inside`);
  await go(page, '汴京');
  assert.deepEqual(await labels('routeTabs'), ['汴京路线一', '汴京路线二', '汴京路线三', '汴京小孩路线']);
  await go(page, '南海');
  assert.deepEqual(await labels('routeTabs'), ['沧海寻珠', '瀚海觅贝', '图鉴', '其他玩法']);
  await close();

  const wide = await ready();
  assert.deepEqual(await wide.page.$eval('#mapTabs', (b) => [b.classList.contains('can-left'), b.classList.contains('can-right')]), [false, false]);
  await wide.page.mouse.move(100, 70);
  await wide.page.mouse.wheel(0, 120); // nothing to scroll: the wheel keeps its normal effect
  assert.equal(await wide.page.$eval('#mapTabs', (b) => b.scrollLeft), 0);
  await wide.close();
});

test('tabs show finished/total after their labels, follow every change, and mark a finished route', async () => {
  // 北山岛/路线四 has 22 points: all but one finished; one more on 路线一, and a key of no point.
  const rec = { '昆仑虚_路线一_0': true, '昆仑虚_路线九_0': true };
  for (let i = 0; i < 21; i++) rec['北山岛_路线四_' + i] = true;
  const { page, close } = await ready({ storage: { chest_collected: JSON.stringify(rec), chest_collected_portable: '{"北山岛_路线一_0":true}' } });
  const tabs = (id) => page.$$eval(`#${id} .route-tab`, (ts) => ts.map((t) => [t.textContent, t.dataset.count, t.classList.contains('complete')]));
  // What the player sees after a label: the style sheet's text for the tab's count.
  const shown = (id) => page.$$eval(`#${id} .route-tab`, (ts) => ts.map((t) => getComputedStyle(t, '::after').content));
  const settled = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  assert.deepEqual(await tabs('mapTabs'), [
    ['昆仑虚', '1/465', false], ['汴京', '0/101', false], ['沧州', '0/50', false], ['长生观', '0/338', false],
    ['天羲遗城', '0/211', false], ['北山岛', '21/125', false], ['南海', '0/243', false]]);
  assert.deepEqual(await shown('mapTabs'), ['"1/465"', '"0/101"', '"0/50"', '"0/338"', '"0/211"', '"21/125"', '"0/243"']);
  assert.deepEqual((await tabs('routeTabs')).map((t) => t[1]), ['1/29', '0/39', '0/127', '0/153', '0/117']);
  assert.deepEqual(await page.locator('#routeTabs .route-tab').allInnerTexts(), ['昆仑虚路线一', '昆仑虚路线二', '昆仑虚路线三', '昆仑虚路线四', '昆仑虚路线五'], 'labels unchanged');

  await go(page, '北山岛', '北山岛路线四');
  assert.deepEqual((await tabs('routeTabs'))[3], ['北山岛路线四', '21/22', false]);
  await card(page, 22).locator('.chest-check').click(); // the last one, by its box
  assert.deepEqual(await tabs('routeTabs'), [
    ['北山岛路线一', '0/21', false], ['北山岛路线二', '0/23', false], ['北山岛路线三', '0/32', false],
    ['北山岛路线四', '22/22', true], ['北山岛路线五', '0/27', false]]);
  assert.deepEqual((await tabs('mapTabs'))[5], ['北山岛', '22/125', false]);
  // A finished route shows in the done colour, also while another route is selected.
  await go(page, '北山岛', '北山岛路线五');
  const ok = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--ok').trim());
  const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
  const done = page.locator('#routeTabs .route-tab:text-is("北山岛路线四")');
  // The tabs fade between colours (a CSS transition): read the colour once it has arrived.
  await done.evaluate((t) => Promise.all(t.getAnimations({ subtree: true }).map((a) => a.finished)));
  assert.equal(await done.evaluate((t) => getComputedStyle(t).color), rgb(ok));
  assert.equal(await done.evaluate((t) => getComputedStyle(t, '::after').color), rgb(ok));
  const open = page.locator('#routeTabs .route-tab:text-is("北山岛路线三")');
  assert.notEqual(await open.evaluate((t) => getComputedStyle(t).color), rgb(ok));

  // Copying both coordinates counts too; so does an untick, and a reset clears every count.
  await card(page, 1).locator('.coord-seg').first().click();
  await card(page, 1).locator('.coord-seg').nth(1).click();
  assert.equal((await tabs('routeTabs'))[4][1], '1/27');
  await card(page, 1).locator('.chest-check').click();
  assert.equal((await tabs('routeTabs'))[4][1], '0/27');
  page.once('dialog', (d) => d.accept());
  await page.click('.btn-reset');
  await page.waitForFunction(() => document.querySelector('#mapTabs .route-tab:nth-child(6)').dataset.count === '0/125');
  assert.deepEqual((await tabs('routeTabs'))[3], ['北山岛路线四', '0/22', false]);
  await settled();
  // The counts sit under the labels: the seven map tabs still share a 500 px window.
  assert.deepEqual(await page.$eval('#mapTabs', (b) => [b.scrollWidth <= b.clientWidth, b.className]), [true, 'route-tabs']);
  await close();
});

// [scrollTop, top of each card] once the list has settled; the helper is shared with the
// same check inside the Linux host.
const LIST_VIEW = readFileSync(new URL('../e2e/list_view_check.js', import.meta.url), 'utf8');
const settledView = (page) => page.evaluate(() => settledListView());
// Clicks where the control stands, as a player does. locator.click() would scroll the list
// itself when it finds the control moving for a frame (it retries with scrollIntoView), which
// is the very thing measured here.
const clickInPlace = async (page, locator) => {
  const box = await locator.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
};

test('the list keeps its scroll position across redraws, at both scales', async () => {
  const { page, close } = await ready();
  await page.addScriptTag({ content: LIST_VIEW });
  for (const scale of [1, 2]) {
    if (scale === 2) await toggleScale(page);
    await go(page, '昆仑虚', '昆仑虚路线四');
    await page.$eval('#chestList', (l) => { l.scrollTop = 3000; });
    const [top, before] = await settledView(page);
    const n = before.findIndex((y) => y > 40) + 1; // the first card wholly in view, 1-based
    assert.ok(n > 20, `scrolled deep: card ${n}`);
    for (const step of ['tick', 'untick']) {
      await clickInPlace(page, card(page, n).locator('.chest-check'));
      assert.equal(await isDone(page, n), step === 'tick', `scale ${scale}, ${step} landed`);
      await page.mouse.move(0, 0); // a hovered card rises by a pixel
      const [topAfter, after] = await settledView(page);
      assert.equal(topAfter, top, `scale ${scale}, ${step}`);
      // everything down to the redrawn card stays where it was (the card itself may grow)
      assert.deepEqual(after.slice(0, n), before.slice(0, n), `scale ${scale}, ${step}`);
    }
    // a route switch keeps the offset; a list too short for it shows its end
    await page.click('#routeTabs .route-tab:text-is("昆仑虚路线三")');
    assert.equal((await settledView(page))[0], top, `scale ${scale}`);
    await page.click('#routeTabs .route-tab:text-is("昆仑虚路线一")');
    await settledView(page);
    assert.ok(await page.$eval('#chestList', (l) => l.scrollTop > 0 &&
      l.lastElementChild.getBoundingClientRect().bottom <= l.getBoundingClientRect().bottom + 1), `scale ${scale}`);
  }
  await close();
});

test('a copy answered after an untick or a reset does not count', async () => {
  // what happens while the clipboard has not answered X yet
  const cases = [
    ['tick and untick', async (page) => {
      await card(page, 1).locator('.chest-check').click();
      await card(page, 1).locator('.chest-check').click();
    }],
    ['reset', async (page) => {
      page.once('dialog', (d) => d.accept());
      await page.click('.btn-reset');
    }],
  ];
  for (const [name, meanwhile] of cases) {
    const { page, close } = await ready({ bridge: { hold: ['copy_to_clipboard'] } });
    await seg(page, 1, 'X').click();
    await meanwhile(page);
    await page.evaluate(() => { window.__bridgeConfig.hold = []; window.__release('copy_to_clipboard'); });
    await seg(page, 1, 'Y').click();
    assert.equal(await isDone(page, 1), false, `${name}: X was copied for the state before`);
    await seg(page, 1, 'X').click();
    assert.equal(await isDone(page, 1), true, name);
    await close();
  }
});

test("a list too short for the scroll offset shows its real end, whatever the cards' real height", async () => {
  // stand-ins for font sets whose cards come out taller or shorter than the height assumed
  // for cards never laid out
  const fonts = [['taller cards', '.chest-head{padding-bottom:14px}'], ['shorter cards', '.coord-seg{padding-top:1px;padding-bottom:1px}'], ['as shipped', '']];
  for (const [name, css] of fonts) {
    const { page, close } = await ready();
    await page.addScriptTag({ content: LIST_VIEW });
    if (css) await page.addStyleTag({ content: css });
    for (const scale of [1, 2]) {
      if (scale === 2) await toggleScale(page);
      await go(page, '昆仑虚', '昆仑虚路线三');
      await page.$eval('#chestList', (l) => { l.scrollTop = 1e6; });
      await settledView(page);
      await page.click('#routeTabs .route-tab:text-is("昆仑虚路线一")');
      await settledView(page);
      const [gap, top] = await page.$eval('#chestList', (l) => [l.getBoundingClientRect().bottom - l.lastElementChild.getBoundingClientRect().bottom, l.scrollTop]);
      assert.ok(top > 0 && gap >= -1, `${name}, scale ${scale}: last card ends ${-gap} px below the list's view`);
    }
    await close();
  }
});

test('coordinates and colours go into the markup as text', async () => {
  const bad = (n) => `1"><img src=x onerror="window.__pwned=${n}">`;
  // where a catalogue or table value is changed; the route that shows it
  const cases = [
    ['x', (b) => { MAPS['沧州']['路线一'][0].x = b; }, '沧州', '路线一'],
    ['z', (b) => { MAPS['南海']['沧海寻珠'][0].z = b; }, '南海', '沧海寻珠'],
    ['lead-in y', (b) => { MAPS['沧州']['松鼠宝箱'][0].sqY = b; }, '沧州', '松鼠宝箱'],
    ['type colour', (b) => { TYPE_COLORS['宝箱'] = b; }, '沧州', '路线二'],
    ['chip colour', (b) => { STAT_CHIPS[0][2] = b; }, '北山岛', null],
  ];
  const { page, close } = await ready();
  for (const [i, [name, change, map, route]] of cases.entries()) {
    await page.evaluate(([f, b]) => (0, eval)(`(${f})`)(b), [change.toString(), bad(i)]);
    await go(page, map, route && (map === '南海' ? route : map + route));
    assert.equal(await page.locator('#chestList img').count(), 0, name);
    assert.equal(await page.evaluate(() => window.__pwned), undefined, name);
  }
  await close();
});
