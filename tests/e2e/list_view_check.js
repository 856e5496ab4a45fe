// Appended to the shipped page for the list-view check build (tests/e2e/page.test.mjs): inside
// the Linux host's web view, ticks and unticks a card deep down the 153-entry route at page
// zoom 1 and 2 and reports where the list's view stood before and after each redraw.

// Where the cards stand in the list's view once it has settled (cards coming near the view lay
// themselves out a frame later): [scrollTop, top of each card relative to the list]. Also used
// by the page tests in Chromium (tests/page/checklist.test.mjs).
async function settledListView() {
  const list = document.getElementById('chestList');
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  for (let last = null; ;) {
    await frame();
    await frame();
    const top = list.getBoundingClientRect().top;
    const now = JSON.stringify([list.scrollTop, [...list.querySelectorAll('.chest-item')].map((c) => c.getBoundingClientRect().top - top)]);
    if (now === last) return JSON.parse(now);
    last = now;
  }
}

async function runListViewCheck() {
  const list = document.getElementById('chestList');
  while (!list.querySelector('.chest-item')) await new Promise((r) => setTimeout(r, 20));
  const report = [];
  for (const zoom of [1, 2]) {
    document.documentElement.style.zoom = String(zoom);
    currentMap = '昆仑虚';
    currentRoute = '路线四';
    renderRouteTabs();
    renderList();
    list.scrollTop = 3000;
    const [top, before] = await settledListView();
    const n = before.findIndex((y) => y > 40); // the first card wholly in view
    const key = '昆仑虚_路线四_' + n;
    const steps = [];
    for (const checked of [true, false]) {
      toggleCollect(key, checked);
      const [topAfter, after] = await settledListView();
      // everything down to the redrawn card stays where it was
      steps.push({ checked, scrollTop: topAfter, moved: after.slice(0, n + 1).filter((y, i) => y !== before[i]).length });
    }
    report.push({ zoom, card: n + 1, scrollTop: top, steps });
    list.scrollTop = 0;
  }
  document.documentElement.style.zoom = '1';
  return report;
}
