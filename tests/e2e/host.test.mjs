// The real Linux host in a real X window: window settings, log, bridge, policy, storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, freshHome, until, clipboard, setClipboard, geometry, wmState, closeByWindowManager, tryX } from './xhost.mjs';

async function probeReport(run) {
  const text = await until('probe report on the clipboard', () => {
    const c = clipboard();
    return c.startsWith('PROBE:') ? c : '';
  });
  return JSON.parse(text.slice(6));
}

test('main window, log, bridge and policy inside the real web view', async () => {
  setClipboard('');
  const home = freshHome();
  const run = start('tarrowin_probe', { home });
  try {
    const win = await run.window();
    const r = await probeReport(run);
    const g = geometry(win);
    assert.equal(g.width, 500);
    assert.equal(g.height, 600);
    const state = wmState(win);
    for (const s of ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR', '_NET_WM_STATE_SKIP_PAGER']) assert.match(state, new RegExp(s));
    assert.match(tryX('xprop', '-id', win, '_MOTIF_WM_HINTS'), /= 0x2, 0x0, 0x0/, 'no decorations');
    assert.match(tryX('xprop', '-id', win, '_NET_WM_ICON'), /Icon \(16 x 16\)/, 'built-in 16 x 16 icon');

    assert.equal(r.bridgeAtStart, 'object');
    assert.deepEqual(r.version, { ok: true, v: '1.1.0' });
    assert.deepEqual(r.portable, { ok: true, v: false });
    assert.equal(r.unknown.ok, false);
    assert.equal(r.unknown.type, 'string');
    assert.match(r.unknown.e, /no_such_command/);
    assert.equal(r.resizeHalf.ok, false);
    assert.match(r.resizeHalf.e, /height/);
    assert.equal(r.resizeString.ok, false);
    assert.match(r.resizeString.e, /width/);
    assert.equal(r.resizeNaN.ok, false, 'NaN travels as null and is refused');
    assert.equal(r.sizeKept, true);
    assert.equal(r.monitor.ok, true);
    assert.equal(r.monitor.v.size.width, Number(/dimensions:\s+(\d+)x/.exec(tryX('xdpyinfo'))[1]));
    assert.equal(r.monitor.v.scaleFactor, 1);
    assert.equal(r.fetch.ok, false, 'connect-src none blocks fetch');
    for (const [i, b] of r.bad.entries()) {
      assert.equal(b.ok, false, `bad call ${i} refused`);
      assert.equal(b.type, 'string', `bad call ${i} answers a text`);
    }
    assert.match(r.bad[5].e, /^只允许打开 http\/https 链接$/);
    assert.match(r.bad[9].e, /out of range/);
    assert.deepEqual(r.extraKeys, { ok: true, v: null });
    assert.deepEqual(r.bigCopy, { ok: true, v: null });
    assert.deepEqual(r.sizeAfterBad, [500, 600]);
    assert.equal(r.styleByNonce, 'rgb(1, 2, 3)', 'style element runs by its nonce');
    assert.equal(r.stored, null);
    assert.equal(r.origin, 'tarrowin://app');

    closeByWindowManager();
    assert.deepEqual(await run.exited, { code: 0, signal: null });
    const lines = run.logLines();
    assert.equal(lines[0], '================ 程序启动 ================');
    assert.equal(lines[1], 'exe = ' + run.path);
    assert.match(lines[2], /^WebKitGTK = 2\.\d+\.\d+$/);
    assert.equal(lines[3], '日志 = ' + run.log);
    assert.match(lines[4], /^图形渲染器 = .+（.+）$/);
    assert.deepEqual(lines.slice(5), [
      '全局热键已注册：Ctrl+Alt+H 显示/隐藏窗口，Ctrl+Alt+T 鼠标穿透开/关',
      'WebKitGTK setup 完成（窗口/WebView 已建）', '页面加载开始', '页面加载完成', '程序正常退出',
    ]);
    assert.match(run.logText(), /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d {2}=/);

    // Local storage written in one run is read in the next, from another folder and name.
    setClipboard('');
    const again = start('tarrowin_probe', { home, name: '工具便携版' });
    const r2 = await probeReport(again);
    assert.equal(r2.stored, '1');
    assert.deepEqual(r2.portable, { ok: true, v: true });
    closeByWindowManager();
    assert.equal((await again.exited).code, 0);
  } finally {
    run.kill();
  }
});
