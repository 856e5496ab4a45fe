// The edge-resize script the Windows host runs in every document (src/shell/edge_resize.js), in
// Chromium, the engine of WebView2: the resize cursor near the window's edges, and a press there
// going to the host instead of the page, under a content-security policy as strict as the
// host's (styles only by hash).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join, dirname } from 'node:path';
import { browser, closeBrowser, ORIGIN } from './harness.mjs';

after(closeBrowser);

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const border = Number(/kResizeBorder = (\d+)/.exec(readFileSync(join(ROOT, 'src/core/window_edges.h'), 'utf8'))[1]);
// As edge_resize_script() wraps it (src/shell/edge_resize_script.cpp), posting into a list.
const script = `(function () {\n'use strict';\n${readFileSync(join(ROOT, 'src/shell/edge_resize.js'), 'utf8')}
edgeResize((text) => window.__posted.push(JSON.parse(text)), ${border});\n})();\n`;

// Like the page: a zoomed root, and a title bar along the top that drags the window.
const style = ':root { zoom: 2; } html, body { margin: 0; height: 100%; } ' +
  '#t { position: fixed; top: 0; left: 0; right: 0; height: 20px; -webkit-app-region: drag; } ' +
  '#b { display: block; width: 100%; height: 100%; cursor: pointer; }';
const html = `<!doctype html><html><head><style>${style}</style></head>
<body><div id="t"></div><button id="b">page</button></body></html>`;
const policy = `default-src 'none'; style-src 'sha256-${createHash('sha256').update(style).digest('base64')}'`;

// screen: the screen's size; as large as the window, the window is maximised.
async function open(screen = { width: 1600, height: 1000 }) {
  const context = await (await browser()).newContext({ viewport: { width: 500, height: 600 }, screen });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await context.route(ORIGIN + '/**', (route) =>
    route.fulfill({ contentType: 'text/html', headers: { 'Content-Security-Policy': policy }, body: html }));
  await page.addInitScript(() => { window.__posted = []; window.__pageSaw = []; });
  await page.addInitScript(script);
  await page.goto(ORIGIN + '/index.html');
  // The page's own listeners, as the real page's on its buttons.
  await page.evaluate(() => {
    for (const type of ['mousedown', 'mouseup', 'click']) {
      document.getElementById('b').addEventListener(type, (e) => window.__pageSaw.push(`${type}:${e.button}`));
    }
  });
  return { page, problems, close: () => context.close() };
}

test('near an edge the pointer shows the resize cursor over whatever the page set, elsewhere the page\'s own', async () => {
  const { page, problems, close } = await open();
  try {
    const cursorAt = async (x, y) => {
      await page.mouse.move(x, y);
      return page.evaluate(() => getComputedStyle(document.getElementById('b')).cursor);
    };
    const cases = [
      [250, 300, 'pointer'], [border - 1, 300, 'ew-resize'], [border, 300, 'pointer'], [499, 300, 'ew-resize'],
      [250, 0, 'ns-resize'], [250, 599, 'ns-resize'], [0, 0, 'nwse-resize'], [499, 599, 'nwse-resize'],
      [499, 0, 'nesw-resize'], [0, 599, 'nesw-resize'], [250, 300, 'pointer'],
    ];
    for (const [x, y, cursor] of cases) assert.equal(await cursorAt(x, y), cursor, `at ${x}, ${y}`);
    assert.deepEqual(problems, [], 'nothing refused by the policy');
  } finally {
    await close();
  }
});

test('along the top a strip that is no drag region lies over the title bar, the border high at any page zoom', async () => {
  const { page, close } = await open();
  try {
    const strip = () => page.evaluate((b) => {
      const s = getComputedStyle(document.documentElement, '::after');
      const zoom = parseFloat(getComputedStyle(document.documentElement).zoom);
      return { height: Math.round(parseFloat(s.height) * zoom * 100) / 100, onTop: document.elementFromPoint(250, b - 1).id || 'root',
        below: document.elementFromPoint(250, b + 1).id, region: s.getPropertyValue('app-region') };
    }, border);
    await page.mouse.move(250, 300);
    assert.deepEqual(await strip(), { height: border, onTop: 'root', below: 't', region: 'no-drag' });
    // The page zooms itself by the root's inline zoom; the strip follows by the next move.
    await page.evaluate(() => { document.documentElement.style.zoom = '1.5'; });
    await page.mouse.move(250, 310);
    assert.deepEqual(await strip(), { height: border, onTop: 'root', below: 't', region: 'no-drag' });
  } finally {
    await close();
  }
});

test('maximised (the window fills the screen) there is no border: every press is the page\'s', async () => {
  const { page, close } = await open({ width: 500, height: 600 });
  try {
    await page.mouse.move(1, 300);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('b')).cursor), 'pointer');
    await page.mouse.down();
    await page.mouse.up();
    assert.deepEqual(await page.evaluate(() => ({ posted: window.__posted, pageSaw: window.__pageSaw })),
      { posted: [], pageSaw: ['mousedown:0', 'mouseup:0', 'click:0'] });
  } finally {
    await close();
  }
});

test('a primary press on the border goes to the host and never to the page; any other press is the page\'s', async () => {
  const { page, close } = await open();
  try {
    const press = async (x, y, button = 'left') => {
      await page.evaluate(() => { window.__posted = []; window.__pageSaw = []; });
      await page.mouse.move(x, y);
      await page.mouse.down({ button });
      await page.mouse.up({ button });
      return page.evaluate(() => ({ posted: window.__posted, pageSaw: window.__pageSaw }));
    };
    const edges = [[1, 300, 'w'], [498, 300, 'e'], [250, 2, 'n'], [250, 597, 's'], [1, 1, 'nw'], [498, 1, 'ne'],
      [1, 598, 'sw'], [498, 598, 'se']];
    for (const [x, y, edge] of edges) {
      const seen = await press(x, y);
      assert.deepEqual(seen.posted, [{ kind: 'resize', edge }], `at ${x}, ${y}`);
      assert.deepEqual(seen.pageSaw, [], 'the page sees neither the press nor its release and click');
    }
    assert.deepEqual(await press(250, 300), { posted: [], pageSaw: ['mousedown:0', 'mouseup:0', 'click:0'] });
    assert.deepEqual((await press(1, 300, 'right')).posted, [], 'only the primary button resizes');

    // The host's sizing took the pointer, so the press's release and click never came: the
    // next click from the keyboard is still the page's.
    await page.evaluate(() => {
      window.__pageSaw = [];
      document.getElementById('b').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, clientX: 1, clientY: 300 }));
      document.getElementById('b').focus();
    });
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.evaluate(() => window.__pageSaw), ['click:0']);
  } finally {
    await close();
  }
});
