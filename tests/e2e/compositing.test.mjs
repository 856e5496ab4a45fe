// Without a GPU (here: Mesa's llvmpipe under Xvfb) the host turns the web view's compositing
// off and says so in the log; TARROWIN_COMPOSITING=on|off overrides the choice. Every other
// end-to-end test then runs on the non-composited window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { start, until } from './xhost.mjs';

async function logLine(env) {
  const run = start('tarrowin', { env });
  try {
    await until('page loaded', () => run.logLines().includes('页面加载完成'));
    await run.window();
    return run.logLines().find((l) => l.startsWith('图形渲染器 = '));
  } finally {
    run.kill();
    await run.exited;
  }
}

test('a software renderer turns compositing off; the override is logged', async () => {
  const auto = await logLine({});
  assert.ok(auto, 'no renderer line');
  if (/llvmpipe|softpipe|swrast/i.test(auto)) assert.match(auto, /（软件渲染，关闭网页合成）$/);
  else assert.match(auto, /（使用网页合成）$/);
  assert.match(await logLine({ TARROWIN_COMPOSITING: 'on' }), /（按 TARROWIN_COMPOSITING=on 使用网页合成）$/);
});
