'use strict';
// Runs last, once every part is defined.

installListIcons();
progress.onChange(onProgressChange);
document.getElementById('chestList').addEventListener('click', onListClick);
installRouteMap();
window.addEventListener('resize', refreshTabHints);
init();
