// Runs the real page in headless Chromium (Debian's /usr/bin/chromium through playwright-core),
// assembled from the working tree's sources as the build assembles it and served under a fixed
// test origin, with an optional recording fake __BRIDGE__ installed before the page's own script.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join, dirname } from 'node:path';
import { assemblePage } from '../../tools/assemble_page.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const ORIGIN = 'https://tarrowin.test'; // a secure context, as the clipboard API needs
export const PAGE_SOURCE = assemblePage;

let browserPromise;
export function browser() {
  browserPromise ||= chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--font-render-hinting=none',
      // The pages of one context and site share a renderer process (sharedContext below).
      '--process-per-site'],
  });
  return browserPromise;
}
export async function closeBrowser() {
  if (browserPromise) await (await browserPromise).close();
  browserPromise = sharedPromise = undefined;
}

// One browser context for the pages of a test file that need none of their own. A keeper page
// stays open on the test origin, so that each new page joins its renderer process instead of
// starting one: making a renderer process was a third of each page's opening and most of the
// page tests' time on two cores. Each page still starts with empty storage (the seeding script
// in openPage clears it), its own fake bridge, routes and viewport.
let sharedPromise;
let sharedOpen = 0; // pages open in the shared context
function sharedContext() {
  sharedPromise ||= (async () => {
    const context = await (await browser()).newContext({ deviceScaleFactor: 1 });
    const keeper = await context.newPage();
    await keeper.route(ORIGIN + '/**', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>keeper</title>' }));
    await keeper.goto(ORIGIN + '/keeper');
    return context;
  })();
  return sharedPromise;
}

// The fake bridge: records every call in window.__calls; answers from window.__bridgeConfig
// (config.answers: a command's answer by its name). config.noHostMessages leaves out
// onHostMessage, as a host of an older version has none.
// Commands named in config.hold (bridge commands, or 'getVersion' / 'currentMonitor') are not
// answered until the test calls window.__release(cmd), which answers the oldest held call of
// that command (or the newest, with 'last') from the configuration as it stands at that moment.
function fakeBridge(config) {
  window.__calls = [];
  window.__bridgeConfig = Object.assign({ version: '1.1.0', portable: false, monitor: null, fail: {}, hold: [] }, config);
  window.__held = [];
  window.__hostHandlers = [];
  window.__hostMessage = (name, value) => window.__hostHandlers.forEach((h) => h(name, value));
  window.__release = (cmd, which = 'first') => {
    const mine = window.__held.filter((h) => h.cmd === cmd);
    const h = which === 'last' ? mine.at(-1) : mine[0];
    if (!h) throw new Error('nothing held for ' + cmd);
    window.__held.splice(window.__held.indexOf(h), 1);
    h.answer();
  };
  const later = (cmd, answer) => {
    if (!window.__bridgeConfig.hold.includes(cmd)) return answer();
    return new Promise((resolve, reject) => {
      window.__held.push({ cmd, answer: () => answer().then(resolve, reject) });
    });
  };
  const install = () => {
    const bridge = {
      invoke(cmd, args) {
        window.__calls.push([cmd, args === undefined ? null : JSON.parse(JSON.stringify(args))]);
        return later(cmd, () => {
          const c = window.__bridgeConfig;
          if (c.fail[cmd]) return Promise.reject(c.fail[cmd]);
          if (c.answers && cmd in c.answers) return Promise.resolve(c.answers[cmd]);
          if (cmd === 'copy_to_clipboard') window.__clipboard = args.value;
          if (cmd === 'is_portable') return Promise.resolve(c.portable);
          // The host would resize the window: the test's viewport follows, rounded as the host rounds.
          if (cmd === 'resize_window' && window.__resizeViewport) return window.__resizeViewport(args.width, args.height).then(() => null);
          return Promise.resolve(null);
        });
      },
      getVersion() {
        window.__calls.push(['getVersion']);
        return later('getVersion', () => (window.__bridgeConfig.versionFails ? Promise.reject('x') : Promise.resolve(window.__bridgeConfig.version)));
      },
      currentMonitor() {
        window.__calls.push(['currentMonitor']);
        return later('currentMonitor', () => Promise.resolve(window.__bridgeConfig.monitor));
      },
      // The page's listeners for host messages; window.__hostMessage(name, value) sends one.
      onHostMessage(handler) {
        window.__hostHandlers.push(handler);
      },
    };
    if (window.__bridgeConfig.noHostMessages) delete bridge.onHostMessage;
    window.__BRIDGE__ = bridge;
  };
  if (config && config.lateBridgeMs) setTimeout(install, config.lateBridgeMs);
  else install();
}

// Opens the page. bridge: false for degraded mode, or a config object for the fake bridge.
// storage: items to put in local storage before the page's script runs.
// drawn: false returns as soon as the document is loaded, without waiting for start-up to draw the tabs.
// ownContext: a browser context of the page's own, for a test that changes the context (its
// routes, permissions) or installs the clock (a context's); also taken while another page of the
// shared context is open, as the two would share storage.
// sameStorageAs: a page opened before (with ownContext); this one opens beside it in its context,
// as a second window of the program on the same storage (storage is then not seeded).
export async function openPage({ bridge = {}, storage = {}, viewport = { width: 500, height: 600 }, html, clock = false, drawn = true, ownContext = false, sameStorageAs } = {}) {
  const beside = !!sameStorageAs;
  const own = !beside && (ownContext || clock || sharedOpen > 0);
  const context = beside ? sameStorageAs.context : own ? await (await browser()).newContext({ viewport, deviceScaleFactor: 1 }) : await sharedContext();
  const page = await context.newPage();
  if (beside) await page.setViewportSize(viewport);
  else if (!own) {
    sharedOpen++;
    await page.setViewportSize(viewport);
  }
  const logs = [];
  page.on('console', (m) => logs.push({ type: m.type(), text: m.text() }));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await (own ? context : page).route(ORIGIN + '/**', (route) => {
    const path = new URL(route.request().url()).pathname;
    if (path === '/chest.svg') return route.fulfill({ contentType: 'image/svg+xml', body: readFileSync(join(ROOT, 'frontend/chest.svg')) });
    return route.fulfill({ contentType: 'text/html', body: html ?? PAGE_SOURCE() });
  });
  if (clock) await page.clock.install();
  // On the tab's first load only: a reload keeps what the page stored, as in the host.
  if (!beside) await page.addInitScript((items) => {
    if (sessionStorage.getItem('__seeded')) return;
    sessionStorage.setItem('__seeded', '1');
    localStorage.clear(); // what an earlier page of the shared context left
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  if (bridge) {
    await page.exposeFunction('__resizeViewport', (w, h) => page.setViewportSize({ width: Math.round(w), height: Math.round(h) }));
    await page.addInitScript(fakeBridge, bridge);
  }
  await page.goto(ORIGIN + '/index.html');
  if (drawn) await page.waitForFunction(() => document.querySelectorAll('#mapTabs .route-tab').length > 0);
  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    if (beside) return page.close();
    if (own) return context.close();
    sharedOpen--;
    return page.close();
  };
  return { page, context, logs, errors, close };
}

// Presses the scale button and waits for the whole step: the zoom, then the host's resize (the
// viewport here), which lands later and moves the list under a test that looked too early.
export async function toggleScale(page) {
  const want = await page.$eval('#btnMax', (b) => (b.title === '放大界面到 2 倍' ? '恢复小尺寸 (1x)' : '放大界面到 2 倍'));
  await page.click('#btnMax');
  await page.waitForFunction((t) => document.getElementById('btnMax').title === t, want);
}
