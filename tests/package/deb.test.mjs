// The Debian package as a player gets it: unpacked into a scratch root, its desktop files
// checked by the freedesktop and AppStream validators, the program started from there by an
// ordinary user (who cannot write to its bin folder) under X, and lintian's verdict.
// Needs the package built first (scripts/test.sh runs cpack before this file).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, chownSync, existsSync, mkdtempSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { spawn } from 'node:child_process';
import { until, tryX, x } from '../e2e/xhost.mjs';

const SOURCE = resolve(import.meta.dirname, '../..');
const BUILD = resolve(process.env.TARROWIN_BUILD || 'build');
const VERSION = /project\(tarrowin VERSION ([0-9.]+)/.exec(readFileSync(join(SOURCE, 'CMakeLists.txt'), 'utf8'))[1];
const DEB = join(BUILD, 'deb', `tarrowin_${VERSION}_amd64.deb`);
const APP_ID = 'com.vrk.kessivar';
const NOBODY = 65534;

function run(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', ...opts });
  return { code: r.status, out: (r.stdout || '') + (r.stderr || '') };
}

// Unpacked once for every test: a root the unprivileged user may read but not write.
function unpack() {
  assert.ok(existsSync(DEB), `${DEB} is built (cpack in the build folder)`);
  const root = mkdtempSync(join(tmpdir(), 'tarrowin-deb-'));
  chmodSync(root, 0o755);
  const r = run('dpkg', ['-x', DEB, root]);
  assert.equal(r.code, 0, r.out);
  return root;
}
const root = unpack();
const desktopFile = join(root, 'usr/share/applications', APP_ID + '.desktop');
const desktop = Object.fromEntries(readFileSync(desktopFile, 'utf8').split('\n')
  .filter((l) => /^[A-Za-z[\]_]+=/.test(l)).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)]));

function pngSize(path) {
  const b = readFileSync(path);
  assert.equal(b.subarray(1, 4).toString(), 'PNG', path);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

test('the installed desktop entry, metainfo and icons', () => {
  let r = run('desktop-file-validate', [desktopFile]);
  assert.equal(r.code, 0, r.out);
  assert.doesNotMatch(r.out, /error:/, r.out);
  const metainfo = join(root, 'usr/share/metainfo', APP_ID + '.metainfo.xml');
  r = run('appstreamcli', ['validate', '--no-net', metainfo]);
  assert.equal(r.code, 0, r.out);
  const xml = readFileSync(metainfo, 'utf8');
  assert.match(xml, new RegExp(`<release version="${VERSION.replaceAll('.', '\\.')}"`), 'release is the build version');
  assert.match(xml, new RegExp(`<launchable type="desktop-id">${APP_ID}\\.desktop</launchable>`));

  assert.equal(desktop.Exec, 'tarrowin');
  assert.ok(statSync(join(root, 'usr/bin', desktop.Exec)).mode & 0o111, 'Exec names the installed program');
  assert.equal(desktop.Categories, 'Game;Utility;');
  assert.ok(desktop['Comment[zh_CN]'] && desktop.Comment);

  const hicolor = join(root, 'usr/share/icons/hicolor');
  assert.ok(existsSync(join(hicolor, 'scalable/apps', desktop.Icon + '.svg')), 'scalable icon under the entry\'s icon name');
  const sizes = readdirSync(hicolor).filter((d) => /^\d+x\d+$/.test(d));
  for (const s of [16, 24, 32, 48, 64, 128, 256]) assert.ok(sizes.includes(`${s}x${s}`), `${s}x${s} rendered`);
  for (const d of sizes) {
    const n = Number(d.split('x')[0]);
    assert.deepEqual(pngSize(join(hicolor, d, 'apps', desktop.Icon + '.png')), [n, n], `${d} icon has its folder's size`);
  }
  assert.ok(existsSync(join(root, 'usr/share/doc/tarrowin/copyright')));
});

test('started by an ordinary user from the package: page loads, log in the state folder, window class as the entry says', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tarrowin-user-'));
  chownSync(home, NOBODY, NOBODY);
  const exe = join(root, 'usr/bin/tarrowin');
  const child = spawn('setpriv', [`--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups', exe], {
    env: { PATH: process.env.PATH, DISPLAY: process.env.DISPLAY, HOME: home, LANG: 'C.UTF-8' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));
  const log = join(home, '.local/state/Tarrowin/启动日志.txt');
  try {
    // The check below is only meaningful if the user really is refused the bin folder.
    assert.notEqual(run('setpriv', [`--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups', 'test', '-w', join(root, 'usr/bin')]).code, 0,
      'bin folder is not writable for the user');
    await until('页面加载完成 in the state folder\'s log', () => existsSync(log) && readFileSync(log, 'utf8').includes('页面加载完成'), 30000);
    assert.equal(statSync(log).uid, NOBODY, 'the log was written by the user');
    assert.ok(!existsSync(join(root, 'usr/bin/启动日志.txt')), 'nothing written beside the program');
    const lines = readFileSync(log, 'utf8').split('\n').map((l) => l.slice(21));
    assert.ok(lines.includes('exe = ' + exe), lines.join('\n'));
    assert.ok(lines.includes('日志 = ' + log), lines.join('\n'));

    const win = await until('main window', () => tryX('xdotool', 'search', '--onlyvisible', '--pid', String(child.pid), '--name', '^Quillomar$').split('\n')[0]);
    const wmClass = /WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"/.exec(x('xprop', '-id', win, 'WM_CLASS'));
    assert.equal(wmClass[2], desktop.StartupWMClass, 'StartupWMClass matches the window\'s class');
    tryX('wmctrl', '-c', 'Quillomar');
    assert.deepEqual(await exited, { code: 0, signal: null }, stderr);
    assert.match(readFileSync(log, 'utf8'), /程序正常退出\n$/);
  } finally {
    try { child.kill('SIGKILL'); } catch {}
  }
});

// Warnings left on purpose are listed in docs/packaging.md; anything else lintian raises, and
// every error, fails.
test('lintian: no errors, only the warnings docs/packaging.md lists', () => {
  const r = run('lintian', ['--fail-on', 'error', DEB]);
  assert.equal(r.code, 0, r.out);
  const listed = readFileSync(join(SOURCE, 'docs/packaging.md'), 'utf8');
  for (const m of r.out.matchAll(/^[EW]: tarrowin: (\S+)/gm)) {
    assert.ok(listed.includes('`' + m[1] + '`'), `lintian ${m[0]} is listed in docs/packaging.md`);
  }
});
