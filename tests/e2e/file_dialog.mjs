// The host's GTK file dialogs driven as a player would: found by title, typed into, accepted.
import assert from 'node:assert/strict';
import { until, x, tryX, wmState, clipboard, setClipboard } from './xhost.mjs';

export const shown = (title) => tryX('xdotool', 'search', '--onlyvisible', '--name', `^${title}$`);

// One of our file dialogs, found by its title: owned by the overlay, modal (and above it, with
// `above`), and focused, so that keys go to it.
export async function fileDialog(overlay, title, { above = false } = {}) {
  const box = await until(title, () => shown(title).split('\n')[0], 10000);
  assert.match(x('xprop', '-id', box, 'WM_TRANSIENT_FOR'), new RegExp(`window id # 0x${Number(overlay).toString(16)}$`));
  await until(`${title} modal${above ? ' and above' : ''}`, () => {
    const s = wmState(box);
    return /_NET_WM_STATE_MODAL/.test(s) && (!above || /_NET_WM_STATE_ABOVE/.test(s));
  }, 5000);
  await until(`${title} focused`, () => tryX('xdotool', 'getwindowfocus') === box, 5000);
  return box;
}

// What the dialog's focused field holds, copied with Ctrl+A, Ctrl+C as a player would.
export async function fieldText() {
  setClipboard('');
  x('xdotool', 'key', 'ctrl+a', 'ctrl+c');
  return until('the field copied', () => clipboard(), 2000).catch(() => '');
}

// Types `text` over the dialog's focused field until the field holds it: GTK fills the folder
// view after mapping, and keys typed meanwhile can be lost.
export async function typeInto(text) {
  await until(`"${text}" in the field`, async () => {
    x('xdotool', 'key', 'ctrl+a');
    x('xdotool', 'type', '--delay', '20', text);
    return (await fieldText()) === text;
  }, 20000);
}

// Return accepts the name typed, unless GTK's completion popup for that name has just come up
// (it fills in once the folder has been read, late on a loaded machine): then the key only
// closes the popup, as it would for a player, who presses it again.
export async function accept(title) {
  for (let tries = 0; tries < 3; tries++) {
    if (!shown(title)) return;
    x('xdotool', 'key', 'Return');
    try {
      await until(`${title} closed`, () => !shown(title), 4000);
      return;
    } catch { /* still open: the key went to the popup */ }
  }
  await until(`${title} closed`, () => !shown(title), 10000);
}
