'use strict';
// Shell: the bridge wrapper and start-up.
/* global UI_SCALE_KEY, fixStartupValues -- app/state.js */
/* global showProfileControl -- app/profile_menu.js */
/* global renderMapTabs, renderRouteTabs -- app/tabs.js */
/* global renderList -- app/list.js */
/* global applyScale, restoreOpacity -- app/controls.js */
/* global listenToHost -- app/host.js */
/* exported hasBridge, init, invoke, openUrl */

function hasBridge() {
  return !!(window.__BRIDGE__ && typeof window.__BRIDGE__.invoke === 'function');
}

function invoke(cmd, args) {
  // Looked up on every call: the host may install the bridge after this script has started.
  if (hasBridge()) return window.__BRIDGE__.invoke(cmd, args);
  console.warn('Bridge API 不可用，使用降级模式: ' + cmd);
  if (cmd === 'copy_to_clipboard' && args && args.value) return navigator.clipboard.writeText(String(args.value));
  if (cmd === 'close_window') window.close();
  return Promise.resolve();
}

function openUrl(url) {
  if (window.__BRIDGE__) invoke('open_url', { url: url }).catch(() => {});
  else window.open(url, '_blank');
}

// Both hosts put the bridge in place before this script runs; a host that injects it later
// does so while the document loads, in answer to one message to its own process. Two seconds
// cover that round trip on a busy machine many times over, and are all a page opened in a
// plain browser (where no bridge ever comes) waits before drawing its list.
const BRIDGE_WAIT_MS = 2000;

function bridgeArrives(ms) {
  return new Promise((resolve) => {
    const until = performance.now() + ms;
    const look = () => {
      if (hasBridge()) resolve(true);
      else if (performance.now() >= until) resolve(false);
      else setTimeout(look, 20);
    };
    look();
  });
}

// → [version or null, portable]
async function askHost() {
  let version = null, portable = false;
  try {
    version = await window.__BRIDGE__.getVersion();
  } catch (e) { /* no bridge: keep the built-in version */ }
  try {
    portable = !!(await invoke('is_portable'));
  } catch (e) { /* a failed answer counts as not portable */ }
  return [version, portable];
}

async function init() {
  const bridgeAtStart = hasBridge();
  let answers = await askHost();
  // Without a bridge the answers are only the built-in defaults: a bridge still on its way
  // must be asked before the normal copy's record is taken for this copy's.
  if (!bridgeAtStart && await bridgeArrives(BRIDGE_WAIT_MS)) answers = await askHost();
  fixStartupValues(...answers);
  listenToHost();
  try { localStorage.removeItem(UI_SCALE_KEY); } catch (e) { /* storage unavailable */ }
  try { await applyScale(); } catch (e) { console.warn('resize skip:', e); }
  try { restoreOpacity(); } catch (e) { /* the default look stays */ }
  renderMapTabs();
  renderRouteTabs();
  renderList();
  showProfileControl();
}
