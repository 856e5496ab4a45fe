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
  const edgeAt = (x, y) => {
    const h = window.innerHeight, w = window.innerWidth;
    return (y < border ? 'n' : y >= h - border ? 's' : '') + (x < border ? 'w' : x >= w - border ? 'e' : '');
  };
  // A style sheet of the script's own, so the page's markup and style are left as they are
  // (a constructed sheet is also outside the page's content-security policy for styles).
  const sheet = new CSSStyleSheet();
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  let shown = '';
  const show = (edge) => {
    if (edge === shown) return;
    shown = edge;
    sheet.replaceSync(edge ? `*, *::before, *::after { cursor: ${cursors[edge]} !important; }` : '');
  };
  window.addEventListener('mousemove', (e) => show(edgeAt(e.clientX, e.clientY)), true);
  document.addEventListener('mouseleave', () => show(''));
  // The release and click that end a press on the border are not the page's either (a quick
  // press can end before the host's sizing has taken the pointer).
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
    if (!taken) return;
    taken = false;
    swallow(e);
  }, true);
}
