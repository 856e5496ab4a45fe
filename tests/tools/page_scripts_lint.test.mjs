// The lint of the page's scripts catches a mistake between files: each case is a page script's
// real text with one mistake made in it, linted with the project's own eslint configuration.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { ESLint } from 'eslint';

const eslint = new ESLint();
const LIST = 'frontend/app/list.js';
const listText = fs.readFileSync(LIST, 'utf8');

async function problems(text, filePath = LIST) {
  const [result] = await eslint.lintText(text, { filePath });
  return result.messages.map((m) => `${m.line}: ${m.ruleId}: ${m.message}`);
}

// Replaces `from` (which must occur) with `to` in list.js's text.
function changed(from, to) {
  assert.ok(listText.includes(from), `list.js no longer holds ${JSON.stringify(from)}`);
  return listText.replace(from, to);
}

test('the page scripts as they are pass', async () => {
  assert.deepEqual(await problems(listText), []);
});

test('a mistake between page scripts is reported on its line', async () => {
  const cases = [
    // [what, text, rule, message part]
    ['a name of another file used without taking it', changed('/* global progress, toggleCollect -- app/progress.js */', '/* global toggleCollect -- app/progress.js */'),
      'no-undef', "'progress' is not defined"],
    ['a name taken that the file does not export', changed('/* global progress, toggleCollect -- app/progress.js */', '/* global progres, progress, toggleCollect -- app/progress.js */'),
      'page/scripts', "takes 'progres' from app/progress.js, which does not export it"],
    ['a name taken from the wrong file', changed('/* global showTabCounts -- app/tabs.js */', '/* global showTabCounts -- app/route_map.js */'),
      'page/scripts', "takes 'showTabCounts' from app/route_map.js"],
    ['a global line without its file', changed('/* global showTabCounts -- app/tabs.js */', '/* global showTabCounts */'),
      'page/scripts', '" -- file"'],
    ['a file that is not a page script', changed('/* global showTabCounts -- app/tabs.js */', '/* global showTabCounts -- app/tab.js */'),
      'page/scripts', "'app/tab.js' is not a page script"],
    ['an export the file does not declare', changed('/* exported esc,', '/* exported escape, esc,'),
      'page/scripts', "exports 'escape'"],
    ['a top-level function nobody uses', `${listText}\nfunction leftOver() {}\n`, 'no-unused-vars', "'leftOver' is defined but never used"],
    ['an assignment to a name taken read-only', `${listText}\nfunction moveOn() { currentRoute = ''; }\nmoveOn();\n`,
      'no-global-assign', "Read-only global 'currentRoute'"],
  ];
  for (const [what, text, rule, part] of cases) {
    const found = await problems(text);
    assert.ok(found.some((p) => p.includes(`: ${rule}: `) && p.includes(part)), `${what}: expected ${rule} "${part}", got ${JSON.stringify(found)}`);
  }
});
