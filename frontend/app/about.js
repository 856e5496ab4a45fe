'use strict';
// The About dialog.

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

// The dialog is modal: while it is open everything behind it is inert (no clicks reach it, Tab
// never leaves the dialog), Esc closes it, and the focus comes back to the About button.
function showAbout() {
  if (aboutOverlay) { // already open: a second press opens no second dialog
    aboutOverlay.querySelector('button').focus();
    return;
  }
  const overlay = styled('div', 'position:fixed;left:0;top:0;width:100%;height:100%;background:rgba(0,0,0,.5);display:flex;align-items:center;justify-content:center;z-index:999');
  overlay.className = 'about-overlay';
  const box = styled('div', 'background:linear-gradient(158deg,rgba(46,48,68,.97),rgba(24,26,42,.97));border:1px solid rgba(140,165,200,.28);border-radius:14px;padding:22px 26px;max-width:320px;color:#e0e0e0;font-size:13px;box-shadow:0 10px 40px rgba(0,0,0,.45);position:relative;' +
    // With the backup and data sections the card is taller than the window: it scrolls inside a
    // margin of shade above and below, which still closes the dialog.
    'max-height:max(120px,calc(100% - 80px));overflow-y:auto');
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-label', '关于');
  box.tabIndex = -1; // a click on its text keeps the focus inside
  const close = styled('button', 'position:absolute;top:8px;right:14px;background:none;border:none;color:#8b94ad;font-size:18px;line-height:1;cursor:pointer', '×');
  close.setAttribute('aria-label', '关闭');
  close.addEventListener('click', closeAbout);
  const img = styled('img', 'display:block;width:36px;height:36px;margin:0 auto 12px');
  img.src = 'chest.svg';
  img.alt = '';
  box.append(close, img,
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
  box.appendChild(people);
  box.appendChild(backupSection());
  box.appendChild(catalogueSection());
  const [selfCheck, selfCheckMsg] = selfCheckSection();
  box.insertBefore(selfCheck, img);
  box.appendChild(selfCheckMsg);
  box.addEventListener('click', (e) => e.stopPropagation());
  overlay.addEventListener('click', closeAbout);
  overlay.appendChild(box);
  for (const el of document.body.children) el.inert = true;
  document.body.appendChild(overlay);
  document.addEventListener('keydown', aboutKey);
  aboutOverlay = overlay;
  close.focus();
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
  const about = document.querySelector('.btn-about');
  if (about) about.focus();
}
