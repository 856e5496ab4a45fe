'use strict';
// The catalogue's rules, checked in one place: the tests run them over the built-in catalogue and
// an import runs them over the catalogue it would make, before anything changes. Each check
// answers with the first problem as a sentence for the player, or null. A sentence quotes a value
// from a file by an excerpt only (describeValue, quoted): a value of half a million characters
// written out whole held the page up for seconds while the message line was laid out.
/* exported MAX_ROUTE_POINTS, NAME_LIMIT, catalogueNameProblem, checkCatalogue, checkEntry, cut,
  describeValue, dict, isTable, lookAlikeProblem, nameIndex, own, quoted, routeTooLong, spotKey */

const ENTRY_FIELDS = ['x', 'y', 'z', 'type', 'desc', 'how', 'navX', 'navY', 'navLabel', 'kidX', 'kidY', 'sqX', 'sqY'];
const LEAD_PAIRS = [['navX', 'navY'], ['kidX', 'kidY'], ['sqX', 'sqY']];
// Far beyond every map of the game; keeps a typing slip ("12000000") out of the catalogue.
const COORD_LIMIT = 100000;
const NAME_LIMIT = 40; // characters of a map or route name
// What a catalogue may hold. The list draws a route's cards whole on every tick and tab switch,
// so a route's size is what those cost: 200 points keep them near the game's longest route (153).
// The tab rows are drawn whole as well (the game has 7 maps of at most 7 routes).
const MAX_ROUTE_POINTS = 200;
const MAX_MAPS = 20;
const MAX_ROUTES = 20; // per map

// Tables keyed by text from outside (map, route and type names, positions) have no prototype,
// and are read through own(): a map named "constructor" or "toString" is then an ordinary key,
// and nothing is ever read from or written onto a built-in object.
const dict = () => Object.create(null);
const own = (table, key) => (Object.hasOwn(table, key) ? table[key] : undefined);
const isTable = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A text cut to n characters, marked where it was cut.
function cut(text, n = 24) {
  return text.length > n ? text.slice(0, n) + '…' : text;
}

// A value from a file, told by its type and a short excerpt: never written out whole, which for a
// value nested a hundred thousand deep would exhaust the stack (and for a long one the message).
function describeValue(v) {
  const peek = (x, depth) => {
    if (Array.isArray(x)) return depth ? '[' + x.slice(0, 3).map((y) => peek(y, depth - 1)).join(',') + (x.length > 3 ? ',…' : '') + ']' : '[…]';
    if (x !== null && typeof x === 'object') {
      const keys = Object.keys(x);
      return depth ? '{' + keys.slice(0, 3).map((k) => JSON.stringify(cut(k, 12)) + ':' + peek(x[k], depth - 1)).join(',') + (keys.length > 3 ? ',…' : '') + '}' : '{…}';
    }
    return typeof x === 'string' ? JSON.stringify(cut(x, 12)) : String(x);
  };
  if (typeof v === 'string') return v.length > 24 ? '文本 ' + JSON.stringify(cut(v)) : JSON.stringify(v);
  if (Array.isArray(v)) return '列表 ' + cut(peek(v, 3), 30);
  if (v !== null && typeof v === 'object') return '对象 ' + cut(peek(v, 3), 30);
  if (v === undefined) return '空';
  return String(v); // a number, true or false, null: the literal says the type
}

// A name or field name from a file, in quotes, cut to the length a name may have.
const quoted = (name) => `"${cut(String(name), NAME_LIMIT)}"`;

// A map or route name: it goes into entry keys ("_") and hint keys ("|") and into quoted markup.
function catalogueNameProblem(name, what) {
  if (typeof name !== 'string' || name.trim() === '') return `${what}名不能为空`;
  if (name.length > NAME_LIMIT) return `${what}名 ${quoted(name)} 太长（不超过 ${NAME_LIMIT} 字）`;
  if (/[_|"'`]/.test(name)) return `${what}名 ${quoted(name)} 含有 _、| 或引号`;
  return null;
}

// White space anywhere and characters that show nothing (zero-width spaces and joiners, direction
// marks, soft hyphens, variation selectors): two names that differ only by these look the same.
const UNSEEN = /[\s\p{Default_Ignorable_Code_Point}]/gu;
// A name as it is compared: normalised (NFC), without what does not show.
const nameLook = (name) => name.normalize('NFC').replace(UNSEEN, '');

// The names of one level (the maps, or one map's routes) as an import meets them: the names the
// catalogue has, and each new name the import takes in.
function nameIndex(names) {
  const index = { exact: new Set(), looks: new Map() };
  for (const name of names) {
    index.exact.add(name);
    if (!index.looks.has(nameLook(name))) index.looks.set(nameLook(name), name);
  }
  return index;
}

// → the problem with `name` (a new name that looks like a known one, or that carries white space
// at its ends or characters that show nothing), or null; a new name without one joins the index.
function lookAlikeProblem(name, index, what) {
  if (index.exact.has(name)) return null;
  const look = nameLook(name), known = index.looks.get(look);
  if (known !== undefined) return `${what}名 ${quoted(name)} 和已有的${what} ${quoted(known)} 只差空白或看不见的字符，请用 ${quoted(known)}`;
  if (name !== name.trim() || /\p{Cf}/u.test(name)) return `${what}名 ${quoted(name)} 前后有空白或含有看不见的字符`;
  index.exact.add(name);
  index.looks.set(look, name);
  return null;
}

// A whole number in the coordinate range; only a depth may be negative.
function coordProblem(v, field, signed) {
  if (typeof v !== 'number' || !Number.isInteger(v)) return `"${field}" 必须是整数，现在是 ${describeValue(v)}`;
  if (!signed && v < 0) return `"${field}" 不能是负数（只有 z 可以为负）`;
  if (Math.abs(v) > COORD_LIMIT) return `"${field}" 超出范围（绝对值不超过 ${COORD_LIMIT}）`;
  return null;
}

const REQUIRED_FIELDS = ['x', 'y', 'type', 'desc'];
const TEXT_FIELDS = ['type', 'desc', 'how', 'navLabel'];
const COORD_FIELDS = ['x', 'y', 'z', 'navX', 'navY', 'kidX', 'kidY', 'sqX', 'sqY'];
// Each field as one bit: a point's fields are looked up once, into a mask that the rules ask.
const FIELD_BITS = new Map(ENTRY_FIELDS.map((f, i) => [f, 1 << i]));
const bit = (f) => FIELD_BITS.get(f);

// Run over every point of a catalogue an import would make (some 20,000 at most), where it was
// most of an import's time: it asks for each field once, into a mask, and its loops are counted
// (a for-of loop makes an iterator each time until the engine has compiled the function).
function checkEntry(e) {
  if (!isTable(e)) return '不是点位对象';
  let has = 0;
  const keys = Object.keys(e);
  for (let i = 0; i < keys.length; i++) {
    const b = FIELD_BITS.get(keys[i]);
    if (b === undefined) return `未知字段 ${quoted(keys[i])}`;
    has |= b;
  }
  for (let i = 0; i < REQUIRED_FIELDS.length; i++) if (!(has & bit(REQUIRED_FIELDS[i]))) return `缺少字段 "${REQUIRED_FIELDS[i]}"`;
  for (let i = 0; i < TEXT_FIELDS.length; i++) {
    const k = TEXT_FIELDS[i];
    if (!(has & bit(k))) continue;
    if (typeof e[k] !== 'string') return `"${k}" 必须是文字`;
    if (e[k].length > 500) return `"${k}" 太长（不超过 500 字）`;
  }
  if (e.type.trim() === '') return '"type" 不能为空';
  for (let i = 0; i < COORD_FIELDS.length; i++) {
    const k = COORD_FIELDS[i];
    if (!(has & bit(k))) continue;
    const p = coordProblem(e[k], k, k === 'z');
    if (p) return p;
  }
  let pairs = 0;
  for (let i = 0; i < LEAD_PAIRS.length; i++) {
    const a = LEAD_PAIRS[i][0], b = LEAD_PAIRS[i][1];
    if (!(has & bit(a)) !== !(has & bit(b))) return `"${a}" 和 "${b}" 必须同时出现`;
    if (has & bit(a)) pairs++;
  }
  if (pairs > 1) return '一个点最多只能有一组引导坐标';
  if (!(has & bit('navLabel')) !== !(has & bit('navX'))) return '"navLabel" 必须和 "navX"、"navY" 同时出现';
  if (has & bit('z') && pairs) return '有引导坐标的点不能有 "z"';
  return null;
}

// A point's x and y as one number, for sets of places: points have whole coordinates from 0 to
// COORD_LIMIT (checkEntry); any other pair gets a key no point has.
const spotKey = (x, y) => (x >= 0 && x <= COORD_LIMIT && y >= 0 && y <= COORD_LIMIT ? x * (COORD_LIMIT + 1) + y : -1);

// The sentence for a route over the limit.
const routeTooLong = (where, n) => `${where} 有 ${n} 个点，一条路线最多 ${MAX_ROUTE_POINTS} 个点`;

// maps: map → route → entries; newPoints: map → [x, y] pairs that must each name an entry of
// their map. One pass over the entries, and one over the points of each map that has new points.
function checkCatalogue(maps, newPoints) {
  if (!isTable(maps)) return '目录不是以地图名为键的对象';
  const mapNames = Object.keys(maps);
  if (mapNames.length > MAX_MAPS) return `目录有 ${mapNames.length} 张地图，最多 ${MAX_MAPS} 张`;
  for (const map of mapNames) {
    const bad = catalogueNameProblem(map, '地图');
    if (bad) return bad;
    const routes = maps[map];
    if (!isTable(routes)) return `地图 ${quoted(map)} 不是以路线名为键的对象`;
    const routeNames = Object.keys(routes);
    if (routeNames.length > MAX_ROUTES) return `地图 ${quoted(map)} 有 ${routeNames.length} 条路线，一张地图最多 ${MAX_ROUTES} 条`;
    for (const route of routeNames) {
      const badRoute = catalogueNameProblem(route, '路线');
      if (badRoute) return `地图 ${quoted(map)}：${badRoute}`;
      const entries = routes[route];
      if (!Array.isArray(entries)) return `${map}/${route} 不是点位列表`;
      if (entries.length > MAX_ROUTE_POINTS) return routeTooLong(`${map}/${route}`, entries.length);
      for (let i = 0; i < entries.length; i++) {
        const p = checkEntry(entries[i]);
        if (p) return `${map}/${route} #${i + 1}：${p}`;
      }
    }
  }
  if (newPoints === undefined) return null;
  if (!isTable(newPoints)) return '"新增" 标记不是以地图名为键的对象';
  for (const [map, pairs] of Object.entries(newPoints)) {
    const routes = own(maps, map);
    if (!isTable(routes)) return `"新增" 标记所在的地图 ${quoted(map)} 不存在`;
    if (!Array.isArray(pairs)) return `地图 ${quoted(map)} 的 "新增" 标记不是列表`;
    const spots = new Set();
    for (const entries of Object.values(routes)) for (const e of entries) spots.add(spotKey(e.x, e.y));
    for (const pair of pairs) {
      const ok = Array.isArray(pair) && pair.length === 2 && Number.isInteger(pair[0]) && Number.isInteger(pair[1]);
      if (!ok) return `地图 ${quoted(map)} 的 "新增" 标记 ${describeValue(pair)} 不是一对整数坐标`;
      if (!spots.has(spotKey(pair[0], pair[1]))) return `地图 ${quoted(map)} 的 "新增" 标记 [${pair[0]}, ${pair[1]}] 不对应这张地图上的任何点`;
    }
  }
  return null;
}
