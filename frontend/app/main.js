'use strict';
// Runs last, once every part is defined.

installListIcons();
progress.onChange(onProgressChange);
document.getElementById('chestList').addEventListener('click', onListClick);
document.getElementById('chestList').addEventListener('focusout', keepCardPainted);
installRouteMap();
installSearch();
installStorageSync();
window.addEventListener('resize', refreshTabHints);
init();
