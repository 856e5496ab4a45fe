'use strict';
// Progress store: the record of finished points in local storage, and the copy tracker.

// Before start-up has fixed the key it names the normal copy's record (see state.js).
function requireStorageKey() {
  if (!storageKeyIsFixed) throw new Error('progress touched before the storage key was fixed');
}

function getCollected() {
  requireStorageKey();
  let data;
  try {
    const raw = localStorage.getItem(STORAGE_KEY);
    data = raw === null ? null : JSON.parse(raw);
  } catch (e) {
    return {};
  }
  if (data === null) data = {};
  if (typeof data !== 'object' || Array.isArray(data)) return {}; // stored text is no record
  console.log('读取收集状态: ' + Object.keys(data).length + ' 条');
  return data;
}

function saveCollected(data) {
  requireStorageKey();
  localStorage.setItem(STORAGE_KEY, JSON.stringify(data));
  console.log('保存收集状态: ' + Object.keys(data).length + ' 条');
}

function toggleCollect(key, checked) {
  const data = getCollected();
  if (checked) data[key] = true;
  else {
    delete data[key];
    delete axCopied[key];
  }
  saveCollected(data);
  renderList();
}

async function resetProgress() {
  if (!confirm('确定要重置所有收集进度吗？')) return;
  await storageKeyFixed;
  localStorage.removeItem(STORAGE_KEY);
  axCopied = {};
  renderList();
}
