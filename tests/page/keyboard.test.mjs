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
