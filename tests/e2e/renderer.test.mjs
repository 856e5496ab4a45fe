// The page's web process lost under a running Linux host (as the out-of-memory killer or a
// renderer crash would end it): the host logs it and reloads the page; the third loss within
// a minute ends the program through the start-up failure box.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, until, click, listAnswers, x, tryX, webProcess } from './xhost.mjs';
import { closeBrowser } from '../page/harness.mjs';
import { layout } from './layout.mjs';

after(closeBrowser);

const count = (lines, line) => lines.filter((l) => l === line).length;

test('a killed web process is logged and the page comes back working', async () => {
  const at = await layout();
  const run = start('tarrowin');
  try {
    const win = await run.window();
    await until('page loaded', () => run.logText().includes('页面加载完成'));
    const first = await until('web process', () => webProcess(run.child.pid));
    x('kill', '-KILL', first);
    await until('loss logged and page loaded again', () => {
      const lines = run.logLines();
      const lost = lines.indexOf('页面渲染进程丢失（崩溃）');
      return lost >= 0 && lines.slice(lost).includes('页面加载完成');
    }, 10000);
    assert.notEqual(webProcess(run.child.pid), first, 'a new web process serves the page');
    assert.equal(await listAnswers(win, at.x1), '76');
    click(win, ...at.close);
    assert.deepEqual(await run.exited, { code: 0, signal: null });
    const lines = run.logLines();
    assert.equal(count(lines, '页面渲染进程丢失（崩溃）'), 1);
    assert.equal(lines.at(-1), '程序正常退出');
  } finally {
    run.kill();
  }
});

test('three losses within a minute end the program through the failure box', async () => {
  const run = start('tarrowin');
  try {
    await run.window();
    for (let i = 1; i <= 3; i++) {
      await until(`page loaded ${i}`, () => count(run.logLines(), '页面加载完成') >= i, 10000);
      x('kill', '-KILL', await until('web process', () => webProcess(run.child.pid)));
      await until(`loss ${i} logged`, () => count(run.logLines(), '页面渲染进程丢失（崩溃）') >= i, 10000);
    }
    const caption = 'Tarrowin - 启动失败';
    const box = await until('failure box', () => tryX('xdotool', 'search', '--onlyvisible', '--name', '^' + caption + '$').split('\n')[0]);
    tryX('xdotool', 'windowactivate', '--sync', box);
    x('xdotool', 'key', 'Return');
    assert.deepEqual(await run.exited, { code: 1, signal: null });
    const lines = run.logLines();
    assert.deepEqual(lines.slice(-3), ['页面渲染进程丢失（崩溃）', '-------- 启动失败 --------', '页面渲染进程反复失效（一分钟内 3 次），不再重新加载']);
    assert.ok(!lines.includes('程序正常退出'));
  } finally {
    run.kill();
  }
});
