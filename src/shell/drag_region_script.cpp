#include "shell/drag_region_script.h"

namespace tarrowin {
namespace {

// Unknown properties are dropped by the CSS parser, so the rules are read from the raw text
// of the page's style elements. Runs on every primary-button press, before the page sees it.
constexpr std::string_view kScript = R"JS((function (post) {
  'use strict';
  let cache = null;
  function selectors() {
    const styles = document.querySelectorAll('style');
    const key = Array.prototype.map.call(styles, (s) => s.textContent.length).join(',');
    if (cache && cache.key === key) return cache;
    const drag = [], noDrag = [];
    styles.forEach((s) => {
      const css = s.textContent.replace(/\/\*[\s\S]*?\*\//g, '');
      const rule = /([^{}]+)\{([^{}]*)\}/g;
      let m;
      while ((m = rule.exec(css))) {
        const v = /-webkit-app-region\s*:\s*(no-drag|drag)\b/.exec(m[2]);
        if (v) (v[1] === 'drag' ? drag : noDrag).push(m[1].trim());
      }
    });
    cache = { key, drag: drag.join(','), noDrag: noDrag.join(',') };
    return cache;
  }
  function matches(el, sel) {
    try { return !!sel && !!el.closest(sel); } catch (e) { return false; }
  }
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || e.detail > 1 || !(e.target instanceof Element)) return;
    const s = selectors();
    if (matches(e.target, s.noDrag) || !matches(e.target, s.drag)) return;
    post(JSON.stringify({ kind: 'drag' }));
  }, true);
}))JS";
}  // namespace

std::string drag_region_script(std::string_view post_expr) {
    return std::string(kScript) + "(" + std::string(post_expr) + ");\n";
}

}  // namespace tarrowin
