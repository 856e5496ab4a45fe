'use strict';
// The self-check in the About dialog. The page measures what only it can see (how long it took
// to load, a round trip over the bridge, local storage on a scratch key) and hands that to the
// host as the arguments of run_self_check; the host adds its own checks, writes 自检报告.txt
// beside its startup log and answers the verdict and the file's path.
/* global STORAGE_KEY, isPinned, storageKeyFixed -- app/state.js */
/* global hasBridge, invoke -- app/shell.js */
/* exported selfCheckSection */

const SELF_CHECK_KEY = 'self_check_scratch'; // a scratch item: the progress record is only read
const SELF_CHECK_ROUND_TRIPS = 5; // bridge calls timed; the slowest one is reported
const SELF_CHECK_TEXT = {
  hint: '遇到问题时运行，把报告和启动日志发给作者',
  button: '运行自检',
  running: '自检中……',
  noHost: '自检需要在 Tarrowin 程序里进行',
  failed: '自检没能完成：',
  verdict: '自检结果：',
  saved: '报告已保存到 ',
  badRecord: '进度记录无法解析',
  readBack: '读回的值与写入的不同',
  notRemoved: '删除后仍能读到',
};

// Navigation start to the end of the load event, in milliseconds; -1 when not known.
function pageLoadMs() {
  const nav = performance.getEntriesByType('navigation')[0];
  return nav && nav.loadEventEnd > 0 ? nav.loadEventEnd - nav.startTime : -1;
}

async function slowestRoundTrip() {
  let slowest = 0;
  for (let i = 0; i < SELF_CHECK_ROUND_TRIPS; i++) {
    const started = performance.now();
    await invoke('is_portable');
    slowest = Math.max(slowest, performance.now() - started);
  }
  return slowest;
}

// '' when a scratch item can be written, read back and removed and the progress record (only
// read) parses; else what went wrong.
function storageError() {
  const value = 'self-check ' + Date.now();
  try {
    localStorage.setItem(SELF_CHECK_KEY, value);
    const back = localStorage.getItem(SELF_CHECK_KEY);
    localStorage.removeItem(SELF_CHECK_KEY);
    if (back !== value) return SELF_CHECK_TEXT.readBack;
    if (localStorage.getItem(SELF_CHECK_KEY) !== null) return SELF_CHECK_TEXT.notRemoved;
    const record = localStorage.getItem(STORAGE_KEY);
    if (record !== null) {
      const data = JSON.parse(record);
      if (!data || typeof data !== 'object' || Array.isArray(data)) return SELF_CHECK_TEXT.badRecord;
    }
    return '';
  } catch (e) {
    try { localStorage.removeItem(SELF_CHECK_KEY); } catch (e2) { /* storage unavailable */ }
    return e instanceof SyntaxError ? SELF_CHECK_TEXT.badRecord : String((e && e.name) || e) + (e && e.message ? '：' + e.message : '');
  }
}

async function runSelfCheck() {
  await storageKeyFixed; // the record read above is this copy's
  const args = {
    load_ms: pageLoadMs(),
    round_trip_ms: await slowestRoundTrip(),
    storage_error: storageError(),
    pinned: isPinned,
    user_agent: navigator.userAgent,
  };
  return invoke('run_self_check', args);
}

// The About dialog's self-check: a small button in the card's top-left corner (opposite its ×,
// so the card keeps its height and the title bar stays uncovered) and the result's lines, shown
// below the card's other content once there is a result.
function selfCheckSection() {
  const button = document.createElement('button');
  button.className = 'self-check-btn';
  button.id = 'btnSelfCheck';
  button.textContent = SELF_CHECK_TEXT.button;
  button.title = SELF_CHECK_TEXT.hint;
  const msg = document.createElement('div');
  msg.className = 'backup-msg self-check-msg';
  msg.id = 'selfCheckMsg';
  const say = (lines, bad) => {
    msg.replaceChildren(...lines.map((line) => {
      const div = document.createElement('div');
      div.textContent = line;
      return div;
    }));
    msg.classList.toggle('bad', !!bad);
  };
  button.addEventListener('click', async () => {
    if (!hasBridge()) return say([SELF_CHECK_TEXT.noHost], true);
    button.disabled = true;
    button.textContent = SELF_CHECK_TEXT.running;
    try {
      const r = await runSelfCheck();
      say([SELF_CHECK_TEXT.verdict + r.verdict + '（' + r.summary + '）', r.path ? SELF_CHECK_TEXT.saved + r.path : String(r.error)],
        r.level === 'fail' || !r.path);
    } catch (e) {
      say([SELF_CHECK_TEXT.failed + e], true);
    } finally {
      button.disabled = false;
      button.textContent = SELF_CHECK_TEXT.button;
    }
  });
  return [button, msg];
}
