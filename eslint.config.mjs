// eslint for the page's scripts and the JavaScript tests, benchmarks and tools (scripts/lint.sh).
import fs from 'node:fs';
import path from 'node:path';
import js from '@eslint/js';
import globals from 'globals';
import { pageScriptsRule } from './tools/eslint_page_scripts.mjs';

// The page's scripts are classic scripts of one document, loaded in order by index.html. Each
// one names what it takes from the others and what it offers them (tools/eslint_page_scripts.mjs).
const pageScripts = ['frontend/*.js', 'frontend/app/*.js'];
// The tests and benchmarks add scripts of their own to the page.
const inPageHelpers = ['bench/render_bench.js', 'tests/e2e/list_view_check.js'];
function pageGlobals() {
  const names = {};
  const files = ['frontend', 'frontend/app'].flatMap((dir) =>
    fs.readdirSync(dir).filter((f) => f.endsWith('.js')).map((f) => path.join(dir, f)));
  for (const file of [...files, ...inPageHelpers]) {
    {
      const text = fs.readFileSync(file, 'utf8');
      // Only what a script declares with let or var may be assigned by another one: a function, a
      // class or a const assigned from another file is a mistake eslint reports (no-global-assign).
      for (const m of text.matchAll(/^(?:async\s+)?(function\*?|const|let|var|class)\s+([A-Za-z_$][\w$]*)/gm)) {
        names[m[2]] = m[1] === 'let' || m[1] === 'var' ? 'writable' : 'readonly';
      }
    }
  }
  return names;
}

export default [
  { ignores: ['build*/**', 'node_modules/**', 'out/**'] },
  js.configs.recommended,
  {
    files: pageScripts,
    plugins: { page: { rules: { scripts: pageScriptsRule } } },
    languageOptions: {
      sourceType: 'script',
      ecmaVersion: 2022,
      globals: globals.browser,
    },
    rules: {
      // What another script or the markup uses is named in the file's exported comment.
      'no-unused-vars': ['error', { vars: 'all', args: 'none', caughtErrors: 'none' }],
      'page/scripts': 'error',
      'no-redeclare': ['error', { builtinGlobals: false }],
      'no-empty': ['error', { allowEmptyCatch: true }],
    },
  },
  {
    files: ['tests/**/*.{js,mjs}', 'bench/**/*.{js,mjs}', 'tools/**/*.mjs', '*.mjs'],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: 'module',
      // Callbacks handed to page.evaluate run in the page, with its globals.
      globals: { ...globals.node, ...globals.browser, ...pageGlobals() },
    },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      'no-empty': ['error', { allowEmptyCatch: true }],
    },
  },
  {
    // Scripts the host runs in every document before the page's own (compiled into the host).
    files: ['src/**/*.js'],
    languageOptions: { sourceType: 'script', ecmaVersion: 2022, globals: globals.browser },
  },
  {
    // Run inside the page (Chromium or the host's web view) by the tests and benchmarks.
    files: ['tests/**/*.js', 'bench/**/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...pageGlobals() } },
    rules: {
      'no-unused-vars': ['error', { vars: 'local', args: 'none', caughtErrors: 'none' }],
      'no-redeclare': ['error', { builtinGlobals: false }],
    },
  },
];
