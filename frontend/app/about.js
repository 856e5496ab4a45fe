'use strict';
// The title bar's dialogs: About, and 数据 (the player's data: backups and catalogue data).
/* global ABOUT_CREDITS -- tables.js */
/* global catalogueSection -- app/corrections.js */
/* global APP_VERSION, aboutOverlay:writable, dialogOpener:writable, storageKeyFixed -- app/state.js */
/* global DEFAULT_PROFILE_NAME, profiles -- app/profiles.js */
/* global openUrl -- app/shell.js */
/* global backupSection -- app/backup.js */
/* global selfCheckSection -- app/selfcheck.js */
/* exported showAbout, showData */

function styled(tag, css, text) {
  const el = document.createElement(tag);
  el.style.cssText = css;
  if (text !== undefined) el.textContent = text;
  return el;
}

// A control that is not a button element works like one from the keyboard: it takes focus, and
// Enter or Space presses it.
function actLikeButton(el, onPress) {
  el.tabIndex = 0;
  el.setAttribute('role', 'button');
  el.addEventListener('click', onPress);
  el.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    onPress();
  });
}

// The title bar's two dialogs, About and 数据, are modal: while one is open everything behind it
// is inert (no clicks reach it, Tab never leaves the dialog), Esc closes it, and the focus comes
// back to the button that opened it. `fill(box)` adds the dialog's content after its × button.
function openDialog(label, opener, fill) {
  if (aboutOverlay) { // already open: a second press opens no second dialog
    aboutOverlay.querySelector('button').focus();
    return;
  }
  const overlay = styled('div', 'position:fixed;left:0;top:0;width:100%;height:100%;background:rgba(0,0,0,.5);display:flex;align-items:center;justify-content:center;z-index:999');
  overlay.className = 'about-overlay';
  const box = styled('div', 'background:linear-gradient(158deg,rgba(46,48,68,.97),rgba(24,26,42,.97));border:1px solid rgba(140,165,200,.28);border-radius:14px;padding:22px 26px;max-width:320px;color:#e0e0e0;font-size:13px;box-shadow:0 10px 40px rgba(0,0,0,.45);position:relative;' +
    // A card taller than the window (a small window, a large scale) scrolls inside a margin of
    // shade above and below, which still closes the dialog.
    'max-height:max(120px,calc(100% - 80px));overflow-y:auto');
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-label', label);
  box.tabIndex = -1; // a click on its text keeps the focus inside
  const close = styled('button', 'position:absolute;top:8px;right:14px;background:none;border:none;color:#8b94ad;font-size:18px;line-height:1;cursor:pointer', '×');
  close.setAttribute('aria-label', '关闭');
  close.addEventListener('click', closeAbout);
  box.appendChild(close);
  fill(box);
  box.addEventListener('click', (e) => e.stopPropagation());
  overlay.addEventListener('click', closeAbout);
  overlay.appendChild(box);
  for (const el of document.body.children) el.inert = true;
  document.body.appendChild(overlay);
  document.addEventListener('keydown', aboutKey);
  aboutOverlay = overlay;
  dialogOpener = opener;
  close.focus();
}

// About: the product, its version and the credits, with the self-check in its top left corner.
function showAbout() {
  openDialog('关于', '.btn-about', (box) => {
    const img = styled('img', 'display:block;width:36px;height:36px;margin:0 auto 12px');
    img.src = 'chest.svg';
    img.alt = '';
    const [selfCheck, selfCheckMsg] = selfCheckSection();
    box.append(selfCheck, img,
      styled('div', 'text-align:center;font-size:16px;font-weight:700;color:#f0c15b;letter-spacing:1px;margin-bottom:12px', 'Tarrowin'),
      styled('div', 'text-align:center;color:#8b94ad;font-size:12px;margin-bottom:10px', 'v' + APP_VERSION),
      styled('div', 'text-align:center;color:#d6ddef;font-size:13px;font-weight:700;margin-bottom:12px', ABOUT_CREDITS.author),
      styled('div', 'color:#aab4cc;font-size:12px;margin-bottom:6px', '数据支持（点击链接可跳转作者主页）：'));
    const people = styled('div', 'line-height:1.8');
    ABOUT_CREDITS.contributors.forEach(([name, url], i) => {
      people.appendChild(styled('div', 'color:#dfe5f2;font-weight:600' + (i ? ';margin-top:6px' : ''), '感谢大神-' + name));
      const link = styled('div', '', url.replace(/^https?:\/\//, '') + ' ↗');
      link.className = 'about-link';
      actLikeButton(link, () => openUrl(url));
      people.appendChild(link);
    });
    box.append(people, selfCheckMsg);
  });
}

// 数据: what the player keeps and carries to another computer: the profile shown, the progress
// backup (of every profile) and the catalogue data.
async function showData() {
  await storageKeyFixed; // the backup names the current profile
  openDialog('数据', '.btn-data', (box) => {
    const current = profiles.current();
    box.append(styled('div', 'text-align:center;font-size:15px;font-weight:700;color:#f0c15b;letter-spacing:1px;margin-bottom:6px', '数据'),
      styled('div', 'text-align:center;color:#aab4cc;font-size:12px', '当前存档：' + (current ? current.name : DEFAULT_PROFILE_NAME)),
      backupSection(), catalogueSection());
  });
}

function aboutKey(e) {
  if (e.key !== 'Escape') return;
  e.preventDefault();
  closeAbout();
}

function closeAbout() {
  if (!aboutOverlay) return;
  document.removeEventListener('keydown', aboutKey);
  aboutOverlay.remove();
  aboutOverlay = null;
  for (const el of document.body.children) el.inert = false;
  const opener = document.querySelector(dialogOpener);
  if (opener) opener.focus();
}
