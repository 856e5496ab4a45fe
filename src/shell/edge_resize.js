// Resizing the frameless window by its edges where the web view takes every press itself.
// Within `border` CSS pixels of the window's edge the pointer shows the resize cursor, and a
// primary-button press there goes to the host, {"kind":"resize","edge":"n"|"s"|"e"|"w"|"ne"|…},
// and not to the page. The host then resizes the window with the pointer.
// Run once per document, before the page's own scripts; `post` sends a string to the host.
/* exported edgeResize */
function edgeResize(post, border) {
  const cursors = {
    n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize',
    ne: 'nesw-resize', sw: 'nesw-resize', nw: 'nwse-resize', se: 'nwse-resize',
  };
  // The same border as the host's own (core/window_edges.h): north or south, then east or west.
  // A window that fills the screen's work area is maximised and has no border to drag.
  const edgeAt = (x, y) => {
    const h = window.innerHeight, w = window.innerWidth;
    if (w >= screen.availWidth && h >= screen.availHeight) return '';
    return (y < border ? 'n' : y >= h - border ? 's' : '') + (x < border ? 'w' : x >= w - border ? 'e' : '');
  };
  // Style sheets of the script's own, so the page's markup and style are left as they are (a
  // constructed sheet is also outside the page's content-security policy for styles).
  const cursorSheet = new CSSStyleSheet(), stripSheet = new CSSStyleSheet();
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, stripSheet, cursorSheet];
  // A press on a drag region (the page's title bar, along the top) moves the window before any
  // script sees it, so a strip that is no drag region lies along the top edge: the root's last
  // box, drawn over everything and taken out of the drag regions before it. Its height is the
  // border in the root's units, which the page's zoom changes.
  let zoomSeen = null, inlineZoomSeen = null;
  const fitStrip = () => {
    inlineZoomSeen = document.documentElement.style.zoom;
    const zoom = parseFloat(getComputedStyle(document.documentElement).zoom) || 1;
    if (zoom === zoomSeen) return;
    zoomSeen = zoom;
    stripSheet.replaceSync(`html::after { content: ''; position: fixed; left: 0; right: 0; top: 0;
      height: ${border / zoom}px; -webkit-app-region: no-drag; z-index: 2147483647; }`);
  };
  let shown = '';
  const show = (edge) => {
    if (edge === shown) return;
    shown = edge;
    cursorSheet.replaceSync(edge ? `*, *::before, *::after { cursor: ${cursors[edge]} !important; }` : '');
  };
  document.addEventListener('DOMContentLoaded', fitStrip);
  window.addEventListener('mousemove', (e) => {
    if (document.documentElement.style.zoom !== inlineZoomSeen) fitStrip();
    show(edgeAt(e.clientX, e.clientY));
  }, true);
  document.addEventListener('mouseleave', () => show(''));
  // The release and click that end a press on the border are not the page's either (a quick
  // press can end before the host's sizing has taken the pointer). A click from the keyboard
  // is always the page's.
  let taken = false;
  const swallow = (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
  };
  window.addEventListener('mousedown', (e) => {
    taken = false;
    if (e.button !== 0) return;
    const edge = edgeAt(e.clientX, e.clientY);
    if (!edge) return;
    taken = true;
    swallow(e);
    post(JSON.stringify({ kind: 'resize', edge }));
  }, true);
  window.addEventListener('mouseup', (e) => { if (taken && e.button === 0) swallow(e); }, true);
  window.addEventListener('click', (e) => {
    const ours = taken && e.detail > 0;
    taken = false;
    if (ours) swallow(e);
  }, true);
}
