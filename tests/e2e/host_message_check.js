// Appended to the shipped page for the host-message check build (tests/e2e/hotkeys.test.mjs):
// inside the Linux host's web view, waits until the page shows the host's notice and reports
// what it shows, read from the page as a player would see it.

async function runHostMessageCheck() {
  const box = document.getElementById('hostNotice');
  while (box.hidden) await new Promise((r) => setTimeout(r, 50));
  return { text: box.textContent, displayed: getComputedStyle(box).display !== 'none' };
}
