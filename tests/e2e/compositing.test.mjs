// Without a GPU (here: Mesa's llvmpipe under Xvfb) the host turns the web view's compositing
// off and says so in the log; TARROWIN_COMPOSITING=on|off overrides the choice. Every other
// end-to-end test then runs on the non-composited window, which must look like the page does
// in Chromium.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { start, until, geometry, click, listAnswers, freshHome, webProcess } from './xhost.mjs';
import { layout } from './layout.mjs';
import { openPage, closeBrowser } from '../page/harness.mjs';

after(closeBrowser);

// Whether a process has a Mesa DRI driver (the OpenGL driver, with LLVM on the software
// rasteriser) mapped.
const mapsGlDriver = (pid) => readFileSync(`/proc/${pid}/maps`, 'utf8').includes('_dri.so');

async function started(env) {
  const run = start('tarrowin', { env });
  try {
    await until('page loaded', () => run.logLines().includes('页面加载完成'));
    await run.window();
    const web = webProcess(run.child.pid);
    assert.ok(web, 'no web process under the host');
    const webEnv = readFileSync(`/proc/${web}/environ`, 'utf8').split('\0');
    return {
      line: run.logLines().find((l) => l.startsWith('图形渲染器 = ')),
      // WebKitGTK's compositing turned off in the web process's environment (rather than only in
      // the view's settings, which leave it setting up OpenGL at its start).
      engineWithoutGl: webEnv.includes('WEBKIT_DISABLE_COMPOSITING_MODE=1'),
      hostGlDriver: mapsGlDriver(run.child.pid),
      webEnv,
    };
  } finally {
    run.kill();
    await run.exited;
  }
}

test('a software renderer turns compositing off; the override is logged', async () => {
  const auto = await started({});
  assert.ok(auto.line, 'no renderer line');
  if (!existsSync('/dev/dri')) {
    // Without a GPU device (Xvfb here) the renderer is not even asked for its name, and the
    // engine starts without OpenGL altogether.
    assert.equal(auto.line, '图形渲染器 = 没有 GPU 设备（软件渲染，关闭网页合成）');
    assert.equal(auto.engineWithoutGl, true);
    // The host process itself never loads the driver; its web process (which drew the page
    // loaded above) gets the EGL vendor list the host was started with.
    assert.equal(auto.hostGlDriver, false);
    assert.equal(auto.webEnv.find((l) => l.startsWith('__EGL_VENDOR_LIBRARY_FILENAMES=')), undefined);
    const vendors = '/usr/share/glvnd/egl_vendor.d';
    const mesa = existsSync(vendors) && readdirSync(vendors).find((f) => /mesa/.test(f));
    if (mesa) {
      const own = await started({ __EGL_VENDOR_LIBRARY_FILENAMES: join(vendors, mesa) });
      assert.equal(own.hostGlDriver, false);
      assert.ok(own.webEnv.includes(`__EGL_VENDOR_LIBRARY_FILENAMES=${join(vendors, mesa)}`));
    }
  } else if (/llvmpipe|softpipe|swrast/i.test(auto.line)) assert.match(auto.line, /（软件渲染，关闭网页合成）$/);
  else assert.match(auto.line, /（使用网页合成）$/);
  const on = await started({ TARROWIN_COMPOSITING: 'on' });
  assert.match(on.line, /（按 TARROWIN_COMPOSITING=on 使用网页合成）$/);
  assert.equal(on.engineWithoutGl, false);
  if (!existsSync('/dev/dri')) assert.equal(on.hostGlDriver, true, 'compositing on the software rasteriser: the host sets up EGL');
});

// The window as drawn in the mode chosen here, against the same page in Chromium at the same
// size: compared in 20 × 20 blocks (mean colour each), so that the engines' different glyph
// rasterisation does not count, while a page drawn zoomed, shifted, blank or half-painted does.
// The outer ring of blocks (the rounded corners, which the two draw on different backgrounds)
// is left out.
const BLOCK = 20;
function blockMeans(rgb, width, height) {
  const cols = width / BLOCK, rows = height / BLOCK, out = [];
  for (let by = 1; by < rows - 1; by++) {
    for (let bx = 1; bx < cols - 1; bx++) {
      const sum = [0, 0, 0];
      for (let y = by * BLOCK; y < (by + 1) * BLOCK; y++) {
        for (let x = bx * BLOCK; x < (bx + 1) * BLOCK; x++) for (let c = 0; c < 3; c++) sum[c] += rgb[(y * width + x) * 3 + c];
      }
      out.push(sum.map((s) => s / (BLOCK * BLOCK)));
    }
  }
  return out;
}
const toRgb = (png) => execFileSync('convert', ['png:-', '-depth', '8', 'rgb:-'], { input: png, maxBuffer: 1 << 24 });
const screenRgb = (g) => execFileSync('import', ['-window', 'root', '-crop', `${g.width}x${g.height}+${g.x}+${g.y}`, '+repage', '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 });

test('the window in the chosen mode looks like the page in Chromium', async () => {
  const { page, close } = await openPage();
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  // The page as it stays once its fonts and first transitions are done: two shots alike.
  let png = await page.screenshot();
  await until('the page in Chromium at rest', async () => {
    const next = await page.screenshot();
    const same = next.equals(png);
    png = next;
    return same;
  }, 10000);
  await close();
  const want = blockMeans(toRgb(png), 500, 600);

  const run = start('tarrowin');
  try {
    await until('page loaded', () => run.logLines().includes('页面加载完成'));
    const win = await run.window();
    let worst = [];
    // The first frames may still be arriving: compare until they match or time runs out.
    await until('the window drawn as in Chromium', () => {
      const g = geometry(win);
      assert.deepEqual([g.width, g.height], [500, 600]);
      const got = blockMeans(screenRgb(g), 500, 600);
      const diffs = got.map((b, i) => Math.max(...b.map((v, c) => Math.abs(v - want[i][c]))));
      worst = diffs.map((d, i) => [d, i]).sort((a, b) => b[0] - a[0]).slice(0, 5);
      // Text and icons differ a little from block to block; a block off by more than 25 levels
      // in a channel is a different picture there; the engines agree within about 12 here.
      return diffs.filter((d) => d > 25).length <= 3;
    }, 15000).catch((e) => { throw new Error(`${e.message}; worst blocks [difference, index]: ${JSON.stringify(worst)}`); });
  } finally {
    run.kill();
    await run.exited;
  }
});

// What the host tells the engine through its environment is its own choice: the player's browser,
// started for a link in About, gets the environment the host was started with.
test('a link opens in the default browser without the engine settings of the host', async () => {
  const spots = await layout();
  const home = freshHome();
  const seen = join(home, 'browser-env.txt');
  mkdirSync(join(home, '.local/share/applications'), { recursive: true });
  mkdirSync(join(home, '.config'), { recursive: true });
  const browser = join(home, 'browser.sh');
  writeFileSync(browser, `#!/bin/sh\n{ echo "URL=$1"; env; } > ${seen}.part && mv ${seen}.part ${seen}\n`, { mode: 0o755 });
  writeFileSync(join(home, '.local/share/applications/test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${browser} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n`);
  writeFileSync(join(home, '.config/mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=test-browser.desktop\nx-scheme-handler/http=test-browser.desktop\n');
  const run = start('tarrowin', { home, env: { GDK_GL: 'always' } });
  try {
    const win = await run.window();
    await until('page loaded', () => run.logLines().includes('页面加载完成'));
    await listAnswers(win, spots.x1);
    // About opens within its click's task, and the page takes the next click after it.
    click(win, ...spots.about);
    click(win, ...spots.aboutLink);
    await until('the browser started', () => existsSync(seen), 15000);
    const env = readFileSync(seen, 'utf8').split('\n');
    assert.match(env[0], /^URL=https?:\/\//);
    assert.ok(env.includes('GDK_GL=always'), 'the value the host was started with');
    if (!existsSync('/dev/dri')) assert.equal(env.find((l) => l.startsWith('WEBKIT_DISABLE_COMPOSITING_MODE=')), undefined);
  } finally {
    run.kill();
    await run.exited;
  }
});
