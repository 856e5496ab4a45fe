// Finding any point: the search bar above the list (搜索, Ctrl+F) across every map and route, by
// note, "#N" and "x,y", with the keyboard alone, and after the catalogue changed; headless Chromium.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, closeBrowser } from './harness.mjs';
import { loadCatalogue } from './catalogue.mjs';

after(closeBrowser);

const { MAPS } = await loadCatalogue();

const ready = async (opts) => {
  const o = await openPage(opts);
  await o.page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  return o;
};
// The results as their places ("map/route #N"), in order.
const places = (page) => page.$$eval('#searchResults [role="option"] .so-place', (els) => els.map((e) => e.textContent));
const place = (map, route, i) => `${map}/${route} #${i + 1}`;
// The map and route the tabs show.
const shown = (page) => page.evaluate(() => [document.querySelector('#mapTabs .active').dataset.map, document.querySelector('#routeTabs .active').dataset.route]);
// What has the focus: [card key or element id, the control ('box', 'X', 'Y' or its class)].
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement, card = el && el.closest('.chest-item');
  if (!card) return [el ? el.id || el.tagName : null, ''];
  return [card.dataset.key, el.classList.contains('chest-check') ? 'box' : el.dataset.ax ? el.dataset.ax.toUpperCase() : el.className];
});
async function search(page, text) {
  await page.fill('#searchField', text);
  await page.waitForFunction(() => !document.getElementById('searchDrop').hidden);
}
// Whether the card of `key` lies inside the list's view.
const inView = (page, key) => page.evaluate((k) => {
  const card = [...document.querySelectorAll('.chest-item')].find((c) => c.dataset.key === k);
  if (!card) return false;
  const l = document.getElementById('chestList').getBoundingClientRect(), c = card.getBoundingClientRect();
  return c.top >= l.top - 1 && c.bottom <= l.bottom + 1;
}, key);

// The points of the catalogue whose note holds every word (the shipped catalogue has no match in
// types or challenge texts for the words used here), the route shown first, then its map.
function byNote(words, map, route) {
  const hits = [];
  for (const [m, routes] of Object.entries(MAPS)) {
    for (const [r, entries] of Object.entries(routes)) {
      entries.forEach((e, i) => {
        if (words.every((w) => e.desc.includes(w))) hits.push([m === map ? (r === route ? 0 : 1) : 2, place(m, r, i)]);
      });
    }
  }
  return hits.sort((a, b) => a[0] - b[0]).map(([, p]) => p).slice(0, 20);
}

// The 20 points of a map nearest to x,y (by the point's spot or its lead-in's), nearest first.
function nearest(map, x, y) {
  const hits = [];
  for (const [r, entries] of Object.entries(MAPS[map])) {
    entries.forEach((e, i) => {
      const spots = [[e.x, e.y], [e.navX, e.navY], [e.kidX, e.kidY], [e.sqX, e.sqY]].filter(([a]) => a !== undefined);
      hits.push([Math.round(Math.min(...spots.map(([a, b]) => Math.hypot(a - x, b - y)))), place(map, r, i)]);
    });
  }
  return hits.sort((a, b) => a[0] - b[0]).slice(0, 20);
}

test('a note in another map is found and taken: route switched, card in view, flashed, focus on its first copy button', async () => {
  const { page, errors, close } = await ready();
  await page.click('#btnSearch');
  assert.equal(await page.$eval('#btnSearch', (b) => b.getAttribute('aria-pressed')), 'true');
  assert.deepEqual(await focused(page), ['searchField', '']);
  assert.equal(await page.getByRole('combobox', { name: '搜索', exact: true }).count(), 1);
  assert.equal(await page.$eval('#searchField', (f) => [f.type, f.placeholder].join()), 'search,搜索');

  await page.keyboard.type('壁画长廊 高处');
  await page.waitForFunction(() => !document.getElementById('searchDrop').hidden);
  const want = byNote(['壁画长廊', '高处'], '昆仑虚', '路线一');
  assert.deepEqual(want, ['天羲遗城/昭暝纵面 #58'], 'the fixture: one point holds both words');
  assert.deepEqual(await places(page), want);
  const aria = await page.$eval('#searchField', (f) => ['aria-expanded', 'aria-controls', 'aria-activedescendant'].map((a) => f.getAttribute(a)));
  assert.deepEqual(aria, ['true', 'searchResults', 'searchOpt0']);
  const option = page.getByRole('option', { name: /天羲遗城\/昭暝纵面 #58 宝箱 .*壁画长廊尽头，在高处往下跳/ });
  assert.equal(await option.getAttribute('aria-selected'), 'true');
  assert.equal(await page.getByRole('listbox', { name: '搜索结果' }).count(), 1);

  // Redraws of the list (a tick, another window's change) leave the field, what it holds and
  // the keyboard in it alone.
  await page.evaluate(() => { document.getElementById('searchField').__mine = true; });
  await page.evaluate(() => { progress.mark('昆仑虚_路线一_0'); renderList(); window.dispatchEvent(new StorageEvent('storage', { key: 'chest_collected', storageArea: localStorage })); });
  assert.equal(await page.$eval('.chest-item', (c) => c.classList.contains('collected')), true);
  assert.deepEqual(await page.evaluate(() => {
    const f = document.getElementById('searchField');
    return [f.__mine === true, f.value, document.activeElement === f, f.selectionStart];
  }), [true, '壁画长廊 高处', true, 7]);
  assert.deepEqual(await places(page), want);

  await option.click();
  assert.deepEqual(await shown(page), ['天羲遗城', '昭暝纵面']);
  const key = '天羲遗城_昭暝纵面_57';
  await page.waitForFunction((k) => {
    const card = [...document.querySelectorAll('.chest-item')].find((c) => c.dataset.key === k);
    const l = document.getElementById('chestList').getBoundingClientRect(), r = card && card.getBoundingClientRect();
    return r && r.top >= l.top - 1 && r.bottom <= l.bottom + 1;
  }, key);
  assert.equal(await page.$eval(`.chest-item[data-key="${key}"]`, (c) => c.classList.contains('flash')), true);
  assert.deepEqual(await focused(page), [key, 'X']);
  assert.equal(await page.$eval('#searchDrop', (d) => d.hidden), true, 'the results close');
  assert.equal(await page.$eval('#searchField', (f) => f.value), '壁画长廊 高处', 'what was typed stays');
  // 搜索 again closes the search where the list is now.
  await page.click('#btnSearch');
  assert.deepEqual(await page.$eval('#searchBar', (b) => [b.hidden, document.getElementById('btnSearch').getAttribute('aria-pressed')]), [true, 'false']);
  assert.deepEqual(await shown(page), ['天羲遗城', '昭暝纵面']);
  assert.deepEqual(errors, []);
  await close();
});

test('"#N" finds point N of the route shown, "x,y" the nearest points of its map, in full-width forms and any case too', async () => {
  const { page, close } = await ready();
  await page.keyboard.press('Control+f');
  const near = nearest('昆仑虚', 1016, 1904);
  assert.ok(near.every(([d], n) => n === 0 || d >= near[n - 1][0]));
  const cases = [
    ['#12', [place('昆仑虚', '路线一', 11)]],
    ['＃１２', [place('昆仑虚', '路线一', 11)]],
    ['#29', [place('昆仑虚', '路线一', 28)]],
    ['1016,1904', near.map(([, p]) => p)],
    ['１０１６，１９０４', near.map(([, p]) => p)],
    ['1016 1904', near.map(([, p]) => p)],
    ['897,1266', nearest('昆仑虚', 897, 1266).map(([, p]) => p)],
    ['按Z开', ['长生观/玄冰洞 #4']],
    ['按ｚ开', ['长生观/玄冰洞 #4']],
  ];
  for (const [query, want] of cases) {
    await search(page, query);
    assert.deepEqual(await places(page), want, query);
  }
  // The distance is shown, nearest first; the point at the very spot comes first.
  await search(page, '897,1266');
  assert.deepEqual((await places(page))[0], '昆仑虚/路线一 #22');
  const dists = await page.$$eval('#searchResults .so-dist', (els) => els.map((e) => Number(e.textContent.replace(/\D/g, ''))));
  assert.deepEqual(dists, nearest('昆仑虚', 897, 1266).map(([d]) => d));
  assert.equal(dists[0], 0);
  // "#N" past the route's end, and in another route.
  await search(page, '#30');
  assert.deepEqual(await places(page), []);
  await page.click('#routeTabs .route-tab[data-route="路线三"]');
  await page.keyboard.press('Control+f');
  await search(page, '＃１２７');
  assert.deepEqual(await places(page), [place('昆仑虚', '路线三', 126)]);
  await close();
});

test('keyboard only: Ctrl+F, the arrows, Enter takes the highlighted result, Esc goes back to where the player was', async () => {
  const { page, close } = await ready();
  // The player is down the route, on the box of #20.
  await page.locator('.chest-item').nth(19).locator('.chest-check').focus();
  const before = await page.evaluate(() => {
    const list = document.getElementById('chestList'), top = list.getBoundingClientRect().top;
    const first = [...list.children].find((c) => c.getBoundingClientRect().bottom > top);
    return { scroll: list.scrollTop, key: first.dataset.key, offset: first.getBoundingClientRect().top - top };
  });
  assert.ok(before.scroll > 300, 'the fixture: the list is scrolled down');

  await page.keyboard.press('Control+f');
  assert.deepEqual(await focused(page), ['searchField', '']);
  await page.keyboard.type('瀑布');
  await page.waitForFunction(() => !document.getElementById('searchDrop').hidden);
  const want = byNote(['瀑布'], '昆仑虚', '路线一');
  assert.deepEqual(await places(page), want);
  assert.equal(want[0], '昆仑虚/路线一 #22', 'the route shown first');
  const active = () => page.$eval('#searchField', (f) => f.getAttribute('aria-activedescendant'));
  await page.keyboard.press('ArrowUp');
  assert.equal(await active(), `searchOpt${want.length - 1}`, 'up from the first goes round to the last');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await active(), 'searchOpt1');
  assert.deepEqual(await page.$$eval('#searchResults [aria-selected="true"]', (os) => os.map((o) => o.id)), ['searchOpt1']);
  await page.keyboard.press('Enter');
  const [, map, route, n] = /^(.+)\/(.+) #(\d+)$/.exec(want[1]);
  assert.deepEqual(await shown(page), [map, route], 'the second result was taken');
  const key = `${map}_${route}_${n - 1}`;
  assert.deepEqual(await focused(page), [key, 'X']);
  await page.waitForFunction(() => document.querySelector('.chest-item.flash'));
  assert.ok(await inView(page, key));

  // Esc, from the card the search led to: back to the route, the place and the box.
  await page.keyboard.press('Escape');
  assert.deepEqual(await shown(page), ['昆仑虚', '路线一']);
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_19', 'box']);
  assert.deepEqual(await page.$eval('#searchBar', (b) => [b.hidden, document.getElementById('searchField').value]), [true, '']);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const after = await page.evaluate((k) => {
    const list = document.getElementById('chestList'), card = list.querySelector(`[data-key="${k}"]`);
    return card.getBoundingClientRect().top - list.getBoundingClientRect().top;
  }, before.key);
  assert.ok(Math.abs(after - before.offset) < 2, `the card at the top stands where it stood (${after} vs ${before.offset})`);
  assert.equal(await page.$eval('#btnSearch', (b) => b.getAttribute('aria-pressed')), 'false');

  // A search that took the player nowhere: Esc closes it and gives the keyboard back.
  const scroll = await page.$eval('#chestList', (l) => l.scrollTop);
  await page.keyboard.press('Control+f');
  await page.keyboard.type('冰湖');
  await page.waitForFunction(() => !document.getElementById('searchDrop').hidden);
  await page.keyboard.press('Escape');
  assert.deepEqual(await focused(page), ['昆仑虚_路线一_19', 'box']);
  assert.deepEqual(await shown(page), ['昆仑虚', '路线一']);
  assert.equal(await page.$eval('#chestList', (l) => l.scrollTop), scroll);
  assert.equal(await page.$eval('#searchBar', (b) => b.hidden), true);
  await close();
});

test('a search that finds nothing says so, and Enter then goes nowhere; Tab leaves the search', async () => {
  const { page, close } = await ready();
  await page.keyboard.press('Control+f');
  await search(page, '海底的龙宫');
  assert.deepEqual(await places(page), []);
  assert.equal(await page.getByRole('status').filter({ hasText: '没有找到' }).count(), 1);
  assert.equal(await page.$eval('#searchField', (f) => [f.getAttribute('aria-expanded'), f.hasAttribute('aria-activedescendant')].join()), 'false,false');
  await page.keyboard.press('Enter');
  assert.deepEqual(await shown(page), ['昆仑虚', '路线一']);
  assert.deepEqual(await focused(page), ['searchField', '']);
  // Emptied, the field shows nothing at all.
  await page.fill('#searchField', '');
  assert.equal(await page.$eval('#searchDrop', (d) => d.hidden), true);
  // Tab leaves the search for the count line's first control, and the results close.
  await search(page, '冰湖');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), ['btnNext', '']);
  assert.deepEqual(await page.$eval('#searchField', (f) => [document.getElementById('searchDrop').hidden, f.getAttribute('aria-expanded')]), [true, 'false']);
  await close();
});

async function importCatalogue(page, text) {
  await page.click('.btn-data');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnImportCatalogue')]);
  await chooser.setFiles({ name: 'c.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('catalogueMsg').textContent !== '');
  const msg = await page.$eval('#catalogueMsg', (m) => m.textContent);
  await page.keyboard.press('Escape');
  return msg;
}

test('the index follows the catalogue: a corrected note and an imported point are found, as text', async () => {
  const { page, close } = await ready();
  // The index is built by a first search, before anything changes.
  await page.keyboard.press('Control+f');
  await search(page, '峰顶祭台边');
  assert.ok((await places(page)).includes('昆仑虚/路线一 #2'));
  await search(page, '地宫入口');
  assert.deepEqual(await places(page), []);
  await page.keyboard.press('Escape');

  // #2's note corrected, with a markup character in it.
  const card = page.locator('.chest-item').nth(1);
  await card.hover();
  await card.locator('.fix-edit').click();
  await card.locator('.fix-in[data-f="desc"]').fill('<b>AB</b>石门后');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('.chest-item')[1].querySelector('.fix-badge'));
  await page.keyboard.press('Control+f');
  await search(page, '峰顶祭台边');
  assert.ok(!(await places(page)).includes('昆仑虚/路线一 #2'), 'the old note is gone');
  for (const query of ['ab', 'ＡＢ', '<B>']) {
    await search(page, query);
    assert.deepEqual(await places(page), ['昆仑虚/路线一 #2'], query);
  }
  assert.deepEqual(await page.$eval('#searchResults', (r) => [r.querySelector('.so-note').textContent, r.querySelectorAll('b').length]), ['<b>AB</b>石门后', 0]);
  await page.keyboard.press('Escape');

  // A point added at the end of 沧州/路线一 by a catalogue file.
  const file = JSON.stringify({ format: 'tarrowin-catalogue', version: 1, program: '1.1.0', exported: '2026-12-16T08:00:00.000Z',
    maps: { '沧州': { '路线一': { length: 21, entries: { 20: { x: 640, y: 310, type: '宝箱', desc: '地宫入口的石门里' } } } } } });
  assert.equal(await importCatalogue(page, file), '已导入：校正 0 个点，新增 1 个点');
  await page.keyboard.press('Control+f');
  await search(page, '地宫入口');
  assert.deepEqual(await places(page), ['沧州/路线一 #21']);
  await page.keyboard.press('Enter');
  assert.deepEqual(await shown(page), ['沧州', '路线一']);
  assert.deepEqual(await focused(page), ['沧州_路线一_20', 'X']);
  assert.equal(await page.$eval('.chest-item[data-key="沧州_路线一_20"] .chest-note', (n) => n.textContent), '地宫入口的石门里');
  await close();
});
