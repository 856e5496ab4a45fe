// Where the shipped page puts its controls at 500 × 600, measured in Chromium with the same page
// and fonts; the controls are large enough for the small layout differences between engines.
import assert from 'node:assert/strict';
import { openPage } from '../page/harness.mjs';

// The first card's X and Y segments, the second card's X, the first card's box (inside it, left of the tick drawn at its
// centre) and its edit control, the title-bar controls, the click-through mark as it shows, and
// the About dialog's first link and its self-check button, the 数据 dialog's backup and catalogue
// data controls, as window coordinates.
// Measured once for a test file: every test of it reads the same page at the same size.
let measured;
export function layout() {
  measured ??= measure();
  return measured;
}

async function measure() {
  const { page, close } = await openPage();
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  const centre = async (sel) => {
    const b = await page.locator(sel).first().boundingBox();
    return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)];
  };
  const spots = {
    x1: await centre('.chest-item >> nth=0 >> .coord-seg >> nth=0'),
    y1: await centre('.chest-item >> nth=0 >> .coord-seg >> nth=1'),
    x2: await centre('.chest-item >> nth=1 >> .coord-seg >> nth=0'),
    check1: (await centre('.chest-item >> nth=0 >> .chest-check')).map((v, i) => v + (i ? 3 : -5)),
    // the empty stretch of the first card's head, between its type and its coordinates
    blank1: await centre('.chest-item >> nth=0 >> .head-grow'),
    pin: await centre('#btnPin'),
    close: await centre('.btn-close'),
    title: await centre('.app-title'),
    reset: await centre('.btn-reset'),
    about: await centre('.btn-about'),
    data: await centre('.btn-data'),
  };
  // The first card's edit control, which shows while the pointer is over the card.
  await page.hover('.chest-item >> nth=0');
  spots.fix1 = await centre('.chest-item >> nth=0 >> .fix-edit');
  await page.evaluate(() => showClickThrough(true));
  spots.mark = await centre('#clickThroughMark');
  await page.evaluate(() => showClickThrough(false));
  // Inside the About dialog: the self-check and the first link.
  await page.click('.btn-about');
  spots.selfCheck = await centre('#btnSelfCheck');
  spots.aboutLink = await centre('.about-link');
  await page.keyboard.press('Escape');
  // Inside the 数据 dialog: the backup and catalogue data controls, and a point of the shade
  // around the dialog (a click there closes it).
  await page.click('.btn-data');
  spots.exportProgress = await centre('#btnExport');
  spots.importProgress = await centre('#btnImport');
  spots.undoImport = await centre('#btnUndoImport');
  // Should the card be taller than the window (it scrolls then), the catalogue section is read
  // scrolled to the card's end, as the wheel leaves it in the real window.
  await page.evaluate(() => { const box = document.getElementById('btnExportFixes').closest('.backup').parentElement; box.scrollTop = box.scrollHeight; });
  spots.dataBox = await centre('.backup.catalogue-data');
  spots.exportFixes = await centre('#btnExportFixes');
  spots.importCatalogue = await centre('#btnImportCatalogue');
  spots.outsideAbout = [spots.reset[0], spots.reset[1]];
  await close();
  return spots;
}

// Where the controls and the dots of 昆仑虚/路线一 lie at 500 × 600, measured in Chromium with the
// same page and fonts: the view button, the first card's box, and three dots that no other dot
// covers (#1, which the test finishes, and two after it), and the 存档 control.
export async function routeMapLayout() {
  const { page, close } = await openPage();
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  const centre = async (sel) => {
    const b = await page.locator(sel).first().boundingBox();
    return [Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2)];
  };
  const spots = { view: await centre('#btnView'), check1: await centre('.chest-item >> nth=0 >> .chest-check'), profile: await centre('#btnProfile'),
    x1: await centre('.chest-item >> nth=0 >> .coord-seg >> nth=0') };
  spots.tick1 = spots.check1.map((v, i) => v + (i ? 3 : -5)); // inside the box, left of its tick
  await page.click('#btnView');
  const dots = await page.evaluate(() => [...document.querySelectorAll('.map-dot')].map((c) => {
    const b = c.getBoundingClientRect(), at = [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)];
    return { i: Number(c.dataset.idx), at, free: document.elementFromPoint(...at) === c, fill: c.getAttribute('fill') };
  }));
  await close();
  const free = dots.filter((d) => d.free && d.i > 2 && d.fill === '#f0c15b');
  assert.ok(dots[0].free && free.length >= 2, 'uncovered dots');
  return { ...spots, first: dots[0], others: free.slice(0, 2) };
}

// Whether a pixel read off the screen is within tol of a colour "#rrggbb" in every channel.
export const near = (rgb, hex, tol) => {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return rgb.every((c, i) => Math.abs(c - want[i]) <= tol);
};
