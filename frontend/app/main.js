'use strict';
// Runs last, once every part is defined.

installListIcons();
document.getElementById('chestList').addEventListener('click', onListClick);
installRouteMap();
window.addEventListener('resize', refreshTabHints);
init();
