'use strict';
// Runs last, once every part is defined.
/* global onProgressChange, progress -- app/progress.js */
/* global keepCardPainted, onListClick -- app/list.js */
/* global installRouteMap -- app/route_map.js */
/* global installSearch -- app/search.js */
/* global init -- app/shell.js */
/* global refreshTabHints -- app/controls.js */
/* global installStorageSync -- app/sync.js */
/* global installListIcons -- app/icons.js */

installListIcons();
progress.onChange(onProgressChange);
document.getElementById('chestList').addEventListener('click', onListClick);
document.getElementById('chestList').addEventListener('focusout', keepCardPainted);
installRouteMap();
installSearch();
installStorageSync();
window.addEventListener('resize', refreshTabHints);
init();
