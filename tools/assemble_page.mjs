// Assembles the shipped page from its sources in frontend/: the skeleton (index.html) with its
// style sheet link and script elements replaced by one style block and one inline script, as the
// hosts serve it (the style block carries the nonce placeholder the host fills in; the script is
// allowed by its hash). chest.svg is copied beside it, so the result also opens in a browser.
//   node tools/assemble_page.mjs OUT
import { readFileSync, writeFileSync, mkdirSync, copyFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { join, dirname, resolve } from 'node:path';

export const FRONTEND = join(dirname(fileURLToPath(import.meta.url)), '..', 'frontend');
const read = (name) => readFileSync(join(FRONTEND, name), 'utf8');

// The source files the page is made of, in the order the skeleton names them.
export function pageSources() {
  const skeleton = read('index.html');
  const scripts = [...skeleton.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
  return ['index.html', 'style.css', ...scripts];
}

// The program's version, from the one place it is set: project(tarrowin VERSION …) in
// CMakeLists.txt. The page's built-in version (what a page without a host shows) is written
// from it in place of __TARROWIN_VERSION__.
export function projectVersion() {
  const cmake = readFileSync(join(FRONTEND, '..', 'CMakeLists.txt'), 'utf8');
  const m = /project\(\s*tarrowin\s+VERSION\s+([0-9.]+)/.exec(cmake);
  if (!m) throw new Error('CMakeLists.txt: no project(tarrowin VERSION …)');
  return m[1];
}

export function assemblePage() {
  const skeleton = read('index.html');
  const link = '<link rel="stylesheet" href="style.css">';
  const tags = /(?:<script src="[^"]+"><\/script>\n?)+/g;
  if (skeleton.split(link).length !== 2) throw new Error('index.html: expected one link to style.css');
  const groups = skeleton.match(tags) || [];
  if (groups.length !== 1) throw new Error('index.html: expected the script elements together in one place');
  const code = pageSources().slice(2).map((name) => {
    const text = read(name).replace(/^'use strict';\n/, '').replaceAll('__TARROWIN_VERSION__', projectVersion());
    if (/<\/?script/i.test(text)) throw new Error(`${name}: a script element's tag inside the code would end the page's one script`);
    return `// ---- ${name}\n${text}`;
  });
  return skeleton
    .replace(link, () => `<style nonce="__BRIDGE_STYLE_NONCE__">\n${read('style.css')}</style>`)
    .replace(tags, () => `<script>\n'use strict';\n${code.join('\n')}</script>\n`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: node tools/assemble_page.mjs OUT');
    process.exit(2);
  }
  mkdirSync(dirname(resolve(out)), { recursive: true });
  writeFileSync(out, assemblePage());
  copyFileSync(join(FRONTEND, 'chest.svg'), join(dirname(resolve(out)), 'chest.svg'));
}
