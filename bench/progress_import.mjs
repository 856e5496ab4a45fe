// Progress import benchmark, in headless Chromium (the page tests' harness): a progress file of
// ten profiles, each holding every mark an import keeps (every point of every route and 200
// positions past each route's end), read (parseBackup) and taken in (mergeImported) from an empty
// store, one profile made per name. Medians of ROUNDS fresh pages.
//   node bench/progress_import.mjs
import { openPage, closeBrowser } from '../tests/page/harness.mjs';

const ROUNDS = Number(process.env.ROUNDS) || 5;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const runs = [];
for (let round = 0; round < ROUNDS; round++) {
  const { page, close } = await openPage({ ownContext: true });
  await page.waitForFunction(() => document.querySelectorAll('.chest-item').length > 0);
  runs.push(await page.evaluate(() => {
    console.log = () => {}; // the store's line per read
    const keys = [];
    for (const map of Object.keys(MAPS)) {
      for (const route of Object.keys(MAPS[map])) {
        for (let i = 0; i < MAPS[map][route].length + BACKUP_PAST_END; i++) keys.push(`${map}_${route}_${i}`);
      }
    }
    const record = Object.fromEntries(keys.map((k) => [k, true])), records = {}, profiles = {};
    for (let i = 0; i < MAX_PROFILES; i++) {
      const key = i ? `chest_collected_profile_${i}` : 'chest_collected';
      records[key] = record;
      profiles[key] = i ? `角色${i}` : DEFAULT_PROFILE_NAME; // 默认 merges, nine are made
    }
    const text = JSON.stringify({ format: 'tarrowin-progress', version: 1, exported: new Date().toISOString(), program: APP_VERSION, records, profiles }, null, 1);
    const t0 = performance.now();
    const parsed = parseBackup(text);
    const t1 = performance.now();
    const [said, bad] = mergeImported(parsed);
    const t2 = performance.now();
    if (bad) throw new Error(said);
    return { bytes: new TextEncoder().encode(text).length, cap: backupMaxBytes(), marks: keys.length * MAX_PROFILES, read: t1 - t0, take: t2 - t1 };
  }));
  await close();
}
await closeBrowser();
const r = runs[0];
console.log(`file ${r.bytes} bytes (the import's cap ${r.cap}), ${r.marks} marks in 10 profiles`);
console.log(`read (parseBackup): median ${median(runs.map((x) => x.read)).toFixed(0)} ms; taken in (mergeImported): median ${median(runs.map((x) => x.take)).toFixed(0)} ms; of ${ROUNDS}`);
