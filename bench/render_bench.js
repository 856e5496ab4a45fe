// Benchmark of the list and the route tabs, run inside the page (Chromium or the Linux host).
// Every timed step starts at a frame with the layout done, as it is between two clicks of a
// player (the frame also lets the engine settle which cards are near the view).
// Returns medians in milliseconds of: a full redraw of the 153-entry route (renderList alone,
// and with the style and layout the next frame needs), at the top of the list and scrolled to
// its middle; a route-tab click (tabs and list rebuilt, style and layout done); and, for tab
// clicks made at the start of a frame, how many of them kept the next frame from coming on time;
// and the tab counts' share of a redraw.
async function runRenderBench() {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  while (!document.querySelector('.chest-item')) await new Promise((r) => setTimeout(r, 20));
  const list = document.getElementById('chestList');
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderRouteTabs();
  const redraws = async (n) => {
    const alone = [], laidOut = [];
    for (let i = 0; i < n; i++) {
      await frame();
      void document.body.offsetHeight;
      const t0 = performance.now();
      renderList();
      const t1 = performance.now();
      void document.body.offsetHeight;
      alone.push(t1 - t0);
      laidOut.push(performance.now() - t0);
    }
    return [median(alone), median(laidOut)];
  };
  await redraws(60); // warm-up: the engine settles its heaps and compiled code over the first redraws
  const [redrawMs, redrawWithLayoutMs] = await redraws(100);
  list.scrollTop = list.scrollHeight / 2;
  const [redrawMidMs, redrawMidWithLayoutMs] = await redraws(100);
  list.scrollTop = 0;

  const tab = (i) => [...document.querySelectorAll('#routeTabs .route-tab')]
    .find((t) => t.textContent === '昆仑虚' + (i % 2 ? '路线四' : '路线三'));
  const click = [];
  for (let i = 0; i < 60; i++) {
    const t = tab(i);
    await frame();
    void document.body.offsetHeight;
    const t0 = performance.now();
    t.click();
    void document.body.offsetHeight;
    click.push(performance.now() - t0);
  }

  // Frame pacing: the interval between two idle frames, then the interval from a frame whose
  // callback clicks a tab to the frame after it (the click's work, style, layout and paint).
  const idle = [];
  let last = await frame();
  for (let i = 0; i < 30; i++) { const ts = await frame(); idle.push(ts - last); last = ts; }
  const period = median(idle);
  const gaps = [];
  for (let i = 0; i < 40; i++) {
    const t0 = await frame();
    tab(i).click();
    gaps.push((await frame()) - t0);
    await frame();
  }
  // The tab counts alone (showTabCounts, with which every redraw of the list ends), taking turns
  // between a record with every point of the first map finished and an empty one, so that every
  // call writes the counts of the map row and of 昆仑虚's five routes.
  const full = {};
  for (const route of Object.keys(MAPS['昆仑虚'])) MAPS['昆仑虚'][route].forEach((e, i) => { full['昆仑虚_' + route + '_' + i] = true; });
  const counts = [];
  for (let i = 0; i < 100; i++) {
    await frame();
    const t0 = performance.now();
    showTabCounts(i % 2 ? {} : full);
    counts.push(performance.now() - t0);
  }
  showTabCounts(getCollected());

  return {
    entries: MAPS['昆仑虚']['路线四'].length,
    tabCountsMs: median(counts),
    redrawMs, redrawWithLayoutMs, redrawMidMs, redrawMidWithLayoutMs,
    tabClickMs: median(click),
    tabClickWorstMs: Math.max(...click),
    framePeriodMs: period,
    tabClicksAtFrameStart: gaps.length,
    framesLate: gaps.filter((g) => g > period * 1.5).length,
    longestFrameAfterClickMs: Math.max(...gaps),
  };
}

// renderList against the floor of any whole rebuild from markup: assigning its finished markup
// to the list with innerHTML. Each step starts at a frame with the layout done, and the steps
// take turns within every round, so that the machine's drift falls on all of them alike.
// Steps (medians of `rounds`, after `warmUp` rounds of the same):
// - redraw: renderList of the 153-entry route at the top of the list;
// - markup: the list's innerHTML set to the markup that renderList assigns (the list's own
//   serialisation of it, which is the same text), one string used again every round;
// - freshMarkup: the same text, but a new string each round (made before the step): the price
//   of handing the engine markup it has not seen, which every redraw pays;
// - redrawMuted: renderList with the console muted for the call: what the progress record's
//   console line costs is redraw − redrawMuted (it depends on who listens to the console);
// - consoleLine: that line alone;
// - redrawMid, markupMid, markupMidChecked: renderList, the markup alone, and the markup followed
//   by the reading of the list's content height that renderList's end check makes, scrolled to
//   the middle of the list (the only place where the check runs: it needs the list laid out).
async function runRedrawRatioBench(rounds = 100, warmUp = 40) {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  while (!document.querySelector('.chest-item')) await new Promise((r) => setTimeout(r, 20));
  const list = document.getElementById('chestList');
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderRouteTabs();
  renderList();
  const log = console.log;
  const line = '读取收集状态: ' + Object.keys(getCollected()).length + ' 条';
  const copy = (s) => s.split('"').join('"'); // equal text, new string
  let markup = '';
  const steps = {
    redraw: () => renderList(),
    markup: () => { list.innerHTML = markup; },
    freshMarkup: null, // timed below: its string is made before the step
    redrawMuted: () => { console.log = () => {}; try { renderList(); } finally { console.log = log; } },
    consoleLine: () => console.log(line),
  };
  const mid = {
    redrawMid: () => renderList(),
    markupMid: () => { list.innerHTML = markup; },
    markupMidChecked: () => { list.innerHTML = markup; void list.scrollHeight; },
  };
  const times = {};
  const run = async (set, record) => {
    for (const [name, step] of Object.entries(set)) {
      const fresh = step ? null : copy(markup);
      await frame();
      void document.body.offsetHeight;
      const t0 = performance.now();
      if (step) step(); else list.innerHTML = fresh;
      const t = performance.now() - t0;
      if (record) (times[name] ||= []).push(t);
    }
  };
  for (let i = 0; i < warmUp + rounds; i++) {
    list.scrollTop = 0;
    renderList();
    markup = list.innerHTML;
    await run(steps, i >= warmUp);
  }
  for (let i = 0; i < warmUp + rounds; i++) {
    list.scrollTop = list.scrollHeight / 2;
    renderList();
    markup = list.innerHTML;
    await run(mid, i >= warmUp);
  }
  list.scrollTop = 0;
  const m = {};
  for (const [name, a] of Object.entries(times)) m[name] = median(a);
  return m;
}

// Route-tab clicks with the tab counts against the same clicks without them (showTabCounts made
// a no-op and every count removed, the look before the counts), taking turns click by click in
// one page so that the machine's drift falls on both alike. Each click is made in a frame's
// callback with the layout done; returns per mode the median time of the click with its style
// and layout, and how many clicks delayed the next frame (more than 1.5 frame periods).
async function runTabCountsBench(rounds = 60) {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  while (!document.querySelector('.chest-item')) await new Promise((r) => setTimeout(r, 20));
  const withCounts = showTabCounts;
  const setMode = async (mode) => {
    if (mode === 'with') {
      window.showTabCounts = withCounts;
    } else {
      window.showTabCounts = () => {};
      for (const t of document.querySelectorAll('.route-tab')) {
        delete t.dataset.count;
        t.classList.remove('complete');
      }
    }
    renderList();
    await frame();
    await frame();
  };
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderRouteTabs();
  renderList();
  const tab = (i) => [...document.querySelectorAll('#routeTabs .route-tab')]
    .find((t) => t.textContent === '昆仑虚' + (i % 2 ? '路线四' : '路线三'));
  const idle = [];
  let last = await frame();
  for (let i = 0; i < 30; i++) { const ts = await frame(); idle.push(ts - last); last = ts; }
  const period = median(idle);
  const times = { with: [], without: [] }, late = { with: 0, without: 0 };
  for (let i = 0; i < rounds; i++) {
    for (const mode of i % 2 ? ['with', 'without'] : ['without', 'with']) {
      await setMode(mode);
      const ts = await frame();
      const t0 = performance.now();
      tab(i).click();
      void document.body.offsetHeight;
      times[mode].push(performance.now() - t0);
      if ((await frame()) - ts > period * 1.5) late[mode]++;
    }
  }
  await setMode('with');
  return { rounds, framePeriodMs: period, withMs: median(times.with), withoutMs: median(times.without), lateWith: late.with, lateWithout: late.without };
}

// The route map of the 153-point route 昆仑虚/路线四 (renderList with the map in place of the
// cards), each step starting at a frame with the layout done: the redraw with the style, layout
// and SVG drawing it causes, and the map's drawing alone (drawRouteMap, as a window resize
// causes it); medians of `rounds` after `warmUp`. Then `rounds` redraws made in a frame's
// callback, counting those after which the next frame came late (more than 1.5 frame periods),
// against as many frames without work in between.
async function runRouteMapBench(rounds = 100, warmUp = 40) {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  while (!document.querySelector('.chest-item, #routeMap')) await new Promise((r) => setTimeout(r, 20));
  const before = routeView;
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderRouteTabs();
  setRouteView('map');
  renderList();
  const holder = () => document.getElementById('routeMap');
  const redraw = [], draw = [];
  for (let i = 0; i < warmUp + rounds; i++) {
    await frame();
    void document.body.offsetHeight;
    let t0 = performance.now();
    renderList();
    void document.body.offsetHeight;
    const t1 = performance.now() - t0;
    await frame();
    void document.body.offsetHeight;
    t0 = performance.now();
    drawRouteMap(holder());
    void document.body.offsetHeight;
    const t2 = performance.now() - t0;
    if (i >= warmUp) { redraw.push(t1); draw.push(t2); }
  }
  const idle = [];
  let last = await frame();
  for (let i = 0; i < 30; i++) { const ts = await frame(); idle.push(ts - last); last = ts; }
  const period = median(idle);
  // Redraws and idle frames taking turns, so that a loaded machine's late frames show apart
  // from the redraw's own.
  const gaps = [], idleGaps = [];
  for (let i = 0; i < rounds; i++) {
    let t0 = await frame();
    renderList();
    gaps.push((await frame()) - t0);
    t0 = await frame();
    idleGaps.push((await frame()) - t0);
  }
  const dots = document.querySelectorAll('#routeMap .map-dot').length;
  setRouteView(before);
  renderList();
  return { points: MAPS['昆仑虚']['路线四'].length, dots, redrawMs: median(redraw), redrawWorstMs: Math.max(...redraw),
    drawMs: median(draw), framePeriodMs: period, redrawsAtFrameStart: gaps.length,
    framesLate: gaps.filter((g) => g > period * 1.5).length, longestFrameMs: Math.max(...gaps),
    idleFramesLate: idleGaps.filter((g) => g > period * 1.5).length };
}

// Clicks as a player makes them, on the 153-point route 昆仑虚/路线四 with 20 of its points
// finished (its #101–#120): a tick and an untick of a card in view, a copy of X then Y that
// completes a point (the Y is timed; Chromium only, where the bridge answers at once), a route
// tab (路线三 ↔ 路线四, and the same click with the list's kept cards let go first: a route not
// drawn lately), a map tab (昆仑虚 ↔ 长生观, each landing on the map's first route),
// 隐藏已完成 on and off, 地图/列表 both ways, and 下一个. Each click is dispatched as a task of
// its own at a random point inside a frame, as input arrives, and timed from its dispatch to the
// end of its handlers (with the promises they settle) and to the end of the next frame's
// rendering (a message posted from that frame's animation callback runs once it is painted). A
// frame counts as late when the frames around the click came more than 1.5 periods apart; the
// same count over as many idle moments shows what the machine's load alone costs.
// Returns per kind { n, handlerMs, handlerWorstMs, paintMs, paintWorstMs, late, framesLost }.
async function runClickBench(rounds = 20, { copies = true } = {}) {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const drain = async () => { for (let i = 0; i < 20; i++) await null; };
  while (!document.querySelector('.chest-item, #routeMap')) await new Promise((r) => setTimeout(r, 20));
  const list = document.getElementById('chestList');
  const frames = [];
  let ticking = true;
  const loop = (ts) => { frames.push(ts); if (ticking) requestAnimationFrame(loop); };
  requestAnimationFrame(loop);
  for (let i = 0; i < 40; i++) await frame();
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  const period = median(gaps);

  // The route and record the clicks start from.
  const prefix = '昆仑虚_路线四_';
  const record = {};
  for (let i = 100; i < 120; i++) record[prefix + i] = true;
  localStorage.setItem(STORAGE_KEY, JSON.stringify(record));
  if (hideDone) toggleHideDone();
  if (routeView === 'map') toggleRouteView();
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderMapTabs();
  renderRouteTabs();
  renderList();
  list.scrollTop = 0;
  await frame();

  const tab = (row, label) => [...document.querySelectorAll(`#${row} .route-tab`)].find((t) => t.textContent === label);
  const box = (n) => list.querySelector(`.chest-item[data-key="${prefix}${n - 1}"] .chest-check`);
  const seg = (n, axis) => [...list.querySelectorAll(`.chest-item[data-key="${prefix}${n - 1}"] .coord-seg`)].find((b) => b.textContent.startsWith(axis + ':'));
  const letGo = () => { if (typeof builtCards !== 'undefined') builtCards.clear(); };
  const times = {};
  // One click on what `target()` finds, timed; `before` runs untimed first.
  const click = async (kind, target, before) => {
    if (before) { await before(); await frame(); await frame(); }
    await frame();
    await new Promise((r) => setTimeout(r, Math.random() * period * 0.75));
    const el = target();
    const t0 = performance.now();
    el.click();
    await drain();
    const t1 = performance.now();
    const painted = await new Promise((r) => requestAnimationFrame(() => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => r(performance.now());
      ch.port2.postMessage(0);
    }));
    const next = await frame(); // the frame after the click's, to see whether that one came late
    const prev = frames.findLast((f) => f <= t0);
    const lost = Math.max(0, Math.round((next - prev) / period) - 2);
    (times[kind] ||= []).push({ handler: t1 - t0, paint: painted - t0, lost });
  };
  // An idle moment measured the same way.
  const idle = async () => {
    await frame();
    await new Promise((r) => setTimeout(r, Math.random() * period * 0.75));
    const t0 = performance.now();
    await frame();
    const next = await frame();
    const prev = frames.findLast((f) => f <= t0);
    (times.idle ||= []).push({ handler: 0, paint: 0, lost: Math.max(0, Math.round((next - prev) / period) - 2) });
  };

  for (let round = 0; round < rounds; round++) {
    await click('tick', () => box(3));
    await click('untick', () => box(3));
    if (copies) {
      await click('copy completing a point', () => seg(4, 'Y'), async () => seg(4, 'X').click());
      box(4).click(); // untick it again, untimed
    }
    await click('route tab to 路线三 (127 points)', () => tab('routeTabs', '昆仑虚路线三'));
    await click('route tab to 路线四 (153 points)', () => tab('routeTabs', '昆仑虚路线四'));
    await click('route tab to 路线三, not drawn lately', () => tab('routeTabs', '昆仑虚路线三'), letGo);
    await click('route tab to 路线四, not drawn lately', () => tab('routeTabs', '昆仑虚路线四'), letGo);
    await click('隐藏已完成 on', () => document.getElementById('btnHideDone'));
    await click('隐藏已完成 off', () => document.getElementById('btnHideDone'));
    await click('地图 (list → map)', () => document.getElementById('btnView'));
    await click('列表 (map → list)', () => document.getElementById('btnView'));
    await click('下一个', () => document.getElementById('btnNext'));
    list.scrollTop = 0;
    await click('map tab to 长生观 (长生村)', () => tab('mapTabs', '长生观'));
    await click('map tab to 昆仑虚 (路线一)', () => tab('mapTabs', '昆仑虚'));
    tab('routeTabs', '昆仑虚路线四').click();
    list.scrollTop = 0;
    await idle();
  }
  ticking = false;
  localStorage.removeItem(STORAGE_KEY);
  renderList();
  const out = { framePeriodMs: period };
  for (const [kind, a] of Object.entries(times)) {
    out[kind] = { n: a.length, handlerMs: median(a.map((t) => t.handler)), handlerWorstMs: Math.max(...a.map((t) => t.handler)),
      paintMs: median(a.map((t) => t.paint)), paintWorstMs: Math.max(...a.map((t) => t.paint)),
      late: a.filter((t) => t.lost > 0).length, framesLost: a.reduce((s, t) => s + t.lost, 0) };
  }
  return out;
}

// A tick's handler against a full redraw of the same route, taking turns in one run: the tick
// (a click on a card's box in view, ticking and unticking in turn), renderList with the list's
// kept cards let go and the list emptied first (every card built from markup, as every redraw
// did before cards were kept), and renderList with them (what an import, an undo or another window's change costs
// now). Each step starts at a frame with the layout done; medians of `rounds` after `warmUp`.
async function runTickRatioBench(rounds = 100, warmUp = 30) {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  while (!document.querySelector('.chest-item, #routeMap')) await new Promise((r) => setTimeout(r, 20));
  if (hideDone) toggleHideDone();
  if (routeView === 'map') toggleRouteView();
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderRouteTabs();
  renderList();
  const list = document.getElementById('chestList');
  list.scrollTop = 0;
  const kept = typeof builtCards !== 'undefined';
  const box = () => list.querySelector('.chest-item[data-key="昆仑虚_路线四_2"] .chest-check');
  const log = console.log;
  const steps = {
    tick: () => box().click(),
    // the same with the console muted: the record's two console lines (read, saved) cost most
    // under a listening debugger (see runRedrawRatioBench)
    tickMuted: () => { console.log = () => {}; try { box().click(); } finally { console.log = log; } },
    // (the list emptied too: a kept card still in the list would be taken over)
    fullRedraw: () => { if (kept) { builtCards.clear(); list.replaceChildren(); } renderList(); },
    redrawKept: () => renderList(),
  };
  const times = {};
  for (let i = 0; i < warmUp + rounds; i++) {
    for (const [name, step] of Object.entries(steps)) {
      await frame();
      void document.body.offsetHeight;
      const t0 = performance.now();
      step();
      const t = performance.now() - t0;
      if (i >= warmUp) (times[name] ||= []).push(t);
    }
  }
  localStorage.removeItem(STORAGE_KEY);
  renderList();
  const m = { kept };
  for (const [name, a] of Object.entries(times)) m[name] = median(a);
  return m;
}

// What the Linux host's bench build runs: the list and tab timings, then the clicks (no copies:
// the host's clipboard answers later, and carries this report).
async function runHostBench() {
  const render = await runRenderBench();
  return { ...render, ratio: await runTickRatioBench(), switches: await runSwitchBreakdown(), clicks: await runClickBench(12, { copies: false }) };
}

// Where a route-tab click's time goes: the tab rows redrawn (renderRouteTabs), the list
// (renderList), the style and layout the next frame needs (forced at once), then the frame
// itself from its animation callback until it is painted (paint and what is left of the
// rendering), each click made at the start of a frame; switching 路线三 ↔ 路线四 with the kept
// cards, and again with them let go first. Medians of `rounds` per kind.
async function runSwitchBreakdown(rounds = 30) {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  while (!document.querySelector('.chest-item, #routeMap')) await new Promise((r) => setTimeout(r, 20));
  if (hideDone) toggleHideDone();
  if (routeView === 'map') toggleRouteView();
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderRouteTabs();
  renderList();
  const list = document.getElementById('chestList');
  list.scrollTop = 0;
  const out = {};
  for (const kept of [true, false]) {
    const parts = { tabs: [], list: [], styleLayout: [], frameToPaint: [], total: [] };
    for (let i = 0; i < rounds * 2; i++) {
      if (!kept && typeof builtCards !== 'undefined') builtCards.clear();
      await frame();
      void document.body.offsetHeight;
      const t0 = performance.now();
      currentRoute = i % 2 ? '路线四' : '路线三';
      renderRouteTabs();
      const t1 = performance.now();
      renderList();
      const t2 = performance.now();
      void document.body.offsetHeight;
      const t3 = performance.now();
      const [ts, painted] = await new Promise((r) => requestAnimationFrame((ts) => {
        const start = performance.now();
        const ch = new MessageChannel();
        ch.port1.onmessage = () => r([start, performance.now()]);
        ch.port2.postMessage(0);
      }));
      if (i % 2) { // the 153-point route
        parts.tabs.push(t1 - t0);
        parts.list.push(t2 - t1);
        parts.styleLayout.push(t3 - t2);
        parts.frameToPaint.push(painted - ts);
        parts.total.push(t3 - t0 + painted - ts);
      }
    }
    out[kept ? 'kept' : 'built'] = Object.fromEntries(Object.entries(parts).map(([k, a]) => [k + 'Ms', median(a)]));
  }
  return out;
}
