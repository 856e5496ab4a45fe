// Keeps the docs true to the tree. Two rules, each failure naming the line to fix:
//  - every repository path a doc writes (README*.md, docs/*.md, bench/README.md) exists: a
//    backticked path or a relative link; a bare file name in backticks must name some file of
//    the tree. Build outputs, run-time files and URLs are not the tree's and are skipped.
//  - every source file of src/ and frontend/ appears in the file map of docs/architecture.md, by
//    its name or its stem in backticks, or under a folder written in backticks in a row's text.
// Usage: node tools/check_docs.mjs   (from anywhere; exits 1 on a finding)
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { basename, dirname, join, normalize, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const tracked = execFileSync('git', ['ls-files'], { cwd: root, encoding: 'utf8' }).split('\n').filter(Boolean);
const trackedSet = new Set(tracked);
const folders = new Set(tracked.flatMap((f) => {
  const parts = f.split('/');
  return parts.slice(1).map((_, i) => parts.slice(0, i + 1).join('/'));
}));
const names = new Set(tracked.map((f) => basename(f)));

// What the builds, the scripts and the program make, and the installed package's own layout:
// named in the docs, never in a clone.
const made = /^(build[^/]*|out|node_modules|\.ccache|bin|share|licenses)(\/|$)/;
// A bare name with one of these endings is a file of ours (a log or report name is not).
const sourceEnding = /\.(cpp|h|mjs|js|css|html|md|sh|json|cmake|csproj|svg|png|txt\.in)$/;

const docs = ['README.md', 'README.zh-CN.md', 'bench/README.md',
  ...tracked.filter((f) => /^docs\/[^/]+\.md$/.test(f))];
const findings = [];

function exists(path) {
  const p = normalize(path).replace(/\/$/, '');
  return trackedSet.has(p) || folders.has(p) || existsSync(join(root, p));
}
// A path written from a folder the text has just named (`unit/` under `tests/`, `linux/…` under
// `src/`): it ends some path of the tree.
function endsSomePath(path) {
  const p = `/${normalize(path).replace(/\/$/, '')}`;
  return tracked.some((f) => `/${f}`.endsWith(p)) || [...folders].some((f) => `/${f}`.endsWith(p));
}

// A backticked token that reads as a path of the tree, or null.
function asPath(token) {
  const t = token.trim();
  if (/\s|[*$<>{}|]|^[a-z]+:|^-|^\/|^~|\.\.\.|…/.test(t)) return null; // commands, URLs, globs, absolute
  if (!/\//.test(t) && !sourceEnding.test(t)) return null;
  if (/\/\//.test(t) || /^[A-Z_]+=/.test(t) || /^\d+\/\d+$/.test(t)) return null; // a date
  if (!/^[\w.@+-]+(\/[\w.@+-]*)*$/.test(t)) return null;
  return t.replace(/:\d+(-\d+)?$/, ''); // file.cpp:260 names a line of the file
}

for (const doc of docs) {
  const lines = readFileSync(join(root, doc), 'utf8').split('\n');
  const base = dirname(doc);
  let fenced = false;
  lines.forEach((line, i) => {
    if (line.startsWith('```')) fenced = !fenced;
    if (fenced) return;
    const where = `${doc}:${i + 1}`;
    for (const [, target] of line.matchAll(/\]\(([^)\s#]+)(#[^)]*)?\)/g)) {
      if (/^[a-z]+:/.test(target)) continue;
      const p = normalize(join(base, decodeURI(target)));
      if (!exists(p)) findings.push(`${where}: the link ${target} leads nowhere in the tree`);
    }
    for (const [, token] of line.matchAll(/`([^`\n]+)`/g)) {
      const p = asPath(token);
      if (!p || made.test(p)) continue;
      if (!p.includes('/')) {
        if (!names.has(p)) findings.push(`${where}: no file of the tree is named ${p}`);
        continue;
      }
      // A path may be written from the root or from the doc's own folder.
      if (!exists(p) && !exists(join(base, p)) && !endsSomePath(p)) findings.push(`${where}: ${p} does not exist`);
    }
  });
}

// The file map: the table under "## File map" in docs/architecture.md.
const arch = readFileSync(join(root, 'docs/architecture.md'), 'utf8').split('\n');
const start = arch.findIndex((l) => l.startsWith('## File map'));
const rows = [];
for (let i = start + 1; i < arch.length && !(arch[i].startsWith('## ')); i++) {
  const m = /^\|\s*`([^`]+)`\s*\|(.*)\|\s*$/.exec(arch[i]);
  if (m) rows.push({ folder: m[1].replace(/\/$/, ''), text: m[2] });
}
if (start < 0) findings.push('docs/architecture.md: no "## File map" section');
for (const file of tracked.filter((f) => /^(src|frontend)\//.test(f))) {
  if (/(^|\/)CMakeLists\.txt$/.test(file)) continue;
  const name = basename(file);
  const stem = name.replace(/\.[^.]+$/, '');
  const covered = rows.some(({ folder, text }) => {
    if (!file.startsWith(`${folder}/`)) return false;
    const tokens = [...text.matchAll(/`([^`]+)`/g)].map((m) => m[1].replace(/\/$/, ''));
    const within = relative(folder, file);
    return tokens.some((t) => t === name || t === stem || t === within
      || within.startsWith(`${t}/`) || within.replace(/\.[^.]+$/, '') === t);
  });
  if (!covered) findings.push(`docs/architecture.md (file map): ${file} is not named in its folder's row`);
}

for (const f of findings) console.error(f);
console.log(`docs check: ${docs.length} docs, ${findings.length} finding${findings.length === 1 ? '' : 's'}`);
process.exit(findings.length ? 1 : 0);
