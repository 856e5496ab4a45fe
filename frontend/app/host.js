'use strict';
// Messages from the host: a notice shown once, and the click-through state, which the title
// bar shows while the window lets the mouse through to the game.
/* global noticeTimer:writable -- app/state.js */
/* global hasBridge -- app/shell.js */
/* exported closeNotice, listenToHost, showNotice */

// Long enough to read two lines; a click on the notice closes it sooner.
const NOTICE_MS = 12000;

function listenToHost() {
  if (!hasBridge() || typeof window.__BRIDGE__.onHostMessage !== 'function') return;
  window.__BRIDGE__.onHostMessage(onHostMessage);
}

function onHostMessage(name, value) {
  if (name === 'notice') showNotice(String(value));
  else if (name === 'click_through') showClickThrough(value === true);
}

function showClickThrough(on) {
  document.body.classList.toggle('click-through', on);
  const mark = document.getElementById('clickThroughMark');
  if (mark) mark.hidden = !on;
}

function showNotice(text) {
  const box = document.getElementById('hostNotice');
  if (!box) return;
  box.textContent = text;
  box.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(closeNotice, NOTICE_MS);
}

function closeNotice() {
  clearTimeout(noticeTimer);
  const box = document.getElementById('hostNotice');
  if (box) box.hidden = true;
}
