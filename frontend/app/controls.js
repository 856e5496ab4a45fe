'use strict';
// Window controls: pin, scale, opacity, collapse, close.
/* global CARD_TINT, OPACITY_LEVELS, SURF_KEY, UI_TARGET -- tables.js */
/* global collapsed:writable, isPinned:writable, lastLogical:writable, opacityIdx:writable,
  sizeAsked:writable, uiScale:writable -- app/state.js */
/* global keepTabVisible, updateScrollHints -- app/tabs.js */
/* global invoke -- app/shell.js */
/* global ic -- app/icons.js */
/* exported applyScale, closeApp, cycleOpacity, refreshTabHints, restoreOpacity, toggleCollapse,
  togglePin, toggleScale */

function togglePin() {
  isPinned = !isPinned;
  invoke('set_always_on_top', { flag: isPinned }).catch(() => {});
  document.getElementById('btnPin').classList.toggle('active', isPinned);
}

async function toggleScale() {
  uiScale = uiScale >= 2 ? 1 : 2;
  await applyScale();
}

// Every size step takes a number when it is asked for. A step that waited (for the monitor)
// while a later one was asked sends nothing: the host applies requests in the order they are
// sent, and an older size sent last would undo the newer one.
function askSize() {
  return ++sizeAsked;
}

async function sendSize(asked, w, h) {
  if (asked !== sizeAsked) return false;
  await invoke('resize_window', { width: w, height: h });
  return true;
}

async function applyScale() {
  const asked = askSize();
  document.documentElement.style.zoom = String(uiScale);
  const target = UI_TARGET[uiScale];
  let limW = 3000, limH = 1600;
  try {
    const m = window.__BRIDGE__ ? await window.__BRIDGE__.currentMonitor() : null;
    if (m && m.size && m.scaleFactor) {
      limW = m.size.width / m.scaleFactor;
      limH = m.size.height / m.scaleFactor;
    }
  } catch (e) { /* no monitor: the defaults never bind */ }
  const w = Math.max(300, Math.min(target.w, limW - 12));
  const h = Math.max(400, Math.min(target.h, limH - 30));
  try {
    if (await sendSize(asked, w, h)) lastLogical = { w: w, h: h };
  } catch (e) {
    console.warn('resize skip:', e);
  }
  updateMaxBtn();
  refreshTabHints();
}

function updateMaxBtn() {
  const btn = document.getElementById('btnMax');
  if (!btn) return;
  btn.innerHTML = ic(uiScale >= 2 ? 'shrink' : 'expand', 13);
  btn.title = uiScale >= 2 ? '恢复小尺寸 (1x)' : '放大界面到 2 倍';
}

function refreshTabHints() {
  for (const id of ['mapTabs', 'routeTabs']) {
    const box = document.getElementById(id);
    if (!box) continue;
    keepTabVisible(box, box.querySelector('.route-tab.active'));
    updateScrollHints(box);
  }
}

function cycleOpacity() {
  opacityIdx = (opacityIdx + 1) % OPACITY_LEVELS.length;
  applyOpacity();
}

// The level the player chose last time (level 0 where none was stored).
function restoreOpacity() {
  try {
    const n = parseInt(localStorage.getItem(SURF_KEY), 10);
    if (n >= 0 && n < OPACITY_LEVELS.length) opacityIdx = n;
  } catch (e) { /* keep level 0 */ }
  applyOpacity();
}

function applyOpacity() {
  const level = OPACITY_LEVELS[opacityIdx];
  const bg = Math.max(0, (level - CARD_TINT) / (1 - CARD_TINT));
  document.documentElement.style.setProperty('--surf-bg', bg.toFixed(4));
  const btn = document.getElementById('btnOpacity');
  if (btn) btn.title = '不透明度 ' + Math.round(level * 100) + '%（点击切换）';
  try { localStorage.setItem(SURF_KEY, String(opacityIdx)); } catch (e) { /* applies for this run */ }
}

async function toggleCollapse() {
  collapsed = !collapsed;
  document.body.classList.toggle('collapsed', collapsed);
  const btn = document.getElementById('btnMin');
  if (btn) {
    btn.innerHTML = ic(collapsed ? 'chevDown' : 'min', 13);
    btn.title = collapsed ? '展开' : '收起（只留标题栏）';
  }
  if (!collapsed) {
    await applyScale();
    return;
  }
  const asked = askSize();
  // Engines report boxes under a root zoom in different units; the ratio of the window's
  // logical width to the root's measured width converts the bar's height either way.
  let h = 46;
  try {
    const rootW = document.documentElement.getBoundingClientRect().width;
    const barH = document.querySelector('.title-bar').getBoundingClientRect().height;
    if (rootW > 0 && barH > 0) h = Math.max(30, Math.round(barH * lastLogical.w / rootW));
  } catch (e) { /* unmeasurable: 46 */ }
  try {
    await sendSize(asked, lastLogical.w, h);
  } catch (e) {
    console.warn('resize skip:', e);
  }
}

function closeApp() {
  invoke('close_window').catch(() => {});
}
