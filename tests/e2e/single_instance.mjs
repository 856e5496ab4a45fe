// What the single-instance tests share: the log lines and the box of a second start, and the
// waits on a started copy.
import assert from 'node:assert/strict';
import { click, listAnswers, sleep, tryX, loaded } from './xhost.mjs';

export const SECOND_START = '已有一个 Tarrowin 在运行（同一份进度）：已把它的窗口调到前面，本次启动退出';
export const SHOWN = '再次启动：已显示窗口并调到前面';
export const OTHER_EDITION = (running) => `${running} Tarrowin 正在运行（两版共用网页存储，不能同时运行）：已把它的窗口调到前面，本次启动退出`;
export const NOT_ANSWERING = (pid) => `已有一个 Tarrowin 在运行（同一份进度，进程 ${pid}），但它几秒内没有回应；本次启动退出，不另开窗口`;
export const CAPTION = 'Tarrowin - 已在运行';

export const windowsOf = (run) => tryX('xdotool', 'search', '--all', '--onlyvisible', '--pid', String(run.child.pid), '--name', '^Quillomar$');

// How a start that should end at once ended: null when it was still running after `ms` (a
// bound on the wait for its exit, which ends it as soon as the process does).
export const ending = (run, ms = 20000) => Promise.race([run.exited, sleep(ms).then(() => null)]);

// The window of a started copy once its page has loaded; with `spots`, also once the list
// answers a click on the first card's X (an open card's: it copies).
export async function opened(run, spots) {
  const win = await loaded(run);
  if (spots) await listAnswers(win, spots.x1);
  return win;
}

export async function closeNormally(run, win, spots) {
  click(win, ...spots.close);
  assert.deepEqual(await run.exited, { code: 0, signal: null });
  await run.kill(); // waits for the engine's processes, which may still be writing storage
}

