'use strict';
// The chest list and coordinate copying.
/* global KID_ROUTE_TEXT, MAPS, ROUTE_HINTS -- catalogue.js */
/* global FIXED_TYPES, STAT_CHIPS, TYPE_COLORS -- tables.js */
/* global own -- app/catalogue_check.js */
/* global correctionBadge, editControl, entryAt, isNewEntry -- app/corrections.js */
/* global currentMap, currentRoute -- app/state.js */
/* global progress, toggleCollect -- app/progress.js */
/* global showTabCounts -- app/tabs.js */
/* global afterRouteDrawn, hiddenLineHtml, hideDone, hidesCard, routeMapHolderHtml,
  routeToolsHtml, routeView -- app/route_map.js */
/* global invoke -- app/shell.js */
/* global ic -- app/icons.js */
/* exported esc, focusInList, itemKey, keepCardPainted, leadIn, onListClick, renderList,
  showMarks, typeColor */

// A redraw escapes some 1,500 short texts and numbers, nearly all of them with nothing to
// escape: a scan of their characters settles that faster than a regular expression does, and
// only a text that holds a markup character goes through the replacement.
const ESC_ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const escEntity = (c) => ESC_ENTITIES[c];
function esc(s) {
  s = String(s);
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === 38 || c === 60 || c === 62 || c === 34 || c === 39) return s.replace(/[&<>"']/g, escEntity);
  }
  return s;
}

function typeColor(t) { return own(TYPE_COLORS, t) || '#6fd0cf'; }

function typeChip(type) {
  const c = esc(typeColor(type));
  return `<span class="type-chip" title="${esc(type)}" style="color:${c};border-color:${c}66">` +
    `<span class="tc-dot"></span><span class="tc-txt">${esc(type)}</span></span>`;
}

function statLineHtml(entries) {
  const counts = new Map(), others = []; // by type, a text from the catalogue ("constructor" too)
  for (const e of entries) {
    const t = e.type;
    const chip = FIXED_TYPES.includes(t) ? t : String(t).includes('说英雄卡') ? '英雄卡' : t;
    if (!counts.has(chip)) {
      counts.set(chip, 0);
      if (!FIXED_TYPES.includes(chip) && chip !== '英雄卡') others.push(chip);
    }
    counts.set(chip, counts.get(chip) + 1);
  }
  let html = '';
  for (const [label, icon, color] of STAT_CHIPS)
    if (counts.get(label) > 0) html += `<span class="chip" data-icon="${esc(icon)}" style="color:${esc(color)}">${esc(label)} <b>${counts.get(label)}</b></span>`;
  for (const t of others) html += `<span class="chip" style="color:${esc(typeColor(t))}">${esc(t)} <b>${counts.get(t)}</b></span>`;
  return html;
}

// The list's controls carry what a click needs as data attributes (the card carries the entry
// key), and one listener on the list calls the page operations (onListClick below): a click
// attribute on each of some 600 controls would keep the browser off its fast markup parser and
// double the time of a redraw.
function segHtml(xy, v, ax, group, dis, needZ) {
  v = esc(v);
  return `<button class="coord-seg" data-v="${v}" data-ax="${ax}"${group ? '' : ' data-lead'}${needZ ? ' data-z' : ''}${dis ? ' disabled' : ''}>${xy}:${v}</button>`;
}

function pillHtml(x, y, group, dis) {
  const xy = esc(`${x},${y}`);
  return `<span class="coord-pill">${segHtml('X', x, 'x', group, dis, false)}${segHtml('Y', y, 'y', group, dis, false)}` +
    `<button class="pill-copy" title="一键复制 X,Y" data-xyz="${xy}"${dis ? ' disabled' : ''}></button></span>`;
}

function coordPillHtml(x, y, z, dis) {
  if (z === undefined || z === null) return pillHtml(x, y, true, dis);
  return `<span class="coord-pill">${segHtml('X', x, 'x', true, dis, true)}${segHtml('Y', y, 'y', true, dis, true)}` +
    `${segHtml('Z', z, 'z', true, dis, true)}<button class="pill-copy" title="一键复制 X,Y,Z" data-xyz="${esc(`${x},${y},${z}`)}"${dis ? ' disabled' : ''}></button></span>`;
}

function noteHtml(t) {
  const s = String(t === undefined || t === null ? '' : t).trim();
  return s === '' || s === '无' ? '' : `<div class="chest-note">${esc(s)}</div>`;
}

function howHtml(h) {
  return h ? `<div class="how-line"><span class="how-tag">🎯 获取方式</span>${esc(h)}</div>` : '';
}

function doneBadge() { return '<span class="done-badge">已完成</span>'; }
function newBadge() { return '<span class="new-badge">新增</span>'; }

function leadIn(e) {
  if (e.navX !== undefined && e.navX !== null) return { x: e.navX, y: e.navY, label: e.navLabel || '📍' };
  if (e.kidX !== undefined && e.kidX !== null) return { x: e.kidX, y: e.kidY, label: '👶小孩' };
  if (e.sqX !== undefined && e.sqX !== null) return { x: e.sqX, y: e.sqY, label: '🐿松鼠' };
  return null;
}

// The height to assume while the card is off screen (see cardSizes) goes on the built card
// (sizeCard), not into its markup: the markup is what tells whether a built card is still right.
function cardHtml(e, i, key, done) {
  const lead = leadIn(e);
  let html = `<div class="chest-item${done ? ' collected' : ''}" data-key="${esc(key)}"><div class="chest-head">` +
    `<input type="checkbox" class="chest-check" aria-label="#${i + 1} 完成"${done ? ' checked' : ''}>` +
    `<span class="chest-idx">#${i + 1}</span>${typeChip(e.type)}${isNewEntry(key) ? newBadge() : ''}${correctionBadge(key)}<span class="head-grow"></span>`;
  if (!lead) html += coordPillHtml(e.x, e.y, e.z, done);
  if (done) html += doneBadge();
  html += '</div>';
  if (lead) {
    html += `<div class="coord-line"><span class="nav-tag" style="color:#6fd0cf">${esc(lead.label)}</span>${pillHtml(lead.x, lead.y, false, done)}` +
      `<span class="coord-arr">→</span><span class="nav-tag" style="color:#f0c15b">宝箱</span>${pillHtml(e.x, e.y, true, done)}</div>`;
  }
  return html + noteHtml(e.desc) + howHtml(e.how) + editControl() + '</div>';
}

// Cards lay themselves out only near the view (content-visibility), and an off-screen card takes
// the height its style names. A redraw of the route already shown hands the cards down to the
// bottom of the view their current heights, so everything above the view keeps its height and
// the same cards stay in view; cards further down take the estimate until they come near.
// Returns key → inner height in em of the card's font: WebKitGTK (2.50) leaves px lengths in
// contain-intrinsic-size unzoomed under the page zoom, while em lengths follow it in every engine.
function cardSizes(list, prefix) {
  const sizes = new Map();
  const first = list.querySelector('.chest-item');
  // The same route (finished cards may be hidden, so its first card need not be #1).
  if (!first || !first.dataset.key.startsWith(prefix)) return sizes;
  const cs = getComputedStyle(first);
  const px = (v) => parseFloat(v) || 0;
  const perCssPx = first.getBoundingClientRect().height / px(cs.height); // client rects may be zoomed
  if (!(perCssPx > 0)) return sizes; // the list is not displayed
  const frame = px(cs.paddingTop) + px(cs.paddingBottom) + px(cs.borderTopWidth) + px(cs.borderBottomWidth);
  const em = px(cs.fontSize);
  const viewBottom = list.getBoundingClientRect().bottom;
  for (let c = first; c; c = c.nextElementSibling) {
    const r = c.getBoundingClientRect();
    if (r.top >= viewBottom) break;
    sizes.set(c.dataset.key, Math.max(0, r.height / perCssPx - frame) / em);
  }
  return sizes;
}

function renderList() {
  const list = document.getElementById('chestList');
  const entries = (MAPS[currentMap] && MAPS[currentMap][currentRoute]) || [];
  const data = progress.read();
  const prefix = currentMap + '_' + currentRoute + '_';
  const sizes = cardSizes(list, prefix);
  const editor = editorInList(list);
  const items = []; // [key, markup] of each child of the list, in order (see putItems)
  const hint = own(ROUTE_HINTS, currentMap + '|' + currentRoute);
  if (hint) items.push(['route-hint', `<div class="route-hint">${esc(hint)}</div>`]);
  // The route's own controls (map, next point, hiding finished cards) end the count line.
  if (currentMap === '汴京' && currentRoute === '小孩路线') {
    items.push(['kid-hint', `<div class="kid-hint">${esc(KID_ROUTE_TEXT)}</div>`], ['tools-line', `<div class="tools-line">${routeToolsHtml()}</div>`]);
  } else items.push(['stat-line', `<div class="stat-line">${statLineHtml(entries)}${routeToolsHtml()}</div>`]);
  if (routeView === 'map') items.push(['route-map', routeMapHolderHtml()]);
  else {
    const cards = [];
    let hidden = 0;
    entries.forEach((e, i) => {
      const key = prefix + i, done = data[key] === true;
      if (done && hidesCard(key) && !(editor && editor.key === key)) hidden++;
      else cards.push([key, cardHtml(e, i, key, done)]);
    });
    const line = hiddenLineHtml(hidden, entries.length);
    if (line) items.push(['hidden-line', line]);
    items.push(...cards);
  }
  // The list element stays: its scroll offset carries over, clamped to the new content's height.
  const offset = list.scrollTop;
  list.classList.toggle('map-view', routeView === 'map');
  const focus = focusInList(list);
  stopFlashes();
  putItems(list, items, keptCards(prefix));
  for (const [key, size] of sizes) sizeCard(builtCards.get(prefix).get(key), size);
  if (offset > 0) showRealEnd(list, offset);
  if (editor) editor.put();
  showTabCounts(data);
  afterRouteDrawn(list, entries, data, prefix);
  if (focus) focus();
}

// What a tick, an untick or a completing copy changes: the cards of `keys` on the route shown
// (drawn as marked now, hidden or shown again while finished cards are hidden), the line that
// counts the hidden ones, and the counts outside the list. Every other card stays as it is, so
// that a tick costs one card's markup and not the route's (an import, an undo or a reset redraws
// the whole list). The route map draws every point's state: in its view the whole list is drawn.
// data: the record as saved, when the change has it at hand (else it is read).
function showMarks(keys, data) {
  const list = document.getElementById('chestList');
  const entries = (MAPS[currentMap] && MAPS[currentMap][currentRoute]) || [];
  const prefix = currentMap + '_' + currentRoute + '_';
  if (routeView === 'map' || !builtCards.has(prefix)) return renderList();
  data ||= progress.read();
  const built = builtCards.get(prefix);
  const box = list.querySelector('.fix-editor'), editorKey = box && box.closest('.chest-item').dataset.key;
  const focus = focusInList(list);
  for (const key of keys) {
    const i = Number(key.slice(prefix.length));
    if (!key.startsWith(prefix) || !(i < entries.length) || String(i) !== key.slice(prefix.length)) continue;
    const done = data[key] === true, shown = built.get(key);
    if (done && hidesCard(key) && key !== editorKey) {
      if (shown && shown.parentNode === list) shown.remove();
      continue;
    }
    const card = putItem(shown, cardHtml(entries[i], i, key, done));
    built.set(key, card);
    if (card.parentNode !== list) list.insertBefore(card, nextCard(list, prefix, i));
  }
  if (hideDone) {
    let hidden = 0;
    for (let i = 0; i < entries.length; i++) if (data[prefix + i] === true && hidesCard(prefix + i) && prefix + i !== editorKey) hidden++;
    const line = hiddenLineHtml(hidden, entries.length), was = list.querySelector(':scope > .hidden-line');
    if (!line) { if (was) was.remove(); } else if (!was) list.insertBefore(putItem(null, line), list.querySelector(':scope > .chest-item'));
    else putItem(was, line);
  }
  showTabCounts(data);
  afterRouteDrawn(list, entries, data, prefix);
  if (focus) focus();
}

// The first card drawn after position i of the route, or null.
function nextCard(list, prefix, i) {
  for (const c of list.children) if (c.classList.contains('chest-item') && Number(c.dataset.key.slice(prefix.length)) > i) return c;
  return null;
}

// ---- Built cards kept for the next redraw
//
// Parsing markup and styling what it makes is most of a redraw. The list therefore keeps the
// cards it built, route by route, each with the markup it was built from (node.__html): a redraw
// builds every child's markup (cheap) and builds a node only where no kept one has that markup;
// a kept node whose markup changed is brought to the new markup in place (morph), so the nodes
// that did not change are neither rebuilt nor moved, and the focus stays where it was. So a
// route the player comes back to, 隐藏已完成 and 地图/列表 insert or take out built cards instead
// of parsing them again. Memory stays flat: only the routes drawn last are kept (KEEP_ROUTES).
const KEEP_ROUTES = 5;
const builtCards = new Map(); // route prefix → Map(entry key → card node), most recent route last
const parseBox = document.createElement('div'); // parses off the page, on the fast markup parser

// The kept cards of the route `prefix`, made the most recent; the oldest route beyond
// KEEP_ROUTES is let go.
function keptCards(prefix) {
  const built = builtCards.get(prefix) || new Map();
  builtCards.delete(prefix);
  builtCards.set(prefix, built);
  if (builtCards.size > KEEP_ROUTES) builtCards.delete(builtCards.keys().next().value);
  return built;
}

// A child's key: a card's entry key, else its first class (the lines above the cards).
const itemKey = (c) => c.dataset.key || c.classList[0];

// Makes the list's children those of `items` ([key, markup], in order), taking the list's
// children and the route's kept cards (`built`, which learns the cards built now) where their
// markup is the same, morphing them where it is not, and parsing the rest in one go.
function putItems(list, items, built) {
  const shown = new Map();
  for (const c of list.children) shown.set(itemKey(c), c);
  const nodes = items.map(([key]) => shown.get(key) || built.get(key) || null);
  // A route with few cards kept: parsed in place, as the list's own markup. WebKitGTK (2.50)
  // took about twice as long, and styled the cards about three times as long, when they were
  // parsed apart and then moved into the list.
  if (nodes.filter(Boolean).length < nodes.length / 2) {
    list.innerHTML = items.map(([, html]) => html).join('');
    let c = list.firstElementChild;
    for (const [key, html] of items) {
      c.__html = html;
      if (c.classList.contains('chest-item')) built.set(key, c);
      c = c.nextElementSibling;
    }
    return;
  }
  const stale = [];
  items.forEach(([, html], n) => { if (!nodes[n] || nodes[n].__html !== html) stale.push(n); });
  const made = parseItems(stale.map((n) => items[n][1]));
  stale.forEach((n, j) => { nodes[n] = putItem(nodes[n], items[n][1], made[j]); });
  items.forEach(([key], n) => { if (nodes[n].classList.contains('chest-item')) built.set(key, nodes[n]); });
  // Another route's kept cards: one replacement instead of a move per node.
  if (nodes.filter((node) => node.parentNode === list).length < nodes.length / 2) return list.replaceChildren(...nodes);
  const wanted = new Set(nodes);
  for (const c of [...list.children]) if (!wanted.has(c)) c.remove();
  let at = list.firstElementChild;
  for (const node of nodes) {
    if (node === at) at = at.nextElementSibling;
    else list.insertBefore(node, at);
  }
}

// The node `was` brought to `html` (in place: morph), or a node built from it (`made`: parsed
// already) where there is none or it is another kind of element.
function putItem(was, html, made = parseItems([html])[0]) {
  let node = made;
  if (was && was.tagName === made.tagName && itemKey(was) === itemKey(made)) {
    for (const btn of flashing) if (was.contains(btn)) endFlash(btn); // as when the card was built anew
    morph(was, made, true);
    node = was;
  }
  node.__html = html;
  return node;
}

function parseItems(htmls) {
  if (!htmls.length) return [];
  parseBox.innerHTML = htmls.join('');
  const nodes = [...parseBox.children];
  parseBox.textContent = '';
  return nodes;
}

// The height an off-screen card assumes (see cardSizes): px lengths would stay unzoomed under
// the page zoom in WebKitGTK 2.50, em lengths follow it.
function sizeCard(card, size) {
  if (card) card.style.containIntrinsicSize = size + 'em';
}

// Makes `old` the same as `now`: attributes, the checked state, and children (matched in order
// by tag, class and id; an open ✎ editor is the card's own and stays). `top`: the list's child
// itself, whose style holds what the page set on it (the assumed height, the WebKitGTK repaint
// workaround) rather than anything of its markup.
function morph(old, now, top = false) {
  if (old.nodeType !== Node.ELEMENT_NODE) {
    if (old.nodeValue !== now.nodeValue) old.nodeValue = now.nodeValue;
    return;
  }
  for (const a of [...old.attributes]) if (!now.hasAttribute(a.name) && !(top && a.name === 'style')) old.removeAttribute(a.name);
  for (const a of now.attributes) if (old.getAttribute(a.name) !== a.value) old.setAttribute(a.name, a.value);
  if (old.tagName === 'INPUT') old.checked = now.defaultChecked; // a click changed the box's state, not its attribute
  const skip = (n) => (n && n.nodeType === Node.ELEMENT_NODE && n.classList.contains('fix-editor') ? skip(n.nextSibling) : n);
  let o = skip(old.firstChild);
  for (let n = now.firstChild, next; n; n = next) {
    next = n.nextSibling;
    if (o && o.nodeType === n.nodeType && o.nodeName === n.nodeName && (o.nodeType !== Node.ELEMENT_NODE ||
        (o.getAttribute('class') === n.getAttribute('class') && o.id === n.id))) {
      morph(o, n);
      o = skip(o.nextSibling);
    } else old.insertBefore(n, o);
  }
  while (o) {
    const next = skip(o.nextSibling);
    o.remove();
    o = next;
  }
}

// The correction editor open on a card (corrections.js), as { key, put } that puts the same
// editor, with what was typed in it, into the card drawn anew; null when none is open. A tick on
// another card or another window's change redraws the list, and must not throw away a half-typed
// correction (its card stays drawn also while finished cards are hidden). The fields not typed in
// take the point's values as they are now, so that saving never writes back values another
// window has replaced since the editor opened.
function editorInList(list) {
  const box = list.querySelector('.fix-editor');
  const card = box && box.closest('.chest-item');
  if (!card) return null;
  const key = card.dataset.key;
  return {
    key,
    put() {
      const again = [...list.children].find((c) => c.dataset.key === key);
      const at = again && entryAt(key);
      if (!at) return box.remove(); // another route, or the point is gone (another window took back the import that added it)
      const e = MAPS[at.map][at.route][at.i];
      for (const input of box.querySelectorAll('.fix-in')) {
        const now = String(e[input.dataset.f] ?? '');
        if (input.value === input.defaultValue) input.value = now;
        input.defaultValue = now;
      }
      if (box.parentNode !== again) again.appendChild(box);
    },
  };
}

// Where the focus is in the list, as a function that puts it back once the list has been drawn
// anew (so Tab goes on from there, not from the top), or null when the focus is elsewhere: on the
// same control of the same card, the same control of the count line (by its id), the same spot
// of the route map, the same field of the editor carried over. A control disabled by the redraw
// (the copy buttons of a card just finished) hands the focus to the next control of its card that
// takes it, else to the box; a card no longer drawn (finished while finished cards are hidden) to
// the box of the card after it, else the one before it, else to 隐藏已完成. `el`: the element
// whose place is wanted, when it is not the one focused now (the search asks where the focus
// was before its field took it).
function focusInList(list, el = document.activeElement) {
  if (!el || el === list || !list.contains(el)) return null;
  const put = (to) => { if (to) to.focus({ preventScroll: true }); };
  if (el.closest('.fix-editor')) {
    const from = el.selectionStart, to = el.selectionEnd; // null on a button
    return () => {
      if (!el.isConnected) return;
      put(el);
      if (typeof from === 'number') el.setSelectionRange(from, to);
    };
  }
  if (el.id) return () => put(document.getElementById(el.id));
  if (el.classList.contains('map-dot')) {
    const idx = el.dataset.idx;
    return () => put([...list.querySelectorAll('.map-dot')].find((d) => d.dataset.idx === idx));
  }
  const item = el.closest('.chest-item');
  if (!item) return null;
  const at = [...item.querySelectorAll('input, button')].indexOf(el), key = item.dataset.key;
  return () => {
    const cards = [...list.children].filter((c) => c.classList.contains('chest-item'));
    const card = cards.find((c) => c.dataset.key === key);
    if (!card) return put(cardNear(cards, key) || document.getElementById('btnHideDone'));
    const controls = [...card.querySelectorAll('input, button')];
    put(controls.slice(Math.max(at, 0)).find((c) => !c.disabled) || controls[0]);
  };
}

// The box of the card drawn after the point `key` names, else of the one before it.
function cardNear(cards, key) {
  const cut = key.lastIndexOf('_'), prefix = key.slice(0, cut + 1), i = Number(key.slice(cut + 1));
  const position = (c) => (c.dataset.key.startsWith(prefix) ? Number(c.dataset.key.slice(prefix.length)) : NaN);
  const card = cards.find((c) => position(c) > i) || cards.findLast((c) => position(c) < i);
  return card && card.querySelector('.chest-check');
}

// A list too short for the offset it inherits is clamped to its end. That end is reckoned with
// the assumed height of every card never laid out; where the cards come out taller (another
// font set), the last ones would reach below the view once they lay out, and nothing scrolls
// the view after them. So the cards that fill the view from the end are laid out for real
// before the offset is clamped again. Cards above them that lay out later keep the view where
// it is (scroll anchoring).
function showRealEnd(list, offset) {
  if (offset <= list.scrollHeight - list.clientHeight) return;
  const view = list.getBoundingClientRect().height;
  let filled = 0;
  for (let c = list.lastElementChild; c && c.classList.contains('chest-item') && filled < view; c = c.previousElementSibling) {
    c.style.contentVisibility = 'visible';
    filled += c.getBoundingClientRect().height;
  }
  list.scrollTop = offset;
}

// WebKitGTK 2.50 stops painting a card (content-visibility: auto) once the focus leaves it,
// though it is on screen: tick a box, then click outside the card or cancel the host's reset
// dialog, and the card is blank until the list is drawn again. A card the focus leaves stays
// rendered until then; it is already laid out, so nothing moves. (Check again with a newer
// WebKitGTK; the workaround can go once the end-to-end repaint and confirm checks pass without.)
function keepCardPainted(event) {
  const card = event.target.closest('.chest-item');
  if (card) card.style.contentVisibility = 'visible';
}

// Every control of the list is served here (see segHtml).
function onListClick(event) {
  const el = event.target.closest('.chest-check, .coord-seg, .pill-copy');
  const item = el && el.closest('.chest-item');
  if (!item || el.disabled) return;
  const key = item.dataset.key, d = el.dataset;
  if (el.classList.contains('chest-check')) toggleCollect(key, el.checked);
  else if (el.classList.contains('coord-seg')) copyCoord(event, Number(d.v), key, d.ax, el, d.lead === undefined, d.z !== undefined);
  else {
    const [x, y, z] = d.xyz.split(',').map(Number);
    copyXY(event, x, y, z, el);
  }
}

async function copyCoord(event, value, key, axis, btn, chestGroup = true, needZ = false) {
  if (event) event.stopPropagation();
  // An untick drops the entry's axes and a reset the whole tracker: a copy answered after
  // either belongs to the state before it and must not count (progress.axes).
  const axes = chestGroup ? progress.axes(key) : null;
  await invoke('copy_to_clipboard', { value: String(value) });
  flashCopied(btn, ic('check', 12) + ' 已复制');
  if (!chestGroup) return;
  progress.copied(key, axes, axis, needZ ? ['x', 'y', 'z'] : ['x', 'y']);
}

async function copyXY(event, x, y, z, btn) {
  if (event) event.stopPropagation();
  await invoke('copy_to_clipboard', { value: z === undefined || z === null ? `${x},${y}` : `${x},${y},${z}` });
  flashCopied(btn, ic('check', 14));
}

const flashing = new Set(); // copy buttons showing their flash

function flashCopied(btn, doneHtml) {
  if (btn.__restHtml === undefined) btn.__restHtml = btn.innerHTML;
  btn.classList.add('copied');
  btn.innerHTML = doneHtml;
  clearTimeout(btn.__flashTimer);
  flashing.add(btn);
  btn.__flashTimer = setTimeout(() => endFlash(btn), 800);
}

function endFlash(btn) {
  clearTimeout(btn.__flashTimer);
  flashing.delete(btn);
  btn.classList.remove('copied');
  btn.innerHTML = btn.__restHtml;
}

// A redraw of the list ends every flash, as it did when it built every card anew.
function stopFlashes() {
  for (const btn of flashing) endFlash(btn);
}
