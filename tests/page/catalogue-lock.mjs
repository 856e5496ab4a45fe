// Extends the lock of shipped catalogue points after points were appended at routes' ends:
//   node tests/page/catalogue-lock.mjs
// Refuses when a locked point moved (rows inserted, removed or reordered). After a deliberate
// in-place correction of coordinates (same rows, same order), rewrite it whole:
//   node tests/page/catalogue-lock.mjs --rewrite-after-correction
import { loadCatalogue, readLock, checkAgainstLock, writeLock, catalogueRows } from './catalogue.mjs';

const { MAPS } = await loadCatalogue();
const lock = readLock();
const problem = checkAgainstLock(MAPS, lock);
if (problem && !process.argv.includes('--rewrite-after-correction')) {
  console.error('not extended: ' + problem);
  process.exit(1);
}
writeLock(MAPS);
console.log(`lock now holds ${catalogueRows(MAPS).length} points (was ${lock.length})`);
