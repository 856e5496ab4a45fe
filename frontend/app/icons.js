'use strict';
// Icons: the line icons inline, and as style rules for the list.
/* global ICONS, STAT_CHIPS -- tables.js */
/* exported ic, installListIcons */

const IC_CACHE = {};
function ic(name, size) {
  const s = size || 13;
  const key = name + '/' + s;
  if (IC_CACHE[key]) return IC_CACHE[key];
  return IC_CACHE[key] = `<svg viewBox="0 0 24 24" width="${s}" height="${s}" aria-hidden="true"><g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${ICONS[name]}</g></svg>`;
}

// The list's icons (stat chips, copy buttons, "已完成" badges, the search button) are drawn from style rules made
// here from the icon set, not from an inline SVG each: markup with SVG in it keeps the browser
// off its fast parser, and parsing some 600 SVG elements per redraw would cost as much as the
// rest of the cards together. A flashing button shows its inline check mark alone.
function installListIcons() {
  const sheet = document.styleSheets[0];
  const icon = (sel, name, size) => {
    if (!sheet) return;
    const svg = ic(name, size).replace('<svg ', '<svg xmlns="http://www.w3.org/2000/svg" ');
    const mask = `url("data:image/svg+xml,${encodeURIComponent(svg)}") center/${size}px ${size}px no-repeat`;
    try {
      sheet.insertRule(`${sel}::before{content:"";flex:none;width:${size}px;height:${size}px;background:currentColor;` +
        `-webkit-mask:${mask};mask:${mask}}`, sheet.cssRules.length);
    } catch (e) {
      console.warn('list icon left out:', sel, e);
    }
  };
  for (const [, name] of STAT_CHIPS) icon(`.chip[data-icon="${name}"]`, name, 13);
  icon('.pill-copy:not(.copied)', 'copy', 14);
  icon('.done-badge', 'check', 11);
  icon('.search-btn', 'search', 13);
}
