'use strict';
// Runs last, once every part is defined.

installListIcons();
progress.onChange(onProgressChange);
document.getElementById('chestList').addEventListener('click', onListClick);
window.addEventListener('resize', refreshTabHints);
init();
