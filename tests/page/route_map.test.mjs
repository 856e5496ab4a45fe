// The route at a glance, in headless Chromium with the fake bridge: the route map (read back from
// its SVG), the next unfinished point, hiding finished cards, and the choices across a reload.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { openPage, closeBrowser, ORIGIN } from './harness.mjs';
import { loadCatalogue } from './catalogue.mjs';

after(closeBrowser);
const { MAPS } = await loadCatalogue();
const ready = async (opts) => {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelector('.chest-item, #routeMap svg, .hidden-line'));
  return o;
};
const go = async (page, map, route) => {
  await page.click(`#mapTabs .route-tab:text-is("${map}")`);
  if (route) await page.click(`#routeTabs .route-tab:text-is("${NO_PREFIX.includes(map) ? route : map + route}")`);
};
const NO_PREFIX = ['长生观', '天羲遗城', '南海'];
const record = (map, route, positions) => JSON.stringify(Object.fromEntries(positions.map((i) => [`${map}_${route}_${i}`, true])));
const range = (a, b) => Array.from({ length: b - a }, (_, i) => a + i);

// What the map shows, read from its SVG: the spots, the lead-in marks, the walking line.
const readMap = (page) => page.evaluate(() => {
  const svg = document.querySelector('#routeMap svg');
  const num = (el, a) => Number(el.getAttribute(a));
  return {
    box: svg.getAttribute('viewBox').split(' ').map(Number),
    size: [svg.clientWidth, svg.clientHeight],
    spots: [...svg.querySelectorAll('.map-dot')].map((c) => {
      // a shared spot's number: the count drawn on it
      const count = [...svg.querySelectorAll('.map-count')].find((t) => num(t, 'x') === num(c, 'cx') && num(t, 'y') === num(c, 'cy'));
      return { idx: c.dataset.idx.split(' ').map(Number), x: num(c, 'cx'), y: num(c, 'cy'), r: num(c, 'r'), fill: c.getAttribute('fill'),
        done: c.classList.contains('done'), ring: c.classList.contains('next'), count: count ? count.textContent : null,
        focusable: c.tabIndex === 0 };
    }),
    leads: [...svg.querySelectorAll('.map-lead')].map((m) => {
      const [x, y] = m.getAttribute('d').slice(1).split('l')[0].split(' ').map(Number);
      return { i: Number(m.dataset.i), x, y: y + 3.5, done: m.classList.contains('done') };
    }),
    links: svg.querySelectorAll('.map-lead-link').length,
    ring: [...svg.querySelectorAll('.map-ring')].map((c) => [num(c, 'cx'), num(c, 'cy')]).flat(),
    path: svg.querySelector('.map-path').getAttribute('points').split(' ').map((p) => p.split(',').map(Number)),
  };
});

// The one scale and offsets that take game coordinates to the drawn ones, fitted on the two
// points furthest apart along X and along Y; every point must then sit where they put it.
function fitProjection(pairs) {
  const along = (k) => pairs.reduce((a, p) => [p.g[k] < a[0].g[k] ? p : a[0], p.g[k] > a[1].g[k] ? p : a[1]], [pairs[0], pairs[0]]);
  const [x0, x1] = along(0), [y0, y1] = along(1);
  const sx = (x1.d[0] - x0.d[0]) / (x1.g[0] - x0.g[0]), sy = (y1.d[1] - y0.d[1]) / (y1.g[1] - y0.g[1]);
  return { sx, sy, ox: x0.d[0] - x0.g[0] * sx, oy: y0.d[1] - y0.g[1] * sy };
}
const leadOf = (e) => (e.navX != null ? [e.navX, e.navY] : e.kidX != null ? [e.kidX, e.kidY] : e.sqX != null ? [e.sqX, e.sqY] : null);

test('the map: one dot per spot where its coordinates say, in its type colour, finished dimmed, the next one ringed', async () => {
  // 昆仑虚/路线四: 153 points; 0–59 finished; then #71 finished last by a tick in the page.
  const { page, close } = await ready({ storage: { chest_collected: record('昆仑虚', '路线四', range(0, 60)) } });
  await go(page, '昆仑虚', '路线四');
  assert.equal(await page.locator('#btnView').innerText(), '地图');
  await page.click('#btnView');
  assert.equal(await page.locator('#btnView').innerText(), '列表');
  assert.equal(await page.locator('.chest-item').count(), 0, 'the map takes the cards\' place');
  assert.deepEqual(await page.locator('.stat-line .chip').allTextContents(), ['宝箱 76', '琥珀 36', '英雄卡 41'], 'the chips stay');
  const entries = MAPS['昆仑虚']['路线四'];
  const colours = await page.evaluate(() => TYPE_COLORS);
  const check = async (done, next) => {
    const m = await readMap(page);
    assert.deepEqual(m.box, [0, 0, ...m.size], 'drawn in the box\'s own pixels');
    const bySpot = new Map();
    entries.forEach((e, i) => bySpot.set(e.x + ',' + e.y, [...(bySpot.get(e.x + ',' + e.y) || []), i]));
    assert.deepEqual(m.spots.map((s) => s.idx), [...bySpot.values()], 'one dot per spot, in route order');
    const p = fitProjection(m.spots.map((s) => ({ g: [entries[s.idx[0]].x, entries[s.idx[0]].y], d: [s.x, s.y] })));
    assert.ok(Math.abs(p.sx - p.sy) < 1e-3 * p.sx, `one scale on both axes (${p.sx}, ${p.sy})`);
    assert.ok(p.sy > 0, 'Y grows downward, as in the game');
    for (const s of m.spots) {
      const e = entries[s.idx[0]];
      assert.ok(Math.abs(s.x - (p.ox + e.x * p.sx)) < 0.15 && Math.abs(s.y - (p.oy + e.y * p.sy)) < 0.15, `#${s.idx[0] + 1} at ${s.x},${s.y}`);
      assert.equal(s.fill, colours[e.type] || '#6fd0cf', `#${s.idx[0] + 1} colour`);
      assert.equal(s.done, s.idx.every((i) => done.has(i)), `#${s.idx[0] + 1} finished`);
      assert.equal(s.ring, s.idx.includes(next), `#${s.idx[0] + 1} ringed`);
      if (s.ring) assert.deepEqual(m.ring, [s.x, s.y], 'the ring around it');
      assert.ok(s.focusable);
    }
    // fits the box with the margin, and fills it along one axis
    const xs = m.spots.map((s) => s.x), ys = m.spots.map((s) => s.y);
    const [w, h] = m.size, span = (a) => Math.max(...a) - Math.min(...a);
    assert.ok(Math.min(...xs) >= 21.9 && Math.max(...xs) <= w - 21.9 && Math.min(...ys) >= 21.9 && Math.max(...ys) <= h - 21.9, 'inside the margin');
    assert.ok(Math.abs(span(xs) - (w - 44)) < 0.3 || Math.abs(span(ys) - (h - 44)) < 0.3, 'as large as the box allows');
    const spotOf = new Map();
    m.spots.forEach((s) => s.idx.forEach((i) => spotOf.set(i, [s.x, s.y])));
    assert.deepEqual(m.path, entries.map((e, i) => spotOf.get(i)), 'the line joins every point in walking order');
    return m;
  };
  await check(new Set(range(0, 60)), 60);
  // A tick in the list redraws the map with it; the point after the one finished last is next.
  await page.click('#btnView');
  await page.locator('.chest-item').nth(70).locator('.chest-check').click();
  await page.click('#btnView');
  await check(new Set([...range(0, 60), 70]), 71);
  // A reset clears the map too.
  page.once('dialog', (d) => d.accept());
  await page.click('.btn-reset');
  await page.waitForFunction(() => !document.querySelector('.map-dot.done'));
  await check(new Set(), 0);
  // So does an import (About dialog): the points it adds count as finished last.
  await page.evaluate(() => mergeImported({ records: { chest_collected: { '昆仑虚_路线四_5': true, '昆仑虚_路线四_9': true } }, names: null }));
  await check(new Set([5, 9]), 10);
  await close();
});

test('the map: shared spots are one dot saying how many; lead-ins a mark joined to their chest', async () => {
  const { page, close } = await ready({ storage: { chest_collected: record('长生观', '炼丹窟', [8, 9]) } });
  await go(page, '长生观', '炼丹窟');
  await page.click('#btnView');
  let m = await readMap(page);
  const four = m.spots.filter((s) => s.count !== null);
  assert.deepEqual(four.map((s) => [s.idx, s.count, s.done]), [[[8, 9, 10, 11], '4', false]], '#9–#12 share one spot, two of them finished');
  assert.ok(four[0].r > m.spots.find((s) => s.count === null).r, 'a shared spot is drawn larger');
  assert.equal(await page.locator('.map-dot[data-idx="8 9 10 11"]').getAttribute('aria-label'), '#9,10,11,12 宝箱 4 个点在同一处');
  // A click on it leads to the first of its points not finished: #11.
  await page.locator('.map-dot[data-idx="8 9 10 11"]').dispatchEvent('click');
  assert.equal(await page.locator('.chest-item.flash').getAttribute('data-key'), '长生观_炼丹窟_10');

  // 长生观/玄冰洞: seven lead-ins, each a mark at its own coordinates, linked to its chest.
  await go(page, '长生观', '玄冰洞');
  await page.click('#btnView');
  m = await readMap(page);
  const entries = MAPS['长生观']['玄冰洞'];
  const withLead = entries.map((e, i) => [i, leadOf(e)]).filter(([, l]) => l);
  assert.equal(withLead.length, 7);
  assert.deepEqual(m.leads.map((l) => l.i), withLead.map(([i]) => i));
  assert.equal(m.links, 7);
  const p = fitProjection(m.spots.map((s) => ({ g: [entries[s.idx[0]].x, entries[s.idx[0]].y], d: [s.x, s.y] })));
  for (const l of m.leads) {
    const [gx, gy] = leadOf(entries[l.i]);
    assert.ok(Math.abs(l.x - (p.ox + gx * p.sx)) < 0.2 && Math.abs(l.y - (p.oy + gy * p.sy)) < 0.2, `lead-in of #${l.i + 1}`);
  }
  // 南海/图鉴: two points share one spot.
  await go(page, '南海', '图鉴');
  m = await readMap(page);
  assert.deepEqual(m.spots.filter((s) => s.count).map((s) => s.count), ['2']);
  await close();
});

test('a click or Enter on a dot goes back to the list, shows its card, flashes it and gives it the keyboard', async () => {
  const { page, close } = await ready();
  await go(page, '昆仑虚', '路线四');
  await page.click('#btnView');
  // a dot no other dot covers, clicked with the mouse where it is drawn
  const target = await page.evaluate(() => {
    for (const g of document.querySelectorAll('.map-dot')) {
      const r = g.getBoundingClientRect();
      const x = r.left + r.width / 2, y = r.top + r.height / 2;
      if (g.dataset.idx > 100 && document.elementFromPoint(x, y).closest('.map-dot') === g) return { i: Number(g.dataset.idx), x, y };
    }
    return null;
  });
  assert.ok(target, 'an uncovered dot');
  await page.mouse.click(target.x, target.y);
  const shown = async (key) => page.evaluate((k) => {
    const list = document.getElementById('chestList'), card = list.querySelector(`.chest-item[data-key="${k}"]`);
    const l = list.getBoundingClientRect(), c = card.getBoundingClientRect();
    return { list: !list.classList.contains('map-view'), inView: c.top >= l.top - 1 && c.bottom <= l.bottom + 1,
      flash: card.classList.contains('flash'), focus: card.contains(document.activeElement) ? document.activeElement.className + ' ' + document.activeElement.textContent : null };
  }, key);
  await page.waitForTimeout(100); // the second look after the cards near it have laid out
  assert.deepEqual(await shown('昆仑虚_路线四_' + target.i), { list: true, inView: true, flash: true, focus: 'coord-seg X:' + MAPS['昆仑虚']['路线四'][target.i].x });
  assert.equal(await page.locator('#btnView').innerText(), '地图');
  // by keyboard: Tab onto a dot, Enter
  await page.click('#btnView');
  // numbered on hover and on focus, just above the dot, and only then
  const number = () => page.locator('.map-num').evaluate((t) => {
    const d = t.getBoundingClientRect();
    return getComputedStyle(t).visibility === 'visible' ? [t.textContent, d.left + d.width / 2, d.bottom] : null;
  });
  const at = (i) => page.locator(`.map-dot[data-idx="${i}"]`).evaluate((c) => { const b = c.getBoundingClientRect(); return [b.left + b.width / 2, b.top]; });
  assert.equal(await number(), null);
  await page.locator('.map-dot[data-idx="119"]').dispatchEvent('mouseover');
  assert.equal((await number())[0], '#120');
  await page.locator('.map-dot[data-idx="119"]').dispatchEvent('mouseout');
  assert.equal(await number(), null);
  await page.locator('.map-dot[data-idx="120"]').focus();
  const [text, x, bottom] = await number(), [dx, top] = await at(120);
  assert.equal(text, '#121');
  assert.ok(Math.abs(x - dx) < 1 && bottom <= top && bottom > top - 12, `label at ${x},${bottom}, dot at ${dx},${top}`);
  await page.keyboard.press('Enter');
  await page.waitForTimeout(100);
  assert.deepEqual(await shown('昆仑虚_路线四_120'), { list: true, inView: true, flash: true, focus: 'coord-seg X:' + MAPS['昆仑虚']['路线四'][120].x });
  await close();
});

// The second look at the card two frames after a dot's click leaves the list where the player
// scrolled it meanwhile (under load the wheel can come before those frames).
test('a dot\'s card brought into view is not brought back over the player\'s own scrolling', async () => {
  const { page, close } = await ready();
  await go(page, '昆仑虚', '路线四');
  await page.click('#btnView');
  const after = await page.evaluate(async () => {
    const list = document.getElementById('chestList');
    document.querySelector('.map-dot[data-idx="130"]').dispatchEvent(new MouseEvent('click', { bubbles: true }));
    const shownAt = list.scrollTop;
    list.scrollTop = 0; // the player's wheel, before the next frame
    for (let i = 0; i < 4; i++) await new Promise(requestAnimationFrame);
    return { shownAt, now: list.scrollTop, listView: !list.classList.contains('map-view') };
  });
  assert.ok(after.listView && after.shownAt > 0, `the card was shown down the list: ${JSON.stringify(after)}`);
  assert.equal(after.now, 0, 'the list stays where the player scrolled it');
  await close();
});

test('下一个: the first unfinished point after the one finished last, wrapping; focus on its first copy button', async () => {
  // [what is stored at start, what the player does, the card 下一个 must show (1-based)]
  const cases = [
    ['nothing finished', [], null, 1],
    ['the furthest finished point counts after a start', [0, 1, 2, 10], null, 12],
    ['past the end it wraps to the start', [...range(0, 5), ...range(6, 29)], null, 6],
    ['the point ticked last, even before others', [0, 1, 2, 10], (page) => page.locator('.chest-item').nth(4).locator('.chest-check').click(), 6],
    ['the point completed last by copying', [0, 1, 2, 10], async (page) => {
      await page.locator('.chest-item').nth(6).locator('.coord-seg').first().click();
      await page.locator('.chest-item').nth(6).locator('.coord-seg').nth(1).click();
    }, 8],
    ['unticking the point finished last falls back to the furthest', [0, 1, 2, 10], async (page) => {
      await page.locator('.chest-item').nth(4).locator('.chest-check').click();
      await page.locator('.chest-item').nth(4).locator('.chest-check').click();
    }, 12],
  ];
  for (const [name, stored, act, want] of cases) {
    const { page, close } = await ready({ storage: { chest_collected: record('昆仑虚', '路线一', stored) } });
    if (act) await act(page);
    await page.click('#btnNext');
    const key = '昆仑虚_路线一_' + (want - 1);
    assert.equal(await page.locator('.chest-item.flash').getAttribute('data-key'), key, name);
    assert.equal(await page.evaluate(() => document.activeElement.closest('.chest-item')?.dataset.key + ' ' + document.activeElement.textContent), key + ' X:' + MAPS['昆仑虚']['路线一'][want - 1].x, name);
    await close();
  }
  // A lead-in card: the keyboard lands on the lead-in's X, the card's first copy button; from
  // the map, 下一个 goes back to the list. Every point finished: nothing to go to.
  const { page, close } = await ready({ storage: { chest_collected: record('长生观', '玄冰洞', range(0, 3)), ui_route_view: 'map' } });
  await go(page, '长生观', '玄冰洞');
  await page.click('#btnNext');
  assert.equal(await page.evaluate(() => document.activeElement.closest('.coord-line') && document.activeElement.textContent), 'X:1415');
  assert.equal(await page.evaluate(() => document.getElementById('chestList').classList.contains('map-view')), false);
  await page.evaluate(() => { for (let i = 0; i < 43; i++) toggleCollect('长生观_玄冰洞_' + i, true); });
  assert.equal(await page.locator('#btnNext').isDisabled(), true);
  await close();
});

test('隐藏已完成 hides finished cards, says how many, leaves the counts alone, and says when all are done', async () => {
  const { page, close } = await ready({ storage: { chest_collected: record('昆仑虚', '路线一', [0, 3, 4]) } });
  const tabCounts = () => page.$$eval('.route-tab', (ts) => ts.map((t) => t.dataset.count));
  const chips = () => page.locator('.stat-line .chip').allTextContents();
  const before = [await tabCounts(), await chips()];
  const hide = page.locator('#btnHideDone');
  assert.equal(await hide.innerText(), '隐藏已完成');
  assert.equal(await hide.getAttribute('aria-pressed'), 'false');
  assert.equal(await page.locator('.hidden-line').count(), 0);
  await hide.click();
  assert.equal(await page.locator('#btnHideDone').getAttribute('aria-pressed'), 'true');
  const keys = () => page.$$eval('.chest-item', (cs) => cs.map((c) => Number(c.dataset.key.split('_')[2])));
  assert.deepEqual(await keys(), range(0, 29).filter((i) => ![0, 3, 4].includes(i)));
  assert.equal(await page.locator('.hidden-line').innerText(), '已隐藏 3 个已完成的点');
  assert.deepEqual([await tabCounts(), await chips()], before, 'the counts stay as they are');
  // finishing a card hides it at once
  await page.locator('.chest-item').first().locator('.chest-check').click();
  assert.equal(await page.locator('.hidden-line').innerText(), '已隐藏 4 个已完成的点');
  assert.equal(await page.locator('.chest-item').count(), 25);
  // all done: the list says so instead of showing nothing
  await page.evaluate(() => { for (let i = 0; i < 29; i++) toggleCollect('昆仑虚_路线一_' + i, true); });
  assert.equal(await page.locator('.chest-item').count(), 0);
  assert.equal(await page.locator('.hidden-line').innerText(), '这条路线的 29 个点已全部完成');
  // a finished point asked for on the map is shown all the same, and counted out of the hidden
  await page.click('#btnView');
  await page.locator('.map-dot[data-idx="6"]').dispatchEvent('click');
  assert.deepEqual(await keys(), [6]);
  assert.equal(await page.locator('.hidden-line').innerText(), '已隐藏 28 个已完成的点');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'chest-check', 'a finished card: its box');
  await page.locator('#btnHideDone').click();
  assert.equal(await page.locator('.chest-item').count(), 29);
  assert.equal(await page.locator('.hidden-line').count(), 0);
  await close();
});

test('the choices survive a reload; the map follows the window', async () => {
  const { page, close } = await ready({ storage: { chest_collected: record('昆仑虚', '路线一', [0]) } });
  await page.click('#btnHideDone');
  await page.click('#btnView');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('ui_route_view'), localStorage.getItem('ui_hide_done')]), ['map', '1']);
  await page.reload();
  await page.waitForSelector('#routeMap svg .map-dot');
  assert.equal(await page.locator('#btnView').innerText(), '列表');
  await page.click('#btnView');
  assert.equal(await page.locator('#btnHideDone').getAttribute('aria-pressed'), 'true');
  assert.equal(await page.locator('.hidden-line').innerText(), '已隐藏 1 个已完成的点');
  assert.equal(await page.evaluate(() => localStorage.getItem('ui_route_view')), 'list');
  await page.click('#btnView');

  // the window's size: the map is drawn again for its new box
  const size = async () => (await readMap(page)).size;
  const [w0, h0] = await size();
  await page.setViewportSize({ width: 420, height: 700 });
  // The map redraws for its new box a frame after the box changes (its resize observer).
  await page.waitForFunction(([w, h]) => {
    const s = document.querySelector('#routeMap svg'), b = s.getAttribute('viewBox').split(' ').map(Number);
    return s.clientWidth !== w && s.clientHeight !== h && b[2] === s.clientWidth && b[3] === s.clientHeight;
  }, [w0, h0]);
  const m = await readMap(page);
  assert.deepEqual(m.box.slice(2), m.size);
  assert.ok(m.size[0] < w0 && m.size[1] > h0);
  // scale 2: the same drawing twice as large on screen
  const r1 = await page.locator('.map-dot').first().evaluate((c) => c.getBoundingClientRect().width);
  await page.click('#btnMax');
  await page.waitForFunction(() => document.documentElement.style.zoom === '2' && innerWidth === 1000);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const m2 = await readMap(page);
  assert.deepEqual(m2.box.slice(2), m2.size, 'drawn for its box at scale 2');
  const r2 = await page.locator('.map-dot').first().evaluate((c) => c.getBoundingClientRect().width);
  assert.ok(Math.abs(r2 / r1 - 2) < 0.05, `${r1} → ${r2}`);
  // collapsed and expanded again: drawn afresh for the box it gets back
  await page.click('#btnMin');
  await page.click('#btnMin');
  await page.waitForFunction(() => document.querySelector('#routeMap svg'));
  // opacity: the map's panel mixes like a card's, so it takes the level as the cards do
  const panel = await page.evaluate(() => {
    const probe = document.createElement('div');
    probe.className = 'chest-item';
    document.getElementById('chestList').appendChild(probe);
    const same = getComputedStyle(probe).backgroundColor === getComputedStyle(document.getElementById('routeMap')).backgroundColor;
    probe.remove();
    return same;
  });
  assert.equal(panel, true);
  await close();
});

test('the map draws under the host\'s content-security policy', async () => {
  // The policy as the host sends it: the built-in one with the page's script hash and a style nonce.
  const config = readFileSync(new URL('../../src/core/config.h', import.meta.url), 'utf8');
  const base = /kContentSecurityPolicy =\s*((?:"[^"]*"\s*)+);/.exec(config)[1].match(/"([^"]*)"/g).map((s) => s.slice(1, -1)).join('');
  const { page, context, close } = await ready({ ownContext: true });
  const html = (await import('../../tools/assemble_page.mjs')).assemblePage().replaceAll('__BRIDGE_STYLE_NONCE__', '12345');
  const script = /<script>([\s\S]*)<\/script>/.exec(html)[1];
  const hash = createHash('sha256').update(script).digest('base64');
  const policy = base.replace("script-src 'self'", `script-src 'self' 'sha256-${hash}'`).replace("style-src 'self'", "style-src 'self' 'nonce-12345'");
  await context.unroute(ORIGIN + '/**');
  await context.route(ORIGIN + '/**', (route) => route.fulfill({ contentType: 'text/html', headers: { 'Content-Security-Policy': policy }, body: html }));
  await page.addInitScript(() => {
    window.__refused = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__refused.push(e.violatedDirective + ' ' + e.sample));
  });
  await page.reload();
  await page.waitForSelector('.chest-item');
  await page.click('#btnView');
  const m = await readMap(page);
  assert.equal(m.spots.length, 29);
  assert.notEqual(await page.locator('.map-path').evaluate((p) => getComputedStyle(p).stroke), 'none', 'styled by the page\'s style sheet');
  await page.locator('.map-dot').first().dispatchEvent('click');
  await page.click('#btnNext');
  assert.deepEqual(await page.evaluate(() => window.__refused), []);
  await close();
});
