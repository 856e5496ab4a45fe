'use strict';
// The About dialog.

function styled(tag, css, text) {
  const el = document.createElement(tag);
  el.style.cssText = css;
  if (text !== undefined) el.textContent = text;
  return el;
}

function showAbout() {
  const overlay = styled('div', 'position:fixed;left:0;top:0;width:100%;height:100%;background:rgba(0,0,0,.5);display:flex;align-items:center;justify-content:center;z-index:999');
  const box = styled('div', 'background:linear-gradient(158deg,rgba(46,48,68,.97),rgba(24,26,42,.97));border:1px solid rgba(140,165,200,.28);border-radius:14px;padding:22px 26px;max-width:320px;color:#e0e0e0;font-size:13px;box-shadow:0 10px 40px rgba(0,0,0,.45);position:relative');
  const close = styled('button', 'position:absolute;top:8px;right:14px;background:none;border:none;color:#8b94ad;font-size:18px;line-height:1;cursor:pointer', '×');
  close.addEventListener('click', () => overlay.remove());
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
    link.addEventListener('click', () => openUrl(url));
    people.appendChild(link);
  });
  box.appendChild(people);
  box.appendChild(backupSection());
  const [selfCheck, selfCheckMsg] = selfCheckSection();
  box.insertBefore(selfCheck, img);
  box.appendChild(selfCheckMsg);
  box.addEventListener('click', (e) => e.stopPropagation());
  overlay.addEventListener('click', () => overlay.remove());
  overlay.appendChild(box);
  document.body.appendChild(overlay);
}
