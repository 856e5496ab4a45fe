// The page from the keyboard alone, with real key presses: the tabs, the list across its
// redraws, the About dialog, and every control's accessible name; headless Chromium.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';

after(closeBrowser);

const ready = async (opts) => {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return o;
};
// What has the focus: [the tab row, card key or 'about' it lies in, and a short name of the element].
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  if (!el || el === document.body) return ['body', ''];
  const card = el.closest('.chest-item'), row = el.closest('.route-tabs');
  const where = card ? card.dataset.key : row ? row.id : el.closest('.about-overlay') ? 'about' : el.closest('.title-bar') ? 'title' : '?';
  return [where, el.classList.contains('chest-check') ? 'box' : el.getAttribute('aria-label') || el.title || el.textContent.trim()];
});
const press = async (page, ...keys) => { for (const k of keys) await page.keyboard.press(k); };

test('tabs are reached with Tab, chosen with Enter or Space, and say which one is current', async () => {
  const { page, close } = await ready();
  await page.focus('.btn-close');
  await press(page, 'Tab');
  assert.deepEqual(await focused(page), ['mapTabs', '昆仑虚']);
  await press(page, 'Tab', 'Enter');
  assert.deepEqual(await focused(page), ['mapTabs', '汴京'], 'the chosen tab keeps the focus');
  const current = (id) => page.$$eval(`#${id} [aria-current="true"]`, (ts) => ts.map((t) => [t.textContent, t.getAttribute('role')]));
  assert.deepEqual(await current('mapTabs'), [['汴京', 'button']]);
  assert.deepEqual(await current('routeTabs'), [['汴京路线一', 'button']]);
  await press(page, 'Tab');
  assert.deepEqual(await focused(page), ['mapTabs', '沧州'], 'Tab goes on from the chosen tab');
  await press(page, 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', 'Tab', ' ');
  assert.deepEqual(await focused(page), ['routeTabs', '汴京路线二']);
  assert.deepEqual(await current('routeTabs'), [['汴京路线二', 'button']]);
  assert.equal(await page.$eval('.chest-item', (c) => c.dataset.key), '汴京_路线二_0', 'Space chose the route');
  assert.equal(await page.$eval('#chestList', (l) => l.scrollTop), 0, 'Space on a tab does not scroll the list');
  await press(page, 'Tab', 'Tab', 'Tab');
  assert.deepEqual(await focused(page), ['?', '跳到下一个未完成的点'], "on from the route tabs to the route's own controls");
  await press(page, 'Tab', 'Tab', 'Tab');
  assert.deepEqual(await focused(page), ['?', '搜索'], 'the last of them opens the search');
  await press(page, 'Tab');
  assert.deepEqual(await focused(page), ['汴京_路线二_0', 'box'], 'then into the list');
  await close();
});

test('a redraw keeps the focus where it was: Tab goes on from the card just changed', async () => {
  const { page, close } = await ready();
  await page.locator('.chest-item').nth(19).locator('.chest-check').focus();
  await press(page, 'Space');
  assert.equal(await page.locator('.chest-item').nth(19).evaluate((c) => c.classList.contains('collected')), true);
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_19', 'box']);
  await press(page, 'Tab');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_19', '校正坐标'], "on from #20's box to its next control");
  await press(page, 'Tab');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_20', 'box'], '#20 is done, its copy buttons are off: on to #21');
  await press(page, 'Shift+Tab', 'Shift+Tab', 'Space', 'Tab');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_19', 'X:800'], 'unticked: on to its X');
  // Copying X and Y from the keyboard finishes the card; the focus stays on the card.
  await press(page, 'Enter', 'Tab', 'Enter');
  await page.waitForFunction(() => document.querySelectorAll('.chest-item')[19].classList.contains('collected'));
  assert.equal((await focused(page))[0], '昆仑虚_路线一_19');
  await close();
});

test('the About dialog takes the focus, keeps it, closes with Esc and gives it back', async () => {
  const { page, close } = await ready();
  await page.focus('.btn-about');
  await press(page, 'Enter');
  assert.deepEqual(await focused(page), ['about', '关闭']);
  assert.equal(await page.locator('[role="dialog"][aria-modal="true"]').count(), 1);
  // Behind it nothing can be reached: Tab goes round the dialog (the page's end counts as a stop).
  const stops = [];
  for (let i = 0; i < 14; i++) {
    await press(page, 'Tab');
    stops.push((await focused(page))[0]);
  }
  assert.ok(stops.every((w) => w === 'about' || w === 'body'), stops.join());
  assert.ok(await page.$eval('.btn-reset', (b) => b.closest('[inert]') !== null), 'the page behind is inert');
  // A link presses like a button and the dialog stays.
  await page.locator('.about-link').first().focus();
  await press(page, 'Enter');
  await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'open_url'));
  assert.equal(await page.locator('.about-overlay').count(), 1);
  // A second opening makes no second dialog.
  await page.evaluate(() => showAbout());
  assert.equal(await page.locator('.about-overlay').count(), 1);
  await press(page, 'Escape');
  assert.equal(await page.locator('.about-overlay').count(), 0);
  assert.deepEqual(await focused(page), ['title', '关于']);
  assert.equal(await page.locator('[inert]').count(), 0);
  // The mouse closes it as before: a click beside the card.
  await page.click('.btn-about');
  await page.mouse.click(5, 590);
  assert.equal(await page.locator('.about-overlay').count(), 0);
  await close();
});

test('every control has a name: boxes "#N 完成", the cross "关闭", title-bar buttons their tooltips', async () => {
  const { page, close } = await ready();
  await page.locator('.chest-item').nth(19).scrollIntoViewIfNeeded();
  assert.equal(await page.getByRole('checkbox', { name: '#20 完成', exact: true }).count(), 1);
  for (const title of await page.$$eval('.win-btn', (bs) => bs.map((b) => b.title))) {
    const btn = page.locator('.title-bar').getByRole('button', { name: title, exact: true });
    assert.equal(await btn.evaluate((b) => b.title), title);
  }
  await page.click('.btn-about');
  assert.equal(await page.locator('.about-overlay').getByRole('button', { name: '关闭', exact: true }).count(), 1);
  assert.equal(await page.locator('.about-overlay').getByRole('button', { name: /↗$/ }).count(), 3, 'the three links');
  assert.equal(await page.getByRole('dialog', { name: '关于' }).count(), 1);
  await close();
});

// About holds the product and its credits with the self-check; what the player keeps and carries
// (progress backups and catalogue data) is in the 数据 dialog, which gives the focus back to its button.
test('数据 holds the backups and the catalogue data, About does not; each gives the focus back to its button', async () => {
  const { page, close } = await ready();
  await page.click('.btn-about');
  assert.equal(await page.locator('.about-overlay #btnExport, .about-overlay #btnImportCatalogue').count(), 0);
  assert.equal(await page.locator('.about-overlay #btnSelfCheck').count(), 1);
  await press(page, 'Escape');
  await page.focus('.btn-data');
  await press(page, 'Enter');
  const dialog = page.getByRole('dialog', { name: '数据' });
  await dialog.waitFor();
  assert.deepEqual(await dialog.locator('button').evaluateAll((bs) => bs.map((b) => b.textContent)),
    ['×', '导出进度', '导入进度', '撤销导入', '导出校正', '导入目录数据', '撤销目录导入']);
  assert.match(await dialog.innerText(), /当前存档：默认/);
  assert.deepEqual(await focused(page), ['about', '关闭']);
  await press(page, 'Escape');
  assert.deepEqual(await focused(page), ['title', '数据']);
  await close();
});

const activeId = (page) => page.evaluate(() => document.activeElement.id);

test('Enter or Space on 地图/列表 and 隐藏已完成 keeps the focus on the control', async () => {
  const { page, close } = await ready();
  // [control, key, what it shows afterwards]
  const cases = [
    ['btnView', 'Enter', () => page.$eval('#btnView', (b) => [b.textContent, !!document.querySelector('.route-map')]), ['列表', true]],
    ['btnView', 'Space', () => page.$eval('#btnView', (b) => [b.textContent, !!document.querySelector('.route-map')]), ['地图', false]],
    ['btnHideDone', 'Enter', () => page.$eval('#btnHideDone', (b) => b.getAttribute('aria-pressed')), 'true'],
    ['btnHideDone', 'Space', () => page.$eval('#btnHideDone', (b) => b.getAttribute('aria-pressed')), 'false'],
  ];
  for (const [id, key, shown, want] of cases) {
    await page.focus('#' + id);
    await press(page, key);
    assert.deepEqual(await shown(), want, `${id} ${key}`);
    assert.equal(await activeId(page), id, `${id} ${key} keeps the focus`);
    if (id !== 'btnView' || key !== 'Enter') continue;
    // On the map, a spot with the keyboard keeps it through a redraw (a tick in another window).
    await page.locator('.map-dot').nth(3).focus();
    await page.evaluate(() => toggleCollect('昆仑虚_路线一_0', true));
    assert.equal(await page.evaluate(() => document.activeElement.dataset.label), '#4');
    await page.focus('#btnView');
  }
  // Tab goes on from there: from 隐藏已完成 to 地图 and 搜索, then into the first card.
  await press(page, 'Tab');
  assert.equal(await activeId(page), 'btnView');
  await press(page, 'Tab');
  assert.equal(await activeId(page), 'btnSearch');
  await press(page, 'Tab');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_0', 'box']);
  await close();
});

test('with finished cards hidden, a card finished from the keyboard gives the focus to the next card', async () => {
  const { page, close } = await ready({ storage: { ui_hide_done: '1' } });
  const box = (n) => page.locator(`.chest-item[data-key="昆仑虚_路线一_${n - 1}"] .chest-check`);
  await box(3).focus();
  await press(page, 'Space');
  assert.equal(await page.locator('.chest-item[data-key="昆仑虚_路线一_2"]').count(), 0, '#3 is hidden');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_3', 'box'], "on #4's box");
  await press(page, 'Tab');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_3', 'X:254'], 'Tab goes on from there');
  // Copying X and Y finishes #4 as well: on to #5.
  await press(page, 'Enter', 'Tab', 'Enter');
  await page.waitForFunction(() => !document.querySelector('.chest-item[data-key="昆仑虚_路线一_3"]'));
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_4', 'box']);
  // The last card hands the focus back to the one before it.
  await box(29).focus();
  await press(page, 'Space');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_27', 'box']);
  await close();
});

test('Esc, 取消, 保存 and 恢复原值 in the editor give the focus back to its ✎', async () => {
  const { page, close } = await ready();
  const open = async () => {
    await page.locator('.chest-item').nth(1).locator('.fix-edit').focus();
    await press(page, 'Enter');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.f), 'x', 'the editor takes the focus');
  };
  const back = ['昆仑虚_路线一_1', '校正坐标'];
  await open();
  await press(page, 'Escape');
  assert.deepEqual(await focused(page), back, 'Esc');
  await open();
  await page.focus('.fix-cancel');
  await press(page, 'Enter');
  assert.deepEqual(await focused(page), back, '取消');
  await open();
  await press(page, 'Control+a', '9', '0', '1', 'Enter');
  assert.equal(await page.locator('.chest-item').nth(1).locator('.fix-badge').count(), 1, 'saved');
  assert.deepEqual(await focused(page), back, 'Enter saves');
  await open();
  await page.focus('.fix-restore');
  await press(page, 'Enter');
  assert.equal(await page.locator('.chest-item').nth(1).locator('.fix-badge').count(), 0, 'restored');
  assert.deepEqual(await focused(page), back, '恢复原值');
  assert.equal(await page.locator('.fix-editor').count(), 0);
  await close();
});

test('a redraw while the editor is open keeps it, what was typed in it and where the caret was', async () => {
  const { page, close } = await ready({ storage: { ui_hide_done: '1' } });
  const editor = page.locator('.chest-item[data-key="昆仑虚_路线一_1"] .fix-editor');
  await page.locator('.chest-item').nth(1).hover();
  await page.locator('.chest-item').nth(1).locator('.fix-edit').click();
  await press(page, 'Control+a', '1', '2');
  // A redraw from elsewhere while typing (a tick that another window makes draws the same way).
  await page.evaluate(() => toggleCollect('昆仑虚_路线一_5', true));
  assert.equal(await editor.count(), 1);
  await press(page, '3');
  assert.equal(await editor.locator('[data-f="x"]').inputValue(), '123', 'typing goes on where it was');
  // A tick of another card with the mouse; then of the edited card itself, which stays drawn
  // with its editor although finished cards are hidden.
  await page.locator('.chest-item[data-key="昆仑虚_路线一_3"] .chest-check').click();
  await page.locator('.chest-item[data-key="昆仑虚_路线一_1"] .chest-check').click();
  assert.equal(await editor.count(), 1);
  assert.equal(await editor.locator('[data-f="x"]').inputValue(), '123');
  await editor.locator('[data-f="x"]').press('Enter');
  assert.equal(await page.locator('.fix-editor').count(), 0);
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('catalogue_corrections')).maps['昆仑虚']['路线一'][1].x), 123);
  await close();
});
