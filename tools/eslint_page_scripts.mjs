// An eslint rule for the page's scripts. They are classic scripts of one document, so each one
// says what it takes from the others and what it offers them in eslint's own directive comments:
//   /* global renderList, showMarks -- app/list.js */   what this file uses of app/list.js
//   /* exported renderList, showMarks */               what other files (or the markup) may use
// eslint then reports a name used without its global line (no-undef), a top-level name neither
// used nor exported (no-unused-vars), and an assignment to a name not taken as writable
// (no-global-assign). This rule adds what eslint cannot see across files: every name a global
// line takes is exported by the file it names, and every exported name is declared at the top
// level of its file.
import fs from 'node:fs';
import path from 'node:path';

const FRONTEND = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'frontend');
const DIRECTIVE = /^\s*(global|exported)\s([^]*)$/;

// The names of a directive's body: "a, b:writable -- why" → ['a', 'b'].
const names = (body) => body.split(' -- ')[0].split(',').map((n) => n.split(':')[0].trim()).filter(Boolean);

const exportsOf = new Map(); // file (relative to frontend/) → Set of exported names, read once per run
function exported(file) {
  if (!exportsOf.has(file)) {
    let found = null;
    try {
      const text = fs.readFileSync(path.join(FRONTEND, file), 'utf8');
      found = new Set();
      for (const m of text.matchAll(/\/\*\s*exported\s([^]*?)\*\//g)) for (const n of names(m[1])) found.add(n);
    } catch { /* no such file: reported below */ }
    exportsOf.set(file, found);
  }
  return exportsOf.get(file);
}

export const pageScriptsRule = {
  meta: {
    type: 'problem',
    docs: { description: "a page script's global lines name names the named file exports, and what it exports it declares" },
    schema: [],
  },
  create(context) {
    const source = context.sourceCode;
    return {
      'Program:exit'(program) {
        const declared = new Set(source.getScope(program).variables.filter((v) => v.defs.length > 0).map((v) => v.name));
        for (const comment of source.getAllComments()) {
          if (comment.type !== 'Block') continue;
          const m = DIRECTIVE.exec(comment.value);
          if (!m) continue;
          if (m[1] === 'exported') {
            for (const n of names(m[2])) {
              if (!declared.has(n)) context.report({ loc: comment.loc, message: `exports '${n}', which this file does not declare at its top level` });
            }
            continue;
          }
          const from = (m[2].split(' -- ')[1] || '').trim();
          if (!from) {
            context.report({ loc: comment.loc, message: 'a global line ends with " -- file", the page script the names come from' });
            continue;
          }
          const offered = exported(from);
          if (!offered) {
            context.report({ loc: comment.loc, message: `'${from}' is not a page script (frontend/${from})` });
            continue;
          }
          for (const n of names(m[2])) {
            if (!offered.has(n)) context.report({ loc: comment.loc, message: `takes '${n}' from ${from}, which does not export it` });
          }
        }
      },
    };
  },
};
