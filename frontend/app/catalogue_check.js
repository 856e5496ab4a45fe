'use strict';
// The catalogue's rules, checked in one place: the tests run them over the built-in catalogue and
// an import runs them over the catalogue it would make, before anything changes. Each check
// answers with the first problem as a sentence for the player, or null.

const ENTRY_FIELDS = ['x', 'y', 'z', 'type', 'desc', 'how', 'navX', 'navY', 'navLabel', 'kidX', 'kidY', 'sqX', 'sqY'];
const LEAD_PAIRS = [['navX', 'navY'], ['kidX', 'kidY'], ['sqX', 'sqY']];
// Far beyond every map of the game; keeps a typing slip ("12000000") out of the catalogue.
const COORD_LIMIT = 100000;

// A map or route name: it goes into entry keys ("_") and hint keys ("|") and into quoted markup.
function catalogueNameProblem(name, what) {
  if (typeof name !== 'string' || name.trim() === '') return `${what}名不能为空`;
  if (/[_|"'`]/.test(name)) return `${what}名 "${name}" 含有 _、| 或引号`;
  if (name.length > 40) return `${what}名 "${name.slice(0, 40)}…" 太长`;
  return null;
}

// A whole number in the coordinate range; only a depth may be negative.
function coordProblem(v, field, signed) {
  if (typeof v !== 'number' || !Number.isInteger(v)) return `"${field}" 必须是整数，现在是 ${JSON.stringify(v)}`;
  if (!signed && v < 0) return `"${field}" 不能是负数（只有 z 可以为负）`;
  if (Math.abs(v) > COORD_LIMIT) return `"${field}" 超出范围（绝对值不超过 ${COORD_LIMIT}）`;
  return null;
}

function checkEntry(e) {
  if (e === null || typeof e !== 'object' || Array.isArray(e)) return '不是点位对象';
  for (const k of Object.keys(e)) if (!ENTRY_FIELDS.includes(k)) return `未知字段 "${k}"`;
  for (const k of ['x', 'y', 'type', 'desc']) if (!(k in e)) return `缺少字段 "${k}"`;
  for (const k of ['type', 'desc', 'how', 'navLabel']) {
    if (k in e && typeof e[k] !== 'string') return `"${k}" 必须是文字`;
    if (k in e && e[k].length > 500) return `"${k}" 太长（不超过 500 字）`;
  }
  if (e.type.trim() === '') return '"type" 不能为空';
  for (const k of ['x', 'y', 'z', 'navX', 'navY', 'kidX', 'kidY', 'sqX', 'sqY']) {
    if (!(k in e)) continue;
    const p = coordProblem(e[k], k, k === 'z');
    if (p) return p;
  }
  const pairs = LEAD_PAIRS.filter(([a, b]) => a in e || b in e);
  for (const [a, b] of pairs) if (!(a in e && b in e)) return `"${a}" 和 "${b}" 必须同时出现`;
  if (pairs.length > 1) return '一个点最多只能有一组引导坐标';
  if (('navLabel' in e) !== ('navX' in e)) return '"navLabel" 必须和 "navX"、"navY" 同时出现';
  if ('z' in e && pairs.length) return '有引导坐标的点不能有 "z"';
  return null;
}

// maps: map → route → entries; newPoints: map → [x, y] pairs that must each name an entry of
// their map.
function checkCatalogue(maps, newPoints) {
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  if (!isObject(maps)) return '目录不是以地图名为键的对象';
  for (const [map, routes] of Object.entries(maps)) {
    const bad = catalogueNameProblem(map, '地图');
    if (bad) return bad;
    if (!isObject(routes)) return `地图 "${map}" 不是以路线名为键的对象`;
    for (const [route, entries] of Object.entries(routes)) {
      const badRoute = catalogueNameProblem(route, '路线');
      if (badRoute) return `地图 "${map}"：${badRoute}`;
      if (!Array.isArray(entries)) return `${map}/${route} 不是点位列表`;
      for (let i = 0; i < entries.length; i++) {
        const p = checkEntry(entries[i]);
        if (p) return `${map}/${route} #${i + 1}：${p}`;
      }
    }
  }
  if (newPoints === undefined) return null;
  if (!isObject(newPoints)) return '"新增" 标记不是以地图名为键的对象';
  for (const [map, pairs] of Object.entries(newPoints)) {
    if (!isObject(maps[map])) return `"新增" 标记所在的地图 "${map}" 不存在`;
    if (!Array.isArray(pairs)) return `地图 "${map}" 的 "新增" 标记不是列表`;
    for (const pair of pairs) {
      const ok = Array.isArray(pair) && pair.length === 2 && pair.every((v) => Number.isInteger(v));
      if (!ok) return `地图 "${map}" 的 "新增" 标记 ${JSON.stringify(pair)} 不是一对整数坐标`;
      const named = Object.values(maps[map]).some((es) => es.some((e) => e.x === pair[0] && e.y === pair[1]));
      if (!named) return `地图 "${map}" 的 "新增" 标记 [${pair[0]}, ${pair[1]}] 不对应这张地图上的任何点`;
    }
  }
  return null;
}
