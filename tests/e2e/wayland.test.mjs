// A Wayland session that also offers X11: the overlay starts on X11, where it can stay above
// the game and off the taskbar, and says so in its startup log.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, until, wmState, closeByWindowManager } from './xhost.mjs';

test('WAYLAND_DISPLAY and DISPLAY both set: an X11 window, above and off the taskbar, and one log line', async () => {
  // No compositor answers to this name: GDK would try it first and fall back on its own, so the
  // log line is what shows the choice was made before GTK started.
  const run = start('tarrowin', { env: { WAYLAND_DISPLAY: 'tarrowin-test-no-such-wayland' } });
  try {
    const win = await run.window();
    const state = await until('window states', () => { const s = wmState(win); return /ABOVE/.test(s) ? s : ''; });
    for (const s of ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR']) assert.match(state, new RegExp(s));
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    const lines = run.logLines();
    assert.equal(lines.filter((l) => l.startsWith('Wayland')).length, 1, lines.join('\n'));
    assert.match(lines.find((l) => l.startsWith('Wayland')), /X11/);
    // The hotkeys are grabbed, but XWayland sees only the keys typed into X11 windows: the log
    // says so rather than promising hotkeys everywhere.
    assert.ok(lines.some((l) => l.startsWith('全局热键已注册')), lines.join('\n'));
    assert.match(lines.find((l) => l.startsWith('XWayland')) ?? '', /焦点.*X11 窗口/);
    closeByWindowManager();
    assert.deepEqual(await run.exited, { code: 0, signal: null });
  } finally {
    run.kill();
  }
});
