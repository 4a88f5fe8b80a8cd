// The remembered project "UI_rememberfile": keeps the user's work from one start of the program to
// the next without any saving. Every autosave interval, and at once when the page is left
// ("pagehide") or its desktop window is closed, the open root project is written to local storage (`QUVO3D.rememberStore` decides
// whether anything changed); at the next start it becomes the start document in place of the
// template, unless the fragment names a project to load. Beside it lies a history of the last
// projects worked on, one entry per project vid, opened from the main-menu entry "Letzte Dateien ▶".
// Every road that replaces the open project passes `QUVO3D.project.open`; its wrapper here keeps
// the outgoing root first, when it changed since it was opened, as a left state of the history (see
// remember-store.js), so that no replacement loses unsaved work.
//
// The start wrapper around `QUVO3D.template.load` is installed before the open-file addon's, so that
// a file handed over by the system wins over the remembered project. History items carry their vid
// as data in a function, never in a statement text, so no stored vid or name ever becomes code; the
// names reach the menu escaped.
//
// A stored project that cannot be read again (a write cut short, a value spoiled in the storage) is
// removed, and the start tells the user why, in the words of `QUVO3D.projectText`.
//
// A write the storage refuses is shown to the user once (until a write succeeds again), as a notice
// that does not stop the page; the console line follows every failed tick.

var ADDON_NAME = 'UI_rememberfile';
var LOG_PREFIX = '[' + ADDON_NAME + '] ';
var ENTRY_ATTRIBUTE = 'data-rememberfile-entry';
var ENTRY_STATEMENT = 'QUVO3Daddons.UI_rememberfile.historyMenu(this);';
var EMPTY_LABEL = '(leer)';
// Every 10 ms for about a second: the first try and 100 more.
var WRAP_POLLS = { intervalMs: 10, maxPolls: 100 };

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
if (registry[ADDON_NAME]) return;
var record = (registry[ADDON_NAME] = { status: 'loading', version: '0.2.0' });
var QUVO3D = window.QUVO3D;
var store = QUVO3D && QUVO3D.rememberStore;
if (!QUVO3D || !QUVO3D.addonHost || !store) {
  record.status = 'no-core';
  return;
}

var call = QUVO3D.utils.callIfFunction;

// Every call reaches the storage afresh, so that a storage which is switched off throws inside the
// store's own guards.
var storage = {
  getItem: function (key) { return window.localStorage.getItem(key); },
  setItem: function (key, value) { window.localStorage.setItem(key, value); },
  removeItem: function (key) { window.localStorage.removeItem(key); },
};
var keys = store.storageKeys(window);
var autosaver = store.createAutosaver({
  storage: storage,
  keys: keys,
  historyLength: store.historyLength(window),
  startDocument: function () { return QUVO3D.template ? QUVO3D.template.quvo : null; },
});
var storageWarningShown = false;

function info(text) {
  QUVO3D.log.info(LOG_PREFIX + text);
}

function messageOf(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function objectCount(project) {
  return Array.isArray(project.objects) ? project.objects.length : 0;
}

function rootProject() {
  var root = call('QUVO3D.docnav.getRootFile');
  if (root) return root;
  var tab = QUVO3D.tabs ? QUVO3D.tabs.tab1 : null;
  return tab && tab.file ? tab.file : null;
}

// ---- the start document ----

function fragmentNamesProject() {
  var address = call('QUVO3D.hash.get', 'url');
  return typeof address === 'string' && address.trim() !== '';
}

// {text, project} of the stored project, or null. A stored value that is no project is removed, and
// the user is told.
function storedProject() {
  if (fragmentNamesProject()) return null;
  var text;
  try {
    text = storage.getItem(keys.project);
  } catch (error) {
    return null;
  }
  if (text === null || text === undefined) return null;
  var read = QUVO3D.projectText.read(text, { requireObjectList: true });
  if (!read.ok) {
    info('gespeicherter Stand ist kein Projekt: ' + read.detail);
    call('QUVO3D.notice.show', QUVO3D.locale.text('storage.notRestored', 'Der zuletzt gespeicherte Stand konnte nicht wiederhergestellt werden ({reason}).', { reason: read.text }));
    try {
      storage.removeItem(keys.project);
    } catch (error) {
      // Removed at a later start, when the storage answers again.
    }
    return null;
  }
  return { text: text, project: read.document };
}

function makeStartWrapper(keptLoad) {
  return function (callback) {
    var stored = storedProject();
    if (!stored) return keptLoad.apply(this, arguments);
    var project = stored.project;
    QUVO3D.template.quvo = project;
    var app = QUVO3D.apps && QUVO3D.apps.QUVO3D;
    if (app) app.filebase = { objects: project.objects };
    autosaver.restored(stored.text, project);
    info('Stand aus localStorage wiederhergestellt (' + objectCount(project) + ' Objekte)');
    callback(project);
  };
}

// ---- the main-menu entry ----

function addMenuEntry() {
  var list = document.querySelector('#mainmenu ul');
  if (!list || list.querySelector('[' + ENTRY_ATTRIBUTE + ']')) return;
  var item = document.createElement('li');
  item.setAttribute(ENTRY_ATTRIBUTE, '1');
  item.setAttribute('onclick', ENTRY_STATEMENT);
  item.setAttribute('aria-haspopup', 'menu');
  var icon = document.createElement('span');
  icon.className = 'li-icon';
  icon.textContent = '↺';
  var label = document.createElement('span');
  label.className = 'li-text';
  label.textContent = 'Letzte Dateien ▶';
  item.appendChild(icon);
  item.appendChild(label);
  list.appendChild(item);
}

function makeLayoutWrapper(keptInit) {
  return function () {
    var result = keptInit.apply(this, arguments);
    try {
      addMenuEntry();
    } catch (error) {
      console.error(LOG_PREFIX + 'Menüeintrag fehlgeschlagen:', error);
    }
    return result;
  };
}

// ---- replacing the open project ----

function makeOpenWrapper(keptOpen) {
  return function () {
    var outgoing = rootProject();
    var result = keptOpen.apply(this, arguments);
    if (!result || !result.ok) return result;
    if (outgoing && outgoing !== result.document) keepLeft(outgoing);
    autosaver.opened(result.document);
    return result;
  };
}

function keepLeft(project) {
  var result;
  try {
    result = autosaver.leave(project);
  } catch (error) {
    console.error(LOG_PREFIX + 'Verlassener Stand nicht gesichert:', error);
    return;
  }
  if (result.action === 'kept' && result.history && !result.history.ok) {
    info('History: Speichern fehlgeschlagen (' + messageOf(result.history.error) + ')');
    warnOnce(result.history.error);
  }
}

// Each wrapper is installed once: the start wrapper must stay inside the open-file addon's, which
// may be installed between two tries.
var startWrapped = false;
var layoutWrapped = false;
var openWrapped = false;

// One try at the wrappers still missing; true once all three are in place.
function installWrappers() {
  var host = QUVO3D.addonHost;
  if (!startWrapped) startWrapped = host.wrap(QUVO3D.template, 'load', 'rememberfile', makeStartWrapper);
  if (!layoutWrapped) layoutWrapped = host.wrap(QUVO3D.ui, 'init', 'rememberfile', makeLayoutWrapper);
  if (!openWrapped) openWrapped = host.wrap(QUVO3D.project, 'open', 'rememberfile', makeOpenWrapper);
  return startWrapped && layoutWrapped && openWrapped;
}

// ---- autosave ----

function warnOnce(error) {
  if (storageWarningShown) return;
  storageWarningShown = true;
  call('QUVO3D.notice.show', QUVO3D.locale.text('storage.notSaved',
    'Das Projekt konnte nicht im Speicher des Browsers gesichert werden ({reason}). Bitte als Datei speichern, damit nichts verloren geht.',
    { reason: messageOf(error) }));
}

// Answers the tick's action ("error" when it threw).
function autosave() {
  var result;
  try {
    result = autosaver.tick(rootProject());
  } catch (error) {
    console.error(LOG_PREFIX + 'Autosave fehlgeschlagen:', error);
    return 'error';
  }
  if (result.action === 'failed') {
    info('Speichern fehlgeschlagen (' + messageOf(result.error) + ')');
    warnOnce(result.error);
    return result.action;
  }
  if (result.action !== 'saved') return result.action;
  storageWarningShown = false;
  if (result.dropped > 0) info('History: ' + result.dropped + ' ältere Einträge für den Platz des Projekts entfernt');
  if (result.history && !result.history.ok) info('History: Speichern fehlgeschlagen (' + messageOf(result.history.error) + ')');
  return result.action;
}

// ---- the history ----

function twoDigits(number) {
  return (number < 10 ? '0' : '') + number;
}

// 05.03. 14:07 in local time.
function savedLabel(saved) {
  var date = new Date(Number(saved) || 0);
  return twoDigits(date.getDate()) + '.' + twoDigits(date.getMonth() + 1) + '. ' +
    twoDigits(date.getHours()) + ':' + twoDigits(date.getMinutes());
}

function entryName(entry) {
  return entry.name ? entry.name : store.UNNAMED;
}

function history() {
  return store.readHistory(storage, keys.history).filter(function (entry) {
    return entry !== null && typeof entry === 'object';
  });
}

// A left state says when it was left.
function entryLabel(entry) {
  var name = QUVO3D.utils.escHtml(entryName(entry));
  return store.isLeftState(entry) ? name + ' · verlassen ' + savedLabel(entry.left) : name + ' · ' + savedLabel(entry.saved);
}

function historyMenu(element) {
  var items = [];
  history().forEach(function (entry) {
    if (!entry.file) return;
    var vid = entry.vid;
    var left = store.isLeftState(entry) ? entry.left : undefined;
    items.push({ key: entryLabel(entry), value: function () { loadHistory(vid, left); } });
  });
  if (items.length === 0) items.push({ key: EMPTY_LABEL, value: '' });
  call(QUVO3D.ui && QUVO3D.ui.dropdown, element, [items]);
}

// Opens the project's ordinary entry, or with `left` its state left at that time. A left state opened
// again becomes the open project, is stored at once, and its entry then goes.
function loadHistory(vid, left) {
  var wanted = String(vid);
  var entry = history().find(function (candidate) {
    if (String(candidate.vid) !== wanted) return false;
    return left === undefined ? !store.isLeftState(candidate) : candidate.left === left;
  });
  if (!entry || !entry.file) return;
  var copy;
  try {
    copy = JSON.parse(JSON.stringify(entry.file));
  } catch (error) {
    return;
  }
  var opened = QUVO3D.project.open(copy, { requireObjectList: true });
  if (!opened.ok) {
    call('QUVO3D.notice.show', QUVO3D.locale.text('storage.notOpened', '„{name}“ konnte nicht geöffnet werden ({reason}).', { name: entryName(entry), reason: opened.error.message }));
    return;
  }
  // An entry's state may be in no file: replaced again, it is kept again.
  autosaver.opened(opened.document, true);
  if (left !== undefined && autosave() === 'saved') store.forgetLeftState(storage, keys.history, vid, left);
  var mainMenu = document.getElementById('mainmenu');
  if (mainMenu) mainMenu.style.display = 'none';
  info('geladen: "' + copy.name + '" (' + copy.objects.length + ' Objekte)');
}

// The desktop shell asks its page before a window closes (the web view may end without "pagehide"),
// and closes once the answer is given: the project is stored by then.
function watchWindowClose() {
  var bridge = window.__RAVIK__;
  var shellWindow = bridge && bridge.window ? bridge.window.getCurrentWindow() : null;
  if (shellWindow && typeof shellWindow.onCloseRequested === 'function') shellWindow.onCloseRequested(function () { autosave(); });
}

record.historyMenu = historyMenu;
record.loadHistory = loadHistory;

QUVO3D.addonHost.waitFor(installWrappers, WRAP_POLLS, function () {});
window.setInterval(function () { autosave(); }, store.intervalMs(window));
window.addEventListener('pagehide', function () { autosave(); });
watchWindowClose();

record.status = 'ready';
QUVO3D.log.debug(LOG_PREFIX + 'ready (Autosave + Restore + History, Keys: ' + keys.project + ' / ' + keys.history + ')');
