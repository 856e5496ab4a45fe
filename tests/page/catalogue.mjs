// Reads the catalogue from the page's data file and compares it with the lock of shipped points.
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join, dirname } from 'node:path';
import { runInNewContext } from 'node:vm';

const HERE = dirname(fileURLToPath(import.meta.url));
export const LOCK_FILE = join(HERE, 'catalogue.lock');
export const CATALOGUE_FILE = join(HERE, '..', '..', 'frontend', 'catalogue.js');
export const CHECKER_FILE = join(HERE, '..', '..', 'frontend', 'app', 'catalogue_check.js');

// The data file runs in a context of its own with nothing else defined; its values come back as
// plain data of this context (through JSON), as they came from the page before.
export async function loadCatalogue() {
  const source = readFileSync(CATALOGUE_FILE, 'utf8');
  const json = runInNewContext(source + '\n;JSON.stringify({ MAPS, NEW_POINTS, ROUTE_HINTS, KID_ROUTE_TEXT })', {}, { filename: CATALOGUE_FILE });
  return JSON.parse(json);
}

// The page's own checker (the one an import runs), from its source file: { checkCatalogue, checkEntry }.
// Its answers are plain texts or null, so the context's own objects never leak into assertions.
export function loadChecker() {
  const context = {};
  runInNewContext(readFileSync(CHECKER_FILE, 'utf8') + '\n;this.checkCatalogue = checkCatalogue; this.checkEntry = checkEntry;', context, { filename: CHECKER_FILE });
  return { checkCatalogue: (maps, np) => context.checkCatalogue(maps, np), checkEntry: (e) => context.checkEntry(e) };
}

// Lock lines: "entry key<TAB>x<TAB>y", in catalogue order.
export function readLock() {
  return readFileSync(LOCK_FILE, 'utf8').split('\n').filter(Boolean).map((line) => {
    const [key, x, y] = line.split('\t');
    return { key, x: Number(x), y: Number(y) };
  });
}

export function catalogueRows(MAPS) {
  const rows = [];
  for (const [map, routes] of Object.entries(MAPS))
    for (const [route, entries] of Object.entries(routes))
      entries.forEach((e, i) => rows.push({ key: `${map}_${route}_${i}`, x: e.x, y: e.y }));
  return rows;
}

// Every locked key must still name the same point; rows after the locked ones are appended
// points and pass. Returns the first problem as text, or null.
export function checkAgainstLock(MAPS, lock) {
  const now = new Map(catalogueRows(MAPS).map((r) => [r.key, r]));
  for (const l of lock) {
    const r = now.get(l.key);
    if (!r) return `locked point ${l.key} (${l.x}, ${l.y}) is gone: rows of a route were removed or renamed`;
    if (r.x !== l.x || r.y !== l.y)
      return `locked point ${l.key} moved from (${l.x}, ${l.y}) to (${r.x}, ${r.y}): rows were inserted, removed or reordered; append new points at the route's end instead`;
  }
  return null;
}

export function writeLock(MAPS) {
  writeFileSync(LOCK_FILE, catalogueRows(MAPS).map((r) => `${r.key}\t${r.x}\t${r.y}\n`).join(''));
}
