// A cache of clean clang-tidy results, so that a run checks only the files whose check could
// come out differently: scripts/lint.sh asks which files are pending, runs clang-tidy on those,
// and records the ones that passed. Only passes are kept; a file with findings is checked again
// every time.
//
// A file's key covers everything its check depends on: clang-tidy's version, .clang-tidy, the
// arguments lint.sh adds, the file's compile command, and the text of the file and of every file
// it includes, system headers too (the preprocessor's line markers name them; their whole text
// counts, so a branch for another compiler counts as well). Run from the source tree's root.
//
//   node tools/tidy_cache.mjs pending <build dir> <key list> [clang-tidy args...] < files
//     files: NUL-separated; prints the pending ones NUL-separated and writes "file\tkey" lines
//     to <key list> for the record step
//   node tools/tidy_cache.mjs record <key list> < files   (the files that passed, NUL-separated)
//
// The cache lives in $XDG_CACHE_HOME/tarrowin/clang-tidy (else ~/.cache/...); TARROWIN_TIDY_CACHE
// names another folder, and TARROWIN_TIDY_CACHE=off turns it off (every file is pending).
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join, resolve } from 'node:path';

const setting = process.env.TARROWIN_TIDY_CACHE;
const dir = setting && setting !== 'off' ? setting
  : join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'tarrowin', 'clang-tidy');
const stdinList = () => readFileSync(0, 'utf8').split('\0').filter(Boolean);

// The compile command turned into a preprocessor run that writes to stdout.
function preprocessed(entry) {
  const args = entry.arguments ? [...entry.arguments] : shellWords(entry.command);
  const out = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '-o') { i++; continue; }
    if (args[i] === '-c' || args[i].startsWith('-MF') || args[i] === '-MD' || args[i] === '-MMD') {
      if (args[i] === '-MF') i++;
      continue;
    }
    if (args[i] === '-MT' || args[i] === '-MQ') { i++; continue; }
    out.push(args[i]);
  }
  out.push('-E');
  return execFileSync(out[0], out.slice(1), { cwd: entry.directory, maxBuffer: 1 << 30, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}

// CMake writes "command" as a shell line; its quoting is the plain POSIX kind.
function shellWords(line) {
  const words = [];
  let word = null, quote = null;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (quote) {
      if (c === quote) quote = null;
      else if (c === '\\' && quote === '"' && i + 1 < line.length) word += line[++i];
      else word += c;
    } else if (c === '"' || c === "'") { quote = c; word ??= ''; }
    else if (c === '\\' && i + 1 < line.length) word = (word ?? '') + line[++i];
    else if (/\s/.test(c)) { if (word !== null) words.push(word); word = null; }
    else word = (word ?? '') + c;
  }
  if (word !== null) words.push(word);
  return words;
}

// The source tree's own path is left out of the key, so a clone elsewhere (a CI checkout, a
// second worktree) finds the checks made in another.
const root = process.cwd() + '/';
const portable = (text) => text.split(root).join('<source>/');

function keyOf(entry, common) {
  const text = preprocessed(entry);
  const h = createHash('sha256').update(common).update('\0').update(portable(JSON.stringify(entry))).update('\0').update(portable(text));
  const included = new Set();
  for (const m of text.matchAll(/^# \d+ "([^"<][^"]*)"/gm)) included.add(resolve(entry.directory, m[1]));
  for (const f of [...included].sort((a, b) => (portable(a) < portable(b) ? -1 : 1))) {
    h.update('\0').update(portable(f)).update('\0');
    if (existsSync(f) && statSync(f).isFile()) h.update(readFileSync(f)); // the markers name the working folder too
  }
  return h.digest('hex');
}

const [mode, ...rest] = process.argv.slice(2);
if (mode === 'pending') {
  const [build, keyList, ...tidyArgs] = rest;
  const files = stdinList();
  if (setting === 'off') {
    writeFileSync(keyList, '');
    process.stdout.write(files.map((f) => f + '\0').join(''));
    process.exit(0);
  }
  const db = JSON.parse(readFileSync(join(build, 'compile_commands.json'), 'utf8'));
  const byFile = new Map(db.map((e) => [resolve(e.directory, e.file), e]));
  const version = execFileSync(tidyArgs[0], ['--version'], { encoding: 'utf8' });
  const common = [version, readFileSync('.clang-tidy', 'utf8'), ...tidyArgs.slice(1)].join('\0');
  const keys = [], pending = [];
  for (const f of files) {
    const entry = byFile.get(resolve(f));
    let key = null;
    try { if (entry) key = keyOf(entry, common); } catch { /* not preprocessable: let clang-tidy say why */ }
    if (key && existsSync(join(dir, key))) continue;
    pending.push(f);
    if (key) keys.push(`${f}\t${key}`);
  }
  writeFileSync(keyList, keys.join('\n'));
  console.error(`clang-tidy cache: ${files.length - pending.length} of ${files.length} files unchanged since a clean check`);
  process.stdout.write(pending.map((f) => f + '\0').join(''));
} else if (mode === 'record') {
  const [keyList] = rest;
  const keys = new Map(readFileSync(keyList, 'utf8').split('\n').filter(Boolean).map((l) => l.split('\t')));
  mkdirSync(dir, { recursive: true });
  for (const f of stdinList()) if (keys.has(f)) writeFileSync(join(dir, keys.get(f)), '');
} else {
  console.error('usage: tidy_cache.mjs pending <build dir> <key list> <clang-tidy> [args...] < files | record <key list> < files');
  process.exit(2);
}
