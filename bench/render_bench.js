// Benchmark of the list and the route tabs, run inside the page (Chromium or the Linux host).
// Returns medians in milliseconds of: a full redraw of the 153-entry route, and a route-tab
// click (tabs + list rebuilt, then style and layout forced, as the next frame would need).
async function runRenderBench() {
  const median = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
  const batch = (n, fn) => { const t = performance.now(); for (let i = 0; i < n; i++) fn(); return (performance.now() - t) / n; };
  while (!document.querySelector('.chest-item')) await new Promise((r) => setTimeout(r, 20));
  currentMap = '昆仑虚';
  currentRoute = '路线四';
  renderRouteTabs();
  const redraw = [], redrawLaidOut = [], click = [];
  for (let i = 0; i < 30; i++) redraw.push(batch(10, () => renderList()));
  for (let i = 0; i < 30; i++) redrawLaidOut.push(batch(5, () => { renderList(); void document.body.offsetHeight; }));
  for (let i = 0; i < 60; i++) {
    const label = '昆仑虚' + (i % 2 ? '路线四' : '路线三');
    const tab = [...document.querySelectorAll('#routeTabs .route-tab')].find((t) => t.textContent === label);
    const t = performance.now();
    tab.click();
    void document.body.offsetHeight;
    click.push(performance.now() - t);
  }
  return {
    entries: MAPS['昆仑虚']['路线四'].length,
    redrawMs: median(redraw),
    redrawWithLayoutMs: median(redrawLaidOut),
    tabClickMs: median(click),
    tabClickWorstMs: Math.max(...click),
  };
}
