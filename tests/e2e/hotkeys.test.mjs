// The global hotkeys in the real Linux host under X, pressed as real key events (XTEST through
// xdotool): hiding and showing the window, click-through with real clicks, a hotkey another X
// client holds, and combinations changed in the settings file.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { start, startReady, closeAndCheck, listAnswers, freshHome, until, clipboard, setClipboard, geometry, wmState, mapState, click, screenPixel, x } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

const REGISTERED = '全局热键已注册：Ctrl+Alt+H 显示/隐藏窗口，Ctrl+Alt+T 鼠标穿透开/关';

const key = (combo) => x('xdotool', 'key', '--clearmodifiers', combo);
const samePixel = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);

function writeSettings(home, text) {
  mkdirSync(join(home, '.config/tarrowin'), { recursive: true });
  writeFileSync(join(home, '.config/tarrowin/settings.ini'), text);
}

test('Ctrl+Alt+H hides the window and shows it in place; Ctrl+Alt+T lets real clicks through and back', async () => {
  const spots = await layout();
  const { run, win, copied } = await startReady(spots.x1);
  try {
    assert.ok(run.logLines().includes(REGISTERED), run.logText());
    assert.equal(copied, '76');
    // The title bar where the click-through mark shows, as the drawn page has it without.
    const markSpot = screenPixel(win, spots.mark);

    // Hidden and shown again where it was, not where the window manager would put a new window.
    x('xdotool', 'windowmove', win, '130', '170');
    const placed = await until('moved', () => { const g = geometry(win); return g.x === 130 ? g : null; });
    key('ctrl+alt+h');
    await until('unmapped', () => mapState(win) === 'IsUnMapped');
    key('ctrl+alt+h');
    await until('mapped again', () => mapState(win) === 'IsViewable');
    assert.deepEqual(geometry(win), placed);
    assert.match(wmState(win), /_NET_WM_STATE_ABOVE/);
    assert.match(wmState(win), /_NET_WM_STATE_SKIP_TASKBAR/);
    // With Caps Lock and Num Lock on, the same keys still work.
    x('xdotool', 'key', 'Caps_Lock', 'Num_Lock');
    try {
      x('xdotool', 'key', 'ctrl+alt+h');
      await until('unmapped with the locks on', () => mapState(win) === 'IsUnMapped');
      x('xdotool', 'key', 'ctrl+alt+h');
      await until('mapped with the locks on', () => mapState(win) === 'IsViewable');
    } finally {
      x('xdotool', 'key', 'Caps_Lock', 'Num_Lock');
    }
    assert.deepEqual(geometry(win), placed);

    // Click-through: the title bar shows it, and a real click on X reaches what lies below.
    await until('the page drawn again', () => samePixel(screenPixel(win, spots.mark), markSpot));
    key('ctrl+alt+t');
    await until('the click-through mark', () => !samePixel(screenPixel(win, spots.mark), markSpot));
    assert.equal(mapState(win), 'IsViewable');
    assert.match(wmState(win), /_NET_WM_STATE_ABOVE/);
    setClipboard('before');
    click(win, ...spots.x1);
    // The host has the click before the key, and passes both on to the page in that order: once
    // the mark is gone from the screen, a copy the click made would be on the clipboard.
    key('ctrl+alt+t');
    await until('the mark gone', () => samePixel(screenPixel(win, spots.mark), markSpot));
    assert.equal(clipboard(), 'before', 'the click went through the window');
    assert.equal(await listAnswers(win, spots.x1), '76');

    await closeAndCheck(run);
  } finally {
    run.kill();
  }
});

test('a hotkey another X client holds: a log line with the reason, the page\'s notice, and the overlay works on', async () => {
  const spots = await layout();
  const holder = start('tarrowin');
  let run;
  try {
    const held = await holder.window();
    await until('hotkeys held', () => holder.logLines().includes(REGISTERED));
    x('xdotool', 'windowmove', held, '0', '0');

    setClipboard('');
    run = start('tarrowin_host_message_check');
    const win = await run.window();
    x('xdotool', 'windowmove', win, '900', '200');
    const report = JSON.parse((await until('notice report', () => (clipboard().startsWith('NOTICE:') ? clipboard() : ''))).slice(7));
    const lines = run.logLines();
    for (const combo of ['Ctrl+Alt+H（显示/隐藏窗口）', 'Ctrl+Alt+T（鼠标穿透开/关）'])
      assert.ok(lines.includes(`全局热键 ${combo} 无法注册：已被另一个程序占用（X 错误 BadAccess (attempt to access private resource denied)）；窗口照常可用`), lines.join('\n'));
    assert.ok(!lines.some((l) => l.startsWith('全局热键已注册')), lines.join('\n'));
    assert.equal(report.displayed, true);
    assert.match(report.text, /Ctrl\+Alt\+H（显示\/隐藏窗口）、Ctrl\+Alt\+T（鼠标穿透开\/关）/);
    assert.match(report.text, /settings\.ini/);

    assert.equal(await listAnswers(win, spots.x1), '76', 'the overlay still copies');
    // The hotkeys stay with the client that holds them.
    key('ctrl+alt+h');
    await until('the holder hidden', () => mapState(held) === 'IsUnMapped');
    assert.equal(mapState(win), 'IsViewable');
    key('ctrl+alt+h');
    await until('the holder shown', () => mapState(held) === 'IsViewable');
  } finally {
    // The X server lets the grabs go only with the holder's connection: the next test must not
    // start before it has gone.
    holder.kill();
    run?.kill();
    await Promise.all([holder.exited, run?.exited]);
  }
});

test('combinations from settings.ini: a changed one works, a bad one is logged and the default used', async () => {
  const home = freshHome();
  writeSettings(home, '# mine\n[hotkeys]\nhide = Super+F9\nclick_through = Shift+T\n');
  const run = start('tarrowin', { home });
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    const lines = run.logLines();
    assert.ok(lines.includes('设置文件 [hotkeys] click_through = Shift+T 无效：至少要有 Ctrl、Alt 或 Super 之一，否则会占用游戏里要用的按键；改用默认的 Ctrl+Alt+T'), lines.join('\n'));
    assert.ok(lines.includes('全局热键已注册：Super+F9 显示/隐藏窗口，Ctrl+Alt+T 鼠标穿透开/关'), lines.join('\n'));

    // Ctrl+Alt+H is no longer the hide hotkey, and Super+F9 comes after it: had Ctrl+Alt+H
    // hidden the window, Super+F9 would show it again, and the window would be hidden at the end.
    key('ctrl+alt+h');
    key('super+F9');
    await until('unmapped', () => mapState(win) === 'IsUnMapped');
    key('super+F9');
    await until('mapped again', () => mapState(win) === 'IsViewable');
    await closeAndCheck(run);
  } finally {
    run.kill();
  }
});

test('Scroll Lock on a modifier, left on, does not turn the hotkeys off', async () => {
  // The usual keymap with Scroll Lock made a locking modifier (Mod3), as some layouts have it.
  const keymap = x('setxkbmap', '-print').replace(/(xkb_symbols\s*\{[^}]*?)(\};)/, '$1 modifier_map Mod3 { Scroll_Lock }; $2');
  execFileSync('xkbcomp', ['-w', '0', '-', process.env.DISPLAY], { input: keymap, stdio: ['pipe', 'ignore', 'ignore'] });
  const run = start('tarrowin');
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    x('xdotool', 'key', 'Scroll_Lock');
    try {
      x('xdotool', 'key', 'ctrl+alt+h');
      await until('hidden with Scroll Lock on', () => mapState(win) === 'IsUnMapped', 5000);
      x('xdotool', 'key', 'ctrl+alt+h');
      await until('shown with Scroll Lock on', () => mapState(win) === 'IsViewable', 5000);
    } finally {
      x('xdotool', 'key', 'Scroll_Lock');
    }
  } finally {
    x('setxkbmap', 'us');
    run.kill();
  }
});

test('the hotkeys follow a change of keyboard layout', async () => {
  const run = start('tarrowin');
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    // Dvorak puts H and T on other keys (QWERTY's J and K): a grab left on the old key codes
    // would answer to Ctrl+Alt+D and Ctrl+Alt+Y, and no longer to the combinations set.
    x('setxkbmap', 'us', '-variant', 'dvorak');
    try {
      // The host grabs the keys anew once GTK tells it of the new keymap, and nothing outside
      // shows when it has: a press before that reaches no grab and changes nothing, so the keys
      // are pressed again until the window hides (a second each, far more than a grabbed press
      // takes to hide it).
      await until('hidden under the new layout', async () => {
        key('ctrl+alt+h');
        try {
          return await until('hidden', () => mapState(win) === 'IsUnMapped', 1000);
        } catch { return false; }
      }, 10000);
      key('ctrl+alt+h');
      await until('shown under the new layout', () => mapState(win) === 'IsViewable', 5000);
    } finally {
      x('setxkbmap', 'us');
    }
  } finally {
    run.kill();
  }
});
