// The catalogue's binding facts, read from the page's data file (frontend/catalogue.js), and the lock
// that keeps stored progress on the right points across releases.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { loadCatalogue, loadChecker, readLock, checkAgainstLock, catalogueRows } from './catalogue.mjs';

const cat = await loadCatalogue();
const { checkCatalogue, checkEntry } = loadChecker();
const { MAPS, NEW_POINTS, ROUTE_HINTS, KID_ROUTE_TEXT } = cat;
const H = (s) => s + '+说英雄卡';
const all = () => Object.entries(MAPS).flatMap(([map, routes]) => Object.entries(routes).flatMap(([route, es]) => es.map((e, i) => ({ map, route, i, e }))));
const lead = (e) => ('navX' in e ? 'nav' : 'kidX' in e ? 'kid' : 'sqX' in e ? 'sq' : null);

// map, route, entries, [type, count] in first-entry order where it binds, extras
const ROUTES = [
  ['昆仑虚', '路线一', 29, { '宝箱': 15, '琥珀': 4 }, { hero: [8, 10] }],
  ['昆仑虚', '路线二', 39, { '宝箱': 17, '琥珀': 7 }, { hero: [9, 15] }],
  ['昆仑虚', '路线三', 127, { '宝箱': 62, '琥珀': 29 }, { hero: [13, 36] }],
  ['昆仑虚', '路线四', 153, { '宝箱': 76, '琥珀': 36 }, { hero: [14, 41] }],
  ['昆仑虚', '路线五', 117, { '宝箱': 57, '琥珀': 29 }, { hero: [14, 31] }],
  ['汴京', '路线一', 30, { '宝箱': 25, [H('细还是你细')]: 5 }, {}],
  ['汴京', '路线二', 18, { [H('细还是你细')]: 5, '宝箱': 13 }, {}],
  ['汴京', '路线三', 43, { [H('细还是你细')]: 10, '宝箱': 33 }, {}],
  ['汴京', '小孩路线', 10, { [H('小朋友等等我')]: 10 }, { kid: 10 }],
  ['沧州', '路线一', 20, { '宝箱': 20 }, {}],
  ['沧州', '路线二', 20, { '宝箱': 20 }, {}],
  ['沧州', '松鼠宝箱', 10, { '宝箱': 10 }, { sq: 10 }],
  ['长生观', '长生村', 43, { '混元卦': 12, '宝箱': 31 }, { how: 4 }],
  ['长生观', '化雨祭坛', 18, { '混元卦': 11, '宝箱': 7 }, { how: 1 }],
  ['长生观', '惊雷殿', 61, { '混元卦': 16, '宝箱': 45 }, { how: 12 }],
  ['长生观', '玄冰洞', 43, { '宝箱': 34, '混元卦': 9 }, { how: 6, nav: 7 }],
  ['长生观', '琼芳林', 72, { '宝箱': 47, '混元卦': 25 }, { nav: 4 }],
  ['长生观', '化鹤坛', 27, { '宝箱': 21, '混元卦': 6 }, { nav: 5 }],
  ['长生观', '炼丹窟', 74, { '宝箱': 51, '混元卦': 23 }, { how: 5, nav: 6 }],
  ['天羲遗城', '天曦王城', 67, { '宝箱': 36, '赤金羽': 24, '照片': 5, '藏品': 2 }, { how: 9, nav: 4 }],
  ['天羲遗城', '昭暝纵面', 88, { '宝箱': 62, '藏品': 3, '赤金羽': 18, '照片': 5 }, { nav: 10, how: 13 }],
  ['天羲遗城', '角戎台+神树', 56, { '宝箱': 42, '照片': 4, '赤金羽': 9, '藏品': 1 }, { how: 13, nav: 13 }],
  ['北山岛', '路线一', 21, { '宝箱': 16, '烛息之燧': 5 }, {}],
  ['北山岛', '路线二', 23, { '宝箱': 18, '烛息之燧': 5 }, { nav: 1 }],
  ['北山岛', '路线三', 32, { '宝箱': 25, '烛息之燧': 7 }, { nav: 1 }],
  ['北山岛', '路线四', 22, { '宝箱': 19, '烛息之燧': 3 }, { nav: 1 }],
  ['北山岛', '路线五', 27, { '宝箱': 22, '烛息之燧': 5 }, { nav: 1 }],
  ['南海', '沧海寻珠', 81, { '沧海寻珠': 81 }, { z: 81, order: true }],
  ['南海', '瀚海觅贝', 68, { '瀚海觅贝': 68 }, { z: 68, order: true }],
  ['南海', '图鉴', 64, { '动物图鉴': 27, '景观图鉴': 20, '植物图鉴': 17 }, { z: 64, order: true }],
  ['南海', '其他玩法', 30, { '幽海探秘': 5, '海草藏珍': 4, '荧光水母': 8, '暗海惊涛': 3, '泡泡戏法': 4, '沉海破蛟': 4, '碧海赏径': 1, '海螺之声': 1 }, { z: 29, order: true }],
];

const HERO_TOTALS = { [H('好吃你就多吃点')]: 12, [H('宝箱怪？不')]: 10, [H('这是什么')]: 10, '说英雄卡': 10, [H('触碰，戳破')]: 5, [H('有手就行')]: 5, [H('愿者上钩')]: 5, [H('向我看齐')]: 10, [H('乐于助鼠')]: 15, [H('吃我一锤')]: 15, [H('有感而发')]: 8, [H('迷踪失路')]: 10, [H('大宋足球希望')]: 6, [H('强迫症患者')]: 12 };

const RANGES = {
  '昆仑虚': { x: [76, 2338], y: [61, 2195] },
  '汴京': { x: [183, 945], y: [197, 946], kidX: [517, 778], kidY: [354, 818] },
  '沧州': { x: [295, 742], y: [544, 844], sqX: [309, 685], sqY: [582, 768] },
  '长生观': { x: [194, 2351], y: [65, 2357], navX: [486, 2344], navY: [996, 2340] },
  '天羲遗城': { x: [267, 2192], y: [66, 2222], navX: [305, 1551], navY: [727, 2043] },
  '北山岛': { x: [327, 1709], y: [99, 1774], navX: [756, 1702], navY: [267, 1373] },
  '南海': { x: [85, 1877], y: [71, 2213], z: [-1181, 23] },
};

test('maps and routes in catalogue order with their entry counts', () => {
  assert.deepEqual(Object.keys(MAPS), ['昆仑虚', '汴京', '沧州', '长生观', '天羲遗城', '北山岛', '南海']);
  for (const map of Object.keys(MAPS))
    assert.deepEqual(Object.keys(MAPS[map]), ROUTES.filter((r) => r[0] === map).map((r) => r[1]), map);
  for (const [map, route, n] of ROUTES) assert.equal(MAPS[map][route].length, n, `${map}/${route}`);
  assert.equal(all().length, 1533);
});

test('types and extras of every route', () => {
  for (const [map, route, , types, ex] of ROUTES) {
    const es = MAPS[map][route];
    const where = `${map}/${route}`;
    const counts = {};
    for (const e of es) counts[e.type] = (counts[e.type] || 0) + 1;
    for (const [t, n] of Object.entries(types)) assert.equal(counts[t], n, `${where} ${t}`);
    const heroes = Object.keys(counts).filter((t) => !(t in types));
    if (ex.hero) {
      assert.ok(heroes.every((t) => t in HERO_TOTALS), `${where} types ${heroes}`);
      assert.deepEqual([heroes.length, heroes.reduce((s, t) => s + counts[t], 0)], ex.hero, `${where} hero cards`);
    } else assert.deepEqual(heroes, [], `${where} has no other types`);
    if (ex.order) assert.deepEqual([...new Set(es.map((e) => e.type))], Object.keys(types), `${where} first-entry order`);
    const n = (f) => es.filter(f).length;
    assert.equal(n((e) => 'how' in e), ex.how || 0, `${where} how`);
    assert.equal(n((e) => lead(e) === 'nav'), ex.nav || 0, `${where} lead-ins`);
    assert.equal(n((e) => lead(e) === 'kid'), ex.kid || 0, `${where} kid`);
    assert.equal(n((e) => lead(e) === 'sq'), ex.sq || 0, `${where} squirrel`);
    assert.equal(n((e) => 'z' in e), ex.z || 0, `${where} z`);
  }
});

// Every type the catalogue uses is one the page draws: a colour of its own in the list, or a
// hero card (which the stat line counts under 英雄卡).
test('every type in the catalogue has its colour or is a hero card', () => {
  const tables = readFileSync(new URL('../../frontend/tables.js', import.meta.url), 'utf8');
  const { TYPE_COLORS, STAT_CHIPS } = JSON.parse(runInNewContext(`${tables}\n;JSON.stringify({ TYPE_COLORS, STAT_CHIPS })`, {}));
  const chips = new Set(STAT_CHIPS.map(([label]) => label));
  for (const { map, route, i, e } of all()) {
    const hero = e.type.endsWith('说英雄卡');
    assert.ok(hero ? chips.has('英雄卡') : Object.hasOwn(TYPE_COLORS, e.type), `${map}/${route}/#${i + 1}: ${e.type} is not drawn`);
  }
});

test('presence rules and fields: the page\'s own checker passes the catalogue; value ranges', () => {
  assert.equal(checkCatalogue(MAPS, NEW_POINTS), null);
  const seen = {};
  for (const { map, route, i, e } of all()) {
    const where = `${map}/${route}/#${i + 1}`;
    // Facts of this catalogue beyond the rules: where challenges, lead-ins and depths occur.
    if ('how' in e || 'navX' in e) assert.equal(e.type, '宝箱', `${where} how/lead-in on a chest only`);
    if ('how' in e) assert.ok(['长生观', '天羲遗城'].includes(map) && e.how.length > 0, where);
    if ('navX' in e) assert.ok(['长生观', '天羲遗城', '北山岛'].includes(map), where);
    if ('z' in e) assert.equal(map, '南海', where);
    for (const [k, [lo, hi]] of Object.entries(RANGES[map])) {
      if (!(k in e)) continue;
      assert.ok(Number.isInteger(e[k]) && e[k] >= lo && e[k] <= hi, `${where} ${k}=${e[k]} outside ${lo}..${hi}`);
      const s = (seen[map + k] ||= [Infinity, -Infinity]);
      s[0] = Math.min(s[0], e[k]);
      s[1] = Math.max(s[1], e[k]);
    }
  }
  for (const [map, r] of Object.entries(RANGES)) for (const [k, lim] of Object.entries(r)) assert.deepEqual(seen[map + k], lim, `${map} ${k} range`);
  const labels = {};
  for (const { map, e } of all()) if (e.navLabel) labels[`${map} ${e.navLabel}`] = (labels[`${map} ${e.navLabel}`] || 0) + 1;
  assert.deepEqual(labels, {
    '长生观 🪨长生秘石': 7, '长生观 🔥赤炎石': 5, '长生观 💨御风逐晶': 4, '长生观 ⚔️炽热飞剑': 4, '长生观 🔔召唤': 2,
    '天羲遗城 🍄跳跳菇': 17, '天羲遗城 ⛳起点': 6, '天羲遗城 🐾起点': 4, '北山岛 ⛳起点': 4,
  });
});

test('an empty note stands only on a 天羲遗城 challenge, whose text says what to do', () => {
  for (const { map, route, i, e } of all())
    if (e.desc === '') assert.ok(map === '天羲遗城' && e.how, `${map}/${route}/#${i + 1}: empty note without a challenge`);
});

test('telling rows', () => {
  const at = (map, route, n) => MAPS[map][route][n - 1];
  const rows = [
    ['昆仑虚', '路线一', 1, { x: 76, y: 1293, type: '宝箱', desc: '无' }],
    ['昆仑虚', '路线一', 3, { x: 194, y: 1307, type: H('好吃你就多吃点'), desc: '喂螃蟹贝壳' }],
    ['长生观', '长生村', 3, { x: 1328, y: 599, type: '宝箱', desc: '长生村上方', how: '点开始再点起飞，踩气流和箭头指示去终点开宝箱' }],
    ['长生观', '玄冰洞', 4, { x: 1437, y: 992, type: '宝箱', desc: '玄冰洞外，先捡赤炎石，按z开', navX: 1415, navY: 996, navLabel: '🔥赤炎石' }],
    ['天羲遗城', '天曦王城', 28, { x: 1345, y: 1661, type: '宝箱', desc: '', navX: 1050, navY: 1573, navLabel: '⛳起点', how: '限时内依次穿过所有球，碰到黄色球要按z变绿球后通过，切换效果很短，需在黄球前按z在通过到终点开宝箱' }],
    ['汴京', '小孩路线', 1, { x: 368, y: 541, kidX: 522, kidY: 536, type: H('小朋友等等我'), desc: '先到小孩处，再跟去宝箱坐标开箱' }],
    ['沧州', '松鼠宝箱', 1, { x: 309, y: 686, sqX: 344, sqY: 642, type: '宝箱', desc: '先到松鼠处，再跟着松鼠走' }],
    ['南海', '沧海寻珠', 1, { x: 1016, y: 1904, z: -756, type: '沧海寻珠', desc: '双拱门的岩石' }],
    ['南海', '沧海寻珠', 36, { x: 636, y: 631, z: 23, type: '沧海寻珠', desc: '屋顶上，双龙戏珠。' }],
    ['南海', '其他玩法', 24, { x: 469, y: 1314, type: '碧海赏径', desc: '一路跟着箭头游路径1、2、3、4、终点就可以完成' }],
    ...[9, 10, 11].map((n) => ['长生观', '炼丹窟', n, { x: 1007, y: 2147, type: '宝箱', desc: '连着3个，两个山崖中间打怪宝箱旁' }]),
    ['长生观', '炼丹窟', 12, { x: 1007, y: 2147, type: '宝箱', desc: '打掉边上的怪物 开宝箱' }],
  ];
  for (const [map, route, n, fields] of rows) assert.deepEqual(at(map, route, n), fields, `${map}/${route}/#${n}`);
  const shared = MAPS['南海']['图鉴'].filter((e) => e.x === 782 && e.y === 789 && e.z === -217);
  assert.equal(shared.length, 2);
  const route1 = MAPS['昆仑虚']['路线一'].map((e) => e.type);
  assert.ok(route1.indexOf('琥珀') > 2, 'the hero card #3 comes before the first amber');
});

test('NEW_POINTS marks route tails, one entry per pair', () => {
  assert.deepEqual(Object.keys(NEW_POINTS), ['昆仑虚', '汴京']);
  const marks = {
    '昆仑虚': { n: 18, first: [[180, 1875], [939, 2195], [1138, 1627], [1185, 1477]], last: [1753, 1110], tails: { '路线一': 2, '路线二': 4, '路线三': 6, '路线四': 5, '路线五': 1 } },
    '汴京': { n: 41, first: [[613, 848], [400, 946], [503, 908], [437, 872]], last: [315, 407], tails: { '路线一': 7, '路线二': 3, '路线三': 31 } },
  };
  for (const [map, s] of Object.entries(marks)) {
    const list = NEW_POINTS[map];
    assert.equal(list.length, s.n, map);
    assert.deepEqual(list.slice(0, 4), s.first, map);
    assert.deepEqual(list.at(-1), s.last, map);
    const marked = {};
    for (const [x, y] of list) {
      const hits = all().filter((r) => r.map === map && r.e.x === x && r.e.y === y);
      assert.equal(hits.length, 1, `${map} [${x}, ${y}] must match exactly one entry`);
      const { route, i } = hits[0];
      assert.ok(i >= MAPS[map][route].length - s.tails[route], `${map} [${x}, ${y}] is not among the last points of ${route}`);
      marked[route] = (marked[route] || 0) + 1;
    }
    assert.deepEqual(marked, s.tails, map);
  }
  assert.deepEqual(ROUTE_HINTS, { '南海|沧海寻珠': '📌 建议先开四个魔鬼鱼搭乘点' });
  assert.equal(KID_ROUTE_TEXT, '📌 先到汴京虹桥唐葫芦处买10个糖葫芦，给小孩后跟着小孩让他带你去找宝箱');
});

test('the shipped points keep their keys (catalogue.lock)', () => {
  const lock = readLock();
  assert.equal(checkAgainstLock(MAPS, lock), null);
  assert.equal(lock.length, catalogueRows(MAPS).length, 'new points were appended: extend the lock with node tests/page/catalogue-lock.mjs');
});

test('the lock check names the first shifted key and lets appended rows pass', () => {
  const lock = readLock();
  const copy = () => JSON.parse(JSON.stringify(MAPS));
  const inserted = copy();
  inserted['汴京']['路线二'].splice(5, 0, { x: 1, y: 2, type: '宝箱', desc: '无' });
  assert.match(checkAgainstLock(inserted, lock), /^locked point 汴京_路线二_5 moved/);
  const removed = copy();
  removed['南海']['图鉴'].splice(63, 1);
  assert.match(checkAgainstLock(removed, lock), /^locked point 南海_图鉴_63 .* is gone/);
  const swapped = copy();
  const r = swapped['沧州']['路线一'];
  [r[3], r[4]] = [r[4], r[3]];
  assert.match(checkAgainstLock(swapped, lock), /沧州_路线一_3 moved/);
  const appended = copy();
  appended['沧州']['路线一'].push({ x: 500, y: 600, type: '宝箱', desc: '新发现的宝箱' });
  assert.equal(checkAgainstLock(appended, lock), null);
});

test('the checker names the first broken rule of an entry, a name or a new-point mark', () => {
  const chest = { x: 10, y: 20, type: '宝箱', desc: '无' };
  const entries = [
    [{ ...chest, colour: 'red' }, '未知字段 "colour"'],
    [{ x: 10, type: '宝箱', desc: '无' }, '缺少字段 "y"'],
    [{ ...chest, x: 10.5 }, '"x" 必须是整数，现在是 10.5'],
    [{ ...chest, y: '20' }, '"y" 必须是整数，现在是 "20"'],
    [{ ...chest, x: -3 }, '"x" 不能是负数（只有 z 可以为负）'],
    [{ ...chest, z: -1181 }, null],
    [{ ...chest, z: 1e7 }, '"z" 超出范围（绝对值不超过 100000）'],
    [{ ...chest, desc: 5 }, '"desc" 必须是文字'],
    [{ ...chest, type: ' ' }, '"type" 不能为空'],
    [{ ...chest, navX: 1, navY: 2 }, '"navLabel" 必须和 "navX"、"navY" 同时出现'],
    [{ ...chest, kidX: 1 }, '"kidX" 和 "kidY" 必须同时出现'],
    [{ ...chest, kidX: 1, kidY: 2, sqX: 3, sqY: 4 }, '一个点最多只能有一组引导坐标'],
    [{ ...chest, z: -5, sqX: 3, sqY: 4 }, '有引导坐标的点不能有 "z"'],
    [[10, 20], '不是点位对象'],
  ];
  for (const [e, want] of entries) assert.equal(checkEntry(e), want, JSON.stringify(e));
  const cases = [
    [{ 'a_b': { r: [chest] } }, undefined, '地图名 "a_b" 含有 _、| 或引号'],
    [{ m: { 'r|1': [chest] } }, undefined, '地图 "m"：路线名 "r|1" 含有 _、| 或引号'],
    [{ m: { r: chest } }, undefined, 'm/r 不是点位列表'],
    [{ m: { r: [chest, { ...chest, y: null }] } }, undefined, 'm/r #2："y" 必须是整数，现在是 null'],
    [{ m: { r: [chest] } }, { m: [[10, 20]] }, null],
    [{ m: { r: [chest] } }, { m: [[10, 21]] }, '地图 "m" 的 "新增" 标记 [10, 21] 不对应这张地图上的任何点'],
    [{ m: { r: [chest] }, n: { r: [] } }, { n: [[10, 20]] }, '地图 "n" 的 "新增" 标记 [10, 20] 不对应这张地图上的任何点'],
    [{ m: { r: [chest] } }, { k: [[10, 20]] }, '"新增" 标记所在的地图 "k" 不存在'],
  ];
  for (const [maps, np, want] of cases) assert.equal(checkCatalogue(maps, np), want, JSON.stringify([maps, np]));
  // The built-in catalogue with one slip: the checker finds it by map, route and shown number.
  const slipped = JSON.parse(JSON.stringify(MAPS));
  slipped['南海']['图鉴'][4].z = '-217';
  assert.equal(checkCatalogue(slipped, NEW_POINTS), '南海/图鉴 #5："z" 必须是整数，现在是 "-217"');
});
