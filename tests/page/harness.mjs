// Runs the real page in headless Chromium (Debian's /usr/bin/chromium through playwright-core),
// served from the working tree under a fixed test origin, with an optional recording fake
// __BRIDGE__ installed before the page's own script.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join, dirname } from 'node:path';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const ORIGIN = 'https://tarrowin.test'; // a secure context, as the clipboard API needs
export const PAGE_SOURCE = () => readFileSync(join(ROOT, 'frontend/index.html'), 'utf8');

let browserPromise;
export function browser() {
  browserPromise ||= chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--font-render-hinting=none'],
  });
  return browserPromise;
}
export async function closeBrowser() {
  if (browserPromise) await (await browserPromise).close();
  browserPromise = undefined;
}

// The fake bridge: records every call in window.__calls; answers from window.__bridgeConfig.
function fakeBridge(config) {
  window.__calls = [];
  window.__bridgeConfig = Object.assign({ version: '1.1.0', portable: false, monitor: null, fail: {} }, config);
  const install = () => {
    window.__BRIDGE__ = {
      invoke(cmd, args) {
        window.__calls.push([cmd, args === undefined ? null : JSON.parse(JSON.stringify(args))]);
        const c = window.__bridgeConfig;
        if (c.fail[cmd]) return Promise.reject(c.fail[cmd]);
        if (cmd === 'copy_to_clipboard') window.__clipboard = args.value;
        if (cmd === 'is_portable') return Promise.resolve(c.portable);
        // The host would resize the window: the test's viewport follows, rounded as the host rounds.
        if (cmd === 'resize_window' && window.__resizeViewport) return window.__resizeViewport(args.width, args.height).then(() => null);
        return Promise.resolve(null);
      },
      getVersion() { window.__calls.push(['getVersion']); return window.__bridgeConfig.versionFails ? Promise.reject('x') : Promise.resolve(window.__bridgeConfig.version); },
      currentMonitor() { window.__calls.push(['currentMonitor']); return Promise.resolve(window.__bridgeConfig.monitor); },
    };
  };
  if (config && config.lateBridgeMs) setTimeout(install, config.lateBridgeMs);
  else install();
}

// Opens the page. bridge: false for degraded mode, or a config object for the fake bridge.
// storage: items to put in local storage before the page's script runs.
export async function openPage({ bridge = {}, storage = {}, viewport = { width: 500, height: 600 }, html, clock = false } = {}) {
  const context = await (await browser()).newContext({ viewport, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push({ type: m.type(), text: m.text() }));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await context.route(ORIGIN + '/**', (route) => {
    const path = new URL(route.request().url()).pathname;
    if (path === '/chest.svg') return route.fulfill({ contentType: 'image/svg+xml', body: readFileSync(join(ROOT, 'frontend/chest.svg')) });
    return route.fulfill({ contentType: 'text/html', body: html ?? PAGE_SOURCE() });
  });
  if (clock) await page.clock.install();
  await page.addInitScript((items) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  if (bridge) {
    await page.exposeFunction('__resizeViewport', (w, h) => page.setViewportSize({ width: Math.round(w), height: Math.round(h) }));
    await page.addInitScript(fakeBridge, bridge);
  }
  await page.goto(ORIGIN + '/index.html');
  await page.waitForFunction(() => document.querySelectorAll('#mapTabs .route-tab').length > 0);
  return { page, context, logs, errors, close: () => context.close() };
}
