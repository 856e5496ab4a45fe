// Page shell, start-up, window controls and About dialog, in headless Chromium.
/* global btnMin -- an element id, which the page's callbacks reach as a global */
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser, PAGE_SOURCE } from './harness.mjs';

after(closeBrowser);
const calls = (page) => page.evaluate(() => window.__calls);
const settled = (page) => page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
const invokes = async (page, cmd) => (await calls(page)).filter((c) => c[0] === cmd).map((c) => c[1]);

test('start-up asks in order and fixes the storage keys (normal and portable)', async () => {
  for (const portable of [false, true]) {
    const storage = { ui_scale: '2', ui_scale_portable: '2', chest_collected: '{"昆仑虚_路线一_0":true}', chest_collected_portable: '{"昆仑虚_路线一_1":true}' };
    const { page, logs, close } = await openPage({ bridge: { portable }, storage });
    await settled(page);
    const seq = (await calls(page)).map((c) => c[0]);
    assert.deepEqual(seq.slice(0, 4), ['getVersion', 'is_portable', 'currentMonitor', 'resize_window']);
    assert.deepEqual((await calls(page))[3][1], { width: 500, height: 600 });
    const st = await page.evaluate(() => ({ ...localStorage }));
    const mine = portable ? 'ui_scale_portable' : 'ui_scale', other = portable ? 'ui_scale' : 'ui_scale_portable';
    assert.equal(st[mine], undefined, `${mine} removed`);
    assert.equal(st[other], '2', `${other} left alone`);
    assert.equal(st.ui_surf, '0');
    const done = await page.$$eval('.chest-item', (els) => els.map((e) => e.classList.contains('collected')));
    assert.deepEqual(done.slice(0, 2), portable ? [false, true] : [true, false]);
    assert.equal(await page.evaluate(() => STORAGE_KEY), portable ? 'chest_collected_portable' : 'chest_collected');
    assert.ok(logs.some((l) => l.text === '读取收集状态: 1 条'));
    assert.equal(await page.evaluate(() => document.documentElement.style.zoom), '1');
    await close();
  }
});

test('"ui_surf" restores the opacity level only for 0..3', async () => {
  const table = { '2': 2, '3': 3, '2x': 2, '4': 0, '-1': 0, '': 0, 'abc': 0, [undefined]: 0 };
  for (const [stored, idx] of Object.entries(table)) {
    const { page, close } = await openPage({ storage: stored === 'undefined' ? {} : { ui_surf: stored } });
    await settled(page);
    assert.equal(await page.evaluate(() => opacityIdx), idx, `ui_surf=${stored}`);
    assert.equal(await page.evaluate(() => localStorage.getItem('ui_surf')), String(idx));
    await close();
  }
});

test('opacity cycles 100/90/80/70 % with --surf-bg and the stored index', async () => {
  const { page, close } = await openPage();
  await settled(page);
  const want = [['0.7778', '90', '1'], ['0.5556', '80', '2'], ['0.3333', '70', '3'], ['1.0000', '100', '0']];
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--surf-bg')), '1.0000');
  for (const [bg, pct, idx] of want) {
    await page.click('#btnOpacity');
    const got = await page.evaluate(() => [document.documentElement.style.getPropertyValue('--surf-bg'),
      document.getElementById('btnOpacity').title, localStorage.getItem('ui_surf')]);
    assert.deepEqual(got, [bg, `不透明度 ${pct}%（点击切换）`, idx]);
  }
  await close();
});

test('scale sizes follow the monitor limits, unrounded', async () => {
  const table = [
    [null, [500, 600], [1000, 1200]],
    [{ size: { width: 1920, height: 1080 }, scaleFactor: 1 }, [500, 600], [1000, 1050]],
    [{ size: { width: 1920, height: 1080 }, scaleFactor: 1.25 }, [500, 600], [1000, 834]],
    [{ size: { width: 1366, height: 768 }, scaleFactor: 1.5 }, [500, 482], [1366 / 1.5 - 12, 482]],
    [{ size: { width: 280, height: 350 }, scaleFactor: 1 }, [300, 400], [300, 400]],
  ];
  for (const [monitor, f1, f2] of table) {
    const { page, close } = await openPage({ bridge: { monitor } });
    await settled(page);
    await page.click('#btnMax');
    await page.waitForFunction(() => document.getElementById('btnMax').title === '恢复小尺寸 (1x)');
    await page.click('#btnMax');
    await page.waitForFunction(() => document.getElementById('btnMax').title === '放大界面到 2 倍');
    const sizes = (await invokes(page, 'resize_window')).map((a) => [a.width, a.height]);
    assert.deepEqual(sizes, [f1, f2, f1], JSON.stringify(monitor));
    assert.equal(await page.evaluate(() => document.documentElement.style.zoom), '1');
    await close();
  }
});

test('collapse sizes the window to the title bar, and keeps trying when resizing fails', async () => {
  const { page, close } = await openPage();
  await settled(page);
  const barH = await page.evaluate(() => document.querySelector('.title-bar').getBoundingClientRect().height);
  await page.click('#btnMin');
  await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'resize_window').length === 2);
  let last = (await invokes(page, 'resize_window')).at(-1);
  assert.deepEqual(last, { width: 500, height: Math.round(barH - 1) }, 'collapsed, the bar has no bottom border');
  assert.equal(await page.evaluate(() => [document.body.className, btnMin.title].join('|')), 'collapsed|展开');
  assert.equal(await page.$eval('#chestList', (e) => getComputedStyle(e).display), 'none');
  await page.click('#btnMin'); // expand: full size again
  await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'resize_window').length === 3);
  assert.deepEqual((await invokes(page, 'resize_window')).at(-1), { width: 500, height: 600 });

  // factor 2: the bar shows twice as high, at the same width as the last scale step
  await page.click('#btnMax');
  await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'resize_window').length === 4);
  await page.click('#btnMin');
  await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'resize_window').length === 5);
  last = (await invokes(page, 'resize_window')).at(-1);
  assert.equal(last.width, 1000);
  assert.ok(Math.abs(last.height - 2 * (barH - 1)) <= 1, `${last.height} vs ${2 * (barH - 1)}`);
  await close();

  const failing = await openPage({ bridge: { fail: { resize_window: 'no window' } } });
  await settled(failing.page);
  await failing.page.click('#btnMin');
  await failing.page.waitForFunction(() => document.body.classList.contains('collapsed'));
  await failing.page.waitForTimeout(50);
  assert.ok(failing.logs.some((l) => l.type === 'warning' && l.text.startsWith('resize skip:')));
  assert.equal(await failing.page.evaluate(() => [lastLogical.w, lastLogical.h].join('x')), '500x600');
  assert.equal(await failing.page.evaluate(() => btnMin.title), '展开');
  await failing.close();
});

test('collapse height falls back to 46 when the bar cannot be measured, and is never below 30', async () => {
  const { page, close } = await openPage();
  await settled(page);
  await page.evaluate(() => { document.querySelector('.title-bar').getBoundingClientRect = () => ({ width: 0, height: 0 }); });
  await page.click('#btnMin');
  await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'resize_window').length === 2);
  assert.equal((await invokes(page, 'resize_window')).at(-1).height, 46);
  await page.click('#btnMin');
  await page.evaluate(() => { document.querySelector('.title-bar').getBoundingClientRect = () => ({ width: 500, height: 5 }); });
  await page.click('#btnMin');
  await page.waitForFunction(() => window.__calls.filter((c) => c[0] === 'resize_window').length === 4);
  assert.equal((await invokes(page, 'resize_window')).at(-1).height, 30);
  await close();
});

test('pin flips the flag and the button together', async () => {
  const { page, close } = await openPage({ bridge: { fail: { set_always_on_top: 'refused' } } });
  await settled(page);
  await page.click('#btnPin');
  assert.equal(await page.$eval('#btnPin', (b) => b.classList.contains('active')), false);
  await page.click('#btnPin');
  assert.equal(await page.$eval('#btnPin', (b) => b.classList.contains('active') && b.title === '置顶'), true);
  assert.deepEqual(await invokes(page, 'set_always_on_top'), [{ flag: false }, { flag: true }]);
  await page.click('.btn-close');
  assert.deepEqual(await invokes(page, 'close_window'), [null]);
  await close();
});

test('About opens with the version, links stay inside, closes by overlay or ×', async () => {
  const { page, close } = await openPage({ bridge: { version: '9.9.9' } });
  await settled(page);
  await page.click('.btn-about');
  const text = await page.evaluate(() => document.body.lastElementChild.innerText);
  assert.match(text, /Tarrowin\s+v9\.9\.9\s+作者 · .+「Brimlet」/);
  const links = await page.$$eval('.about-link', (ls) => ls.map((l) => l.textContent));
  assert.equal(links.length, 3);
  for (const l of links) assert.match(l, /^[a-z0-9.-]+\/[a-z]+\/[0-9a-f]{32}\/ ↗$/);
  await page.click('.about-link >> nth=1');
  const opened = await invokes(page, 'open_url');
  assert.equal(opened.length, 1);
  assert.match(opened[0].url, /^https:\/\/.+\/[0-9a-f]{32}\/$/);
  const overlay = () => page.evaluate(() => [...document.body.children].some((c) => c.style.zIndex === '999'));
  assert.equal(await overlay(), true, 'a link click leaves the dialog open');
  await page.mouse.click(250, 20); // over the title bar: closes the dialog, presses nothing
  assert.equal(await overlay(), false);
  assert.equal(await page.$eval('#btnPin', (b) => b.classList.contains('active')), true);
  await page.click('.btn-about');
  await page.click('text=×');
  assert.equal(await overlay(), false);
  await close();
});

test('degraded mode: warnings per call, built-in version, browser clipboard and links', async () => {
  const { page, logs, close } = await openPage({ bridge: false, ownContext: true });
  await settled(page);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  assert.equal(await page.evaluate(() => [APP_VERSION, IS_PORTABLE, STORAGE_KEY, document.documentElement.style.zoom].join('|')), '1.1.0|false|chest_collected|1');
  const warns = () => logs.filter((l) => l.type === 'warning').map((l) => l.text);
  assert.deepEqual(warns(), ['Bridge API 不可用，使用降级模式: is_portable', 'Bridge API 不可用，使用降级模式: resize_window']);
  await page.click('.coord-seg >> nth=0');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '76');
  await page.click('.coord-seg >> nth=0');
  assert.equal(warns().filter((w) => w.endsWith('copy_to_clipboard')).length, 2, 'once per call');
  assert.equal(await page.evaluate(() => invoke('copy_to_clipboard', { value: '' })), undefined);
  await page.context().route('https://example.invalid/**', (r) => r.fulfill({ body: 'profile' }));
  const popup = page.waitForEvent('popup');
  await page.evaluate(() => openUrl('https://example.invalid/'));
  const opened = await popup;
  await opened.waitForLoadState();
  assert.equal(opened.url(), 'https://example.invalid/');
  await close();
});

test('a bridge installed after the script started is found by later calls', async () => {
  const { page, logs, close } = await openPage({ bridge: { lateBridgeMs: 300 } });
  await settled(page);
  assert.ok(logs.some((l) => l.text === 'Bridge API 不可用，使用降级模式: is_portable'));
  await page.waitForFunction(() => window.__BRIDGE__);
  await page.click('#btnPin');
  assert.deepEqual(await invokes(page, 'set_always_on_top'), [{ flag: false }]);
  await close();
});

test('an empty or failing version answer keeps 1.1.0', async () => {
  for (const bridge of [{ version: '' }, { versionFails: true }]) {
    const { page, close } = await openPage({ bridge });
    await settled(page);
    assert.equal(await page.evaluate(() => APP_VERSION), '1.1.0');
    await close();
  }
});

const resizes = async (page) => (await invokes(page, 'resize_window')).map((a) => [a.width, a.height]);
const calledTimes = (page, cmd, n) => page.waitForFunction(([c, k]) => window.__calls.filter((x) => x[0] === c).length === k, [cmd, n]);

test('a portable copy never touches the normal record, whenever its bridge and its answer come', async () => {
  const normal = '{"昆仑虚_路线一_0":true}';
  // how the bridge arrives; what is pressed while start-up still waits for the portable answer
  const cases = [
    ['bridge in place, reset pressed before the answer', { hold: ['is_portable'] }, 'reset'],
    ['bridge injected 300 ms after the script started', { lateBridgeMs: 300 }, null],
    ['bridge injected late, answer held, reset pressed meanwhile', { lateBridgeMs: 300, hold: ['is_portable'] }, 'reset'],
  ];
  for (const [name, bridge, press] of cases) {
    const { page, close } = await openPage({ bridge: { portable: true, ...bridge }, drawn: false,
      storage: { chest_collected: normal, chest_collected_portable: '{"昆仑虚_路线一_2":true}' } });
    if (bridge.hold) {
      await page.waitForFunction(() => window.__held && window.__held.length === 1);
      if (press === 'reset') {
        page.once('dialog', (d) => d.accept());
        await page.click('.btn-reset');
      }
      await page.evaluate(() => window.__release('is_portable'));
    }
    await settled(page);
    assert.equal(await page.evaluate(() => STORAGE_KEY), 'chest_collected_portable', name);
    await page.locator('.chest-item >> nth=4 >> .chest-check').click();
    const st = await page.evaluate(() => [localStorage.getItem('chest_collected'), localStorage.getItem('chest_collected_portable')]);
    assert.equal(st[0], normal, `${name}: the normal record is untouched`);
    assert.equal(st[1], press === 'reset' ? '{"昆仑虚_路线一_4":true}' : '{"昆仑虚_路线一_2":true,"昆仑虚_路线一_4":true}', name);
    await close();
  }
});

test('window sizes: the last one asked for holds, also while start-up waits for the monitor', async () => {
  // what is clicked while start-up's size step waits; the size that must hold
  const cases = [
    ['collapse', '#btnMin', (w, h) => w === 500 && h < 100],
    ['scale 2', '#btnMax', (w, h) => w === 1000 && h === 1200],
  ];
  for (const [name, button, holds] of cases) {
    const { page, close } = await openPage({ bridge: { hold: ['currentMonitor'] }, drawn: false });
    await calledTimes(page, 'currentMonitor', 1);
    await page.click(button);
    if (name === 'scale 2') {
      await calledTimes(page, 'currentMonitor', 2);
      await page.evaluate(() => window.__release('currentMonitor', 'last'));
    }
    await page.evaluate(() => window.__release('currentMonitor'));
    await settled(page);
    await page.waitForTimeout(100); // any size step still under way sends its request
    const sent = await resizes(page);
    assert.ok(holds(...sent.at(-1)), `${name}: ${JSON.stringify(sent)}`);
    await close();
  }
});

test('the page starts when its style sheet cannot take the icon rules', async () => {
  const cases = [
    ['no style sheet', (html) => html.replace(/<style[^>]*>[\s\S]*?<\/style>/, '')],
    ['a sheet refusing rules', (html) => html.replace('<script>', '<script>CSSStyleSheet.prototype.insertRule = () => { throw new DOMException("refused", "SecurityError"); };\n')],
  ];
  for (const [name, edit] of cases) {
    const { page, errors, close } = await openPage({ html: edit(PAGE_SOURCE()) });
    await settled(page);
    assert.deepEqual(errors, [], name);
    assert.equal(await page.locator('#mapTabs .route-tab').count(), 7, name);
    await close();
  }
});

test('host messages: click-through marks the title bar and dims the page; a notice shows once and closes', async () => {
  const { page, errors, close } = await openPage({ clock: true });
  await settled(page);
  await page.waitForFunction(() => window.__hostHandlers.length === 1);
  const look = () => page.evaluate(() => ({
    mark: getComputedStyle(document.getElementById('clickThroughMark')).display !== 'none',
    opacity: getComputedStyle(document.body).opacity,
    notice: getComputedStyle(document.getElementById('hostNotice')).display !== 'none' ? document.getElementById('hostNotice').textContent : null,
  }));
  const send = (name, value) => page.evaluate(([n, v]) => window.__hostMessage(n, v), [name, value]);
  assert.deepEqual(await look(), { mark: false, opacity: '1', notice: null });

  await send('click_through', true);
  assert.deepEqual(await look(), { mark: true, opacity: '0.6', notice: null });
  assert.equal(await page.$eval('.app-title', (t) => t.textContent), 'Quillomar(Brimlet免费版)穿透');
  for (const off of [false, 'true', 1, null]) {
    await send('click_through', true);
    await send('click_through', off);
    assert.deepEqual(await look(), { mark: false, opacity: '1', notice: null }, `click_through ${JSON.stringify(off)}`);
  }

  // A notice stays 12 seconds, or until clicked; the page does not read it as markup.
  await send('notice', '热键 <b>Ctrl+Alt+H</b> 被占用');
  assert.equal((await look()).notice, '热键 <b>Ctrl+Alt+H</b> 被占用');
  await page.clock.runFor(11000);
  assert.notEqual((await look()).notice, null);
  await page.clock.runFor(1500);
  assert.equal((await look()).notice, null);
  // A later notice gets its own 12 seconds.
  await send('notice', '第二条');
  await page.clock.runFor(6000);
  await send('notice', '第三条');
  await page.clock.runFor(7000);
  assert.equal((await look()).notice, '第三条');
  await page.click('#hostNotice');
  assert.equal((await look()).notice, null);
  // Collapsed to the title bar, the window has no room for it until it is opened again.
  await send('notice', '收起时');
  await page.click('#btnMin');
  assert.equal((await look()).notice, null);
  await page.click('#btnMin');
  assert.equal((await look()).notice, '收起时');

  await send('no_such_message', 1);
  assert.deepEqual(errors, []);
  await close();

  // A host without host messages, and no host at all: the page starts as before.
  for (const bridge of [{ noHostMessages: true }, false]) {
    const other = await openPage({ bridge });
    await settled(other.page);
    assert.deepEqual(other.errors, [], JSON.stringify(bridge));
    await other.close();
  }
});
