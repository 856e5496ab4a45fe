'use strict';
// The 存档 control in the bottom bar and its menu: the profiles (the current one checked), then
// 新建存档, 重命名存档 and 删除存档. A name is typed into a field in the menu itself (Enter takes
// it, Esc goes back); a deletion asks first and can be undone for a few seconds. From the
// keyboard: the control is reached by Tab, the arrow keys move between the menu's buttons, Esc
// closes the menu and gives the focus back to the control.
/* global storageKeyFixed, storageKeyIsFixed -- app/state.js */
/* global DEFAULT_PROFILE_NAME, PROFILE_UNDO_MS, profiles -- app/profiles.js */
/* exported showProfileControl, toggleProfileMenu */

let profileMenu = null; // the open menu
let profileToast = null; // the undo offer after a deletion

function showProfileControl() {
  const button = document.getElementById('btnProfile');
  if (!button || !storageKeyIsFixed) return;
  const p = profiles.current();
  button.textContent = '存档：' + (p ? p.name : DEFAULT_PROFILE_NAME);
  if (profileMenu && !profileMenu.querySelector('.profile-form')) fillProfileMenu();
}

async function toggleProfileMenu() {
  if (profileMenu) return closeProfileMenu();
  await storageKeyFixed;
  const button = document.getElementById('btnProfile');
  profileMenu = document.createElement('div');
  profileMenu.className = 'profile-menu';
  profileMenu.id = 'profileMenu';
  profileMenu.setAttribute('role', 'menu');
  profileMenu.setAttribute('aria-label', '存档');
  profileMenu.addEventListener('keydown', profileMenuKey);
  profileMenu.addEventListener('focusout', (e) => {
    // The focus left the menu and its control (Tab past the end, a click elsewhere): it closes.
    if (profileMenu && e.relatedTarget && !profileMenu.contains(e.relatedTarget) && e.relatedTarget !== button) closeProfileMenu(false);
  });
  document.body.appendChild(profileMenu);
  document.addEventListener('pointerdown', profileMenuOutside, true);
  button.setAttribute('aria-expanded', 'true');
  fillProfileMenu();
  const first = profileMenu.querySelector('[aria-checked="true"]') || profileMenu.querySelector('button');
  first.focus();
}

function closeProfileMenu(refocus = true) {
  if (!profileMenu) return;
  profileMenu.remove();
  profileMenu = null;
  document.removeEventListener('pointerdown', profileMenuOutside, true);
  const button = document.getElementById('btnProfile');
  button.setAttribute('aria-expanded', 'false');
  if (refocus) button.focus();
}

function profileMenuOutside(e) {
  if (profileMenu && !profileMenu.contains(e.target) && e.target !== document.getElementById('btnProfile')) closeProfileMenu(false);
}

function menuButton(text, role, onPress) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'profile-item';
  b.setAttribute('role', role);
  b.textContent = text;
  b.addEventListener('click', onPress);
  return b;
}

// The menu's list: the profiles, then what can be done with them.
function fillProfileMenu(message = '') {
  const current = profiles.current();
  profileMenu.replaceChildren();
  for (const p of profiles.list()) {
    const item = menuButton(p.name, 'menuitemradio', () => {
      const r = profiles.select(p.id);
      if (r.error) return fillProfileMenu(r.error);
      closeProfileMenu();
    });
    item.setAttribute('aria-checked', String(p.id === current.id));
    profileMenu.appendChild(item);
  }
  const line = document.createElement('div');
  line.setAttribute('role', 'separator');
  line.className = 'profile-sep';
  profileMenu.append(line,
    menuButton('新建存档', 'menuitem', () => askProfileName('新建存档', '', (name) => profiles.create(name))),
    menuButton('重命名存档', 'menuitem', () => askProfileName('重命名存档', current.name, (name) => profiles.rename(current.id, name))),
    menuButton('删除存档', 'menuitem', () => confirmProfileDeletion(current)));
  if (message) profileMenu.appendChild(profileMessage(message));
}

function profileMessage(text) {
  const msg = document.createElement('div');
  msg.className = 'profile-msg';
  msg.setAttribute('role', 'alert');
  msg.textContent = text;
  return msg;
}

// A name typed in the menu: Enter gives it to `take` (→ { ok } or { error }), whose refusal is
// shown under the field; Esc goes back to the list.
function askProfileName(title, value, take) {
  const form = document.createElement('form');
  form.className = 'profile-form';
  const label = document.createElement('label');
  label.textContent = title;
  const input = document.createElement('input');
  input.type = 'text';
  input.id = 'profileName';
  input.value = value;
  input.setAttribute('aria-label', title);
  input.setAttribute('autocomplete', 'off');
  label.appendChild(input);
  const msg = profileMessage('');
  form.append(label, msg);
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const r = take(input.value);
    if (r.error) {
      msg.textContent = r.error;
      input.setAttribute('aria-invalid', 'true');
      return;
    }
    closeProfileMenu();
  });
  profileMenu.replaceChildren(form);
  input.focus();
  input.select();
}

function confirmProfileDeletion(p) {
  if (profiles.list().length === 1) return fillProfileMenu('只剩这一个存档，不能删除');
  const ask = document.createElement('div');
  ask.className = 'profile-form';
  ask.setAttribute('role', 'group');
  const text = document.createElement('div');
  text.textContent = `删除存档“${p.name}”？它的完成标记会一起删除。`;
  const no = menuButton('取消', 'menuitem', () => {
    fillProfileMenu();
    profileMenu.querySelector('button').focus();
  });
  const yes = menuButton('删除', 'menuitem', () => {
    const r = profiles.remove(p.id);
    if (r.error) return fillProfileMenu(r.error);
    closeProfileMenu();
    offerProfileUndo(r.name);
  });
  yes.classList.add('danger');
  ask.append(text, yes, no);
  profileMenu.replaceChildren(ask);
  no.focus();
}

// "已删除存档“名字”" with 撤销, for as long as the deletion can be undone.
function offerProfileUndo(name) {
  if (profileToast) profileToast.remove();
  profileToast = document.createElement('div');
  profileToast.className = 'profile-toast';
  profileToast.setAttribute('role', 'status');
  const text = document.createElement('span');
  text.textContent = `已删除存档“${name}”`;
  const undo = document.createElement('button');
  undo.type = 'button';
  undo.id = 'btnUndoProfile';
  undo.textContent = '撤销';
  const toast = profileToast;
  const end = () => {
    toast.remove();
    if (profileToast === toast) profileToast = null;
  };
  undo.addEventListener('click', () => {
    const r = profiles.undoRemove();
    if (r.error) {
      text.textContent = r.error;
      undo.remove();
      setTimeout(end, PROFILE_UNDO_MS);
      return;
    }
    end();
    document.getElementById('btnProfile').focus();
  });
  toast.append(text, undo);
  document.body.appendChild(toast);
  setTimeout(end, PROFILE_UNDO_MS);
}

function profileMenuKey(e) {
  if (e.key === 'Escape') {
    e.preventDefault();
    e.stopPropagation();
    if (profileMenu.querySelector('.profile-form')) {
      fillProfileMenu();
      (profileMenu.querySelector('[aria-checked="true"]') || profileMenu.querySelector('button')).focus();
    } else closeProfileMenu();
    return;
  }
  if (e.target.tagName === 'INPUT') return;
  const items = [...profileMenu.querySelectorAll('button')];
  const at = items.indexOf(document.activeElement);
  let to = null;
  if (e.key === 'ArrowDown') to = (at + 1) % items.length;
  else if (e.key === 'ArrowUp') to = (at - 1 + items.length) % items.length;
  else if (e.key === 'Home') to = 0;
  else if (e.key === 'End') to = items.length - 1;
  if (to === null) return;
  e.preventDefault();
  items[to].focus();
}
