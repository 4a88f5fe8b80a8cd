// The remembered project "UI_rememberfile": keeps the user's work from one start of the program to
// the next without any saving. A fraction of a second after an edit, and at once when the page is
// left ("pagehide") or its desktop window closes (the close mark, the end of the session, an update
// that ends the program: the shell asks the page first), the open root project is written to local
// storage (`QUVO3D.rememberStore` decides whether anything changed); at the next start it becomes
// the start document in place of the template, unless the fragment names a project to load. Beside
// it lies a history of the last projects worked on, opened from the main-menu entry "Letzte Dateien
// ▶"; all windows of the program share the storage, so it lists the projects of every window.
// Every road that replaces the open project passes `QUVO3D.project.open`; its wrapper here keeps the
// outgoing root first, when it changed since it was opened, as a left state of the history (see
// remember-store.js), so that no replacement loses unsaved work.
//
// The start wrapper around `QUVO3D.template.load` is installed before the open-file addon's, so that
// a file handed over by the system wins over the remembered project. History items carry their vid
// as data in a function, never in a statement text, so no stored vid or name ever becomes code; the
// names reach the menu escaped.
//
// Nothing is lost without a word. A stored project that cannot be read again (a write cut short, a
// value spoiled in the storage) is removed, and the start tells the user why, in the words of
// `QUVO3D.projectText`; history entries that cannot be read are named, the others kept. Under the
// desktop shell a note of every stored state goes into the program's cache folder, outside the web
// view's storage: a start that finds the noted state nowhere in the storage (its files damaged or
// lost) says so. A store that fails says so once per kind until a store succeeds again: a project
// too large for the storage, a disk without room (asked of the shell after each store, since the
// web view drops such a write unseen), a storage that refuses; a project too large for the history,
// and history entries that gave way for room, are told as well. Each notice names the way out:
// saving as a file.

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
var historyText = QUVO3D.rememberHistory;
// The failures already told, by kind, each until its kind of store succeeds again.
var toldFailures = {};
var bridge = window.__RAVIK__;
var noteFile = keys.project + '.note.json';
var noteFolder = bridge && bridge.fs && bridge.path && bridge.path.BaseDirectory ? { baseDir: bridge.path.BaseDirectory.Cache } : null;
// The note waiting to be written, and the write under way.
var pendingNote = null;
var noteWriting = null;
var NOTE_SPACING_MS = 1000;

function info(text) {
  QUVO3D.log.info(LOG_PREFIX + text);
}

function messageOf(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function objectCount(project) {
  return Array.isArray(project.objects) ? project.objects.length : 0;
}

function text(key, german, values) {
  return QUVO3D.locale.text(key, german, values);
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
// the user is told; a project too large to open is told but kept, since it is the user's work.
function storedProject() {
  if (fragmentNamesProject()) return null;
  var stored;
  try {
    stored = storage.getItem(keys.project);
  } catch (error) {
    return null;
  }
  if (stored === null || stored === undefined) return null;
  var read = QUVO3D.projectText.read(stored, { requireObjectList: true });
  if (!read.ok) {
    info('gespeicherter Stand ist kein Projekt: ' + read.detail);
    startCheck.told = true;
    call('QUVO3D.notice.show', QUVO3D.locale.text('storage.notRestored', 'Der zuletzt gespeicherte Stand konnte nicht wiederhergestellt werden ({reason}).', { reason: read.text }));
    if (QUVO3D.projectText.BOUND_REASONS.indexOf(read.reason) !== -1) return null;
    try {
      storage.removeItem(keys.project);
    } catch (error) {
      // Removed at a later start, when the storage answers again.
    }
    return null;
  }
  return { text: stored, project: read.document };
}

// What the start found, for the check against the note: the stored project when it was readable,
// and whether an unreadable one was told already.
var startCheck = { stored: null, told: false };

function makeStartWrapper(keptLoad) {
  return function (callback) {
    var stored = storedProject();
    checkStartAgainstNote(stored ? stored.project : readableStoredProject());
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
  if (result.action !== 'kept' || !result.history) return;
  tellMadeRoom(result.history.dropped, project);
  historyFailed(result.history, project);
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

// The way out that every failure names: the project as a file.
function failureText(kind, project) {
  var name = project && project.name ? project.name : store.UNNAMED;
  if (kind === 'quota') {
    return text('storage.quota', '„{name}“ ist zu groß für den Speicher des Programms und wird nicht mehr von selbst gesichert. Bitte als Datei speichern, damit nichts verloren geht.', { name: name });
  }
  if (kind === 'disk') {
    return text('storage.diskFull', 'Auf dem Datenträger ist kein Platz mehr frei: „{name}“ wird nicht mehr von selbst gesichert. Bitte Platz schaffen oder das Projekt als Datei auf einem anderen Datenträger speichern.', { name: name });
  }
  if (kind === 'historyTooLarge') {
    return text('storage.historyTooLarge', '„{name}“ ist zu groß für „Letzte Dateien“ und wird dort nicht aufbewahrt; als offenes Projekt wird es weiter gesichert. Bitte als Datei speichern, um diesen Stand aufzubewahren.', { name: name });
  }
  return text('storage.notSaved', 'Das Projekt konnte nicht von selbst gesichert werden: Der Speicher des Programms nimmt nichts an. Bitte als Datei speichern, damit nichts verloren geht.');
}

// Each kind of failure is told once, until a store succeeds again.
function tellFailure(kind, project) {
  if (toldFailures[kind]) return;
  toldFailures[kind] = true;
  call('QUVO3D.notice.show', failureText(kind, project));
}

function tellMadeRoom(dropped, project) {
  if (!dropped || dropped.length === 0) return;
  info('History: ' + dropped.length + ' große Einträge für den Platz des Projekts entfernt');
  call('QUVO3D.notice.show', text('storage.historyMadeRoom',
    'Damit „{name}“ gesichert werden kann, wurden {count} große Einträge aus „Letzte Dateien“ entfernt: {names}.',
    { name: project && project.name ? project.name : store.UNNAMED, count: dropped.length, names: dropped.map(function (entry) { return entry.name ? entry.name : store.UNNAMED; }).join(', ') }));
}

// Each kind is told again only once its own store has succeeded since.
function succeeded(kinds) {
  kinds.forEach(function (kind) { toldFailures[kind] = false; });
}

function historyFailed(result, project) {
  if (!result) return;
  if (result.ok) return succeeded(['historyTooLarge', 'historyError']);
  info('History: Speichern fehlgeschlagen (' + messageOf(result.error) + ')');
  tellFailure(result.tooLarge ? 'historyTooLarge' : 'historyError', project);
}

// Stores the open root when it changed (at once with `force`, else once the spacing after the last
// write has passed). Answers the tick's action ("error" when it threw).
function autosave(force) {
  var root = rootProject();
  var result;
  try {
    result = autosaver.tick(root, force);
  } catch (error) {
    console.error(LOG_PREFIX + 'Autosave fehlgeschlagen:', error);
    return 'error';
  }
  if (result.action === 'failed') {
    info('Speichern fehlgeschlagen (' + messageOf(result.error) + ')');
    tellFailure(result.kind, root);
    return result.action;
  }
  if (result.action !== 'saved') return result.action;
  succeeded(['quota', 'error']);
  tellMadeRoom(result.dropped, root);
  if (result.history) {
    tellMadeRoom(result.history.dropped, root);
    historyFailed(result.history, root);
  }
  noteStored(root, result.print);
  checkRoom(result.written, root);
  return result.action;
}

// The web view writes its storage on its own threads and drops a write that finds the disk full
// without a word to the page: the shell tells how much room its disk has left, and too little for
// the next writes (their characters count twice in the web view's database, and once more in its
// journal) is told as a full disk.
var ROOM_MARGIN_BYTES = 1024 * 1024;
var roomAsked = false;

function checkRoom(characters, project) {
  if (!bridge || !bridge.core || roomAsked) return;
  roomAsked = true;
  Promise.resolve().then(function () {
    return bridge.core.invoke('quvo_storage_room');
  }).then(function (free) {
    if (typeof free !== 'number') return;
    if (free < 4 * characters + ROOM_MARGIN_BYTES) {
      info('kaum Platz auf dem Datenträger (' + free + ' Bytes frei)');
      tellFailure('disk', project);
    } else {
      succeeded(['disk']);
    }
  }, function (error) {
    info('freier Platz unbekannt (' + messageOf(error) + ')');
  }).then(function () {
    roomAsked = false;
  });
}

// ---- the note of the last stored state, outside the web view's storage ----

function noteText(note) {
  return new TextEncoder().encode(JSON.stringify(note));
}

// Writes the waiting note, one write at a time.
function writeNote() {
  if (!noteFolder || !pendingNote || noteWriting) return noteWriting || Promise.resolve();
  var note = pendingNote;
  pendingNote = null;
  noteWriting = Promise.resolve().then(function () {
    return bridge.fs.writeFile(noteFile, noteText(note), noteFolder);
  }).catch(function (error) {
    info('Notiz nicht geschrieben (' + messageOf(error) + ')');
  }).then(function () {
    noteWriting = null;
    if (pendingNote) window.setTimeout(writeNote, NOTE_SPACING_MS);
  });
  return noteWriting;
}

function noteStored(project, print) {
  if (!noteFolder) return;
  var waiting = pendingNote !== null;
  pendingNote = { vid: project.vid, name: project.name, print: print, lastmodify: project.lastmodify, saved: Date.now() };
  if (!waiting && !noteWriting) window.setTimeout(writeNote, 0);
}

// What the project key holds when it is a project, for the check against the note.
function readableStoredProject() {
  try {
    var read = QUVO3D.projectText.read(storage.getItem(keys.project), { requireObjectList: true });
    return read.ok ? read.document : null;
  } catch (error) {
    return null;
  }
}

// Once at start: history entries that cannot be read are named, and a state the note names that the
// storage holds nowhere is told (unless the unreadable project was told already).
function checkStartAgainstNote(stored) {
  var read = historyText.read(storage, keys.history);
  if (read.lost > 0) {
    info('History: ' + read.lost + ' Einträge nicht lesbar');
    call('QUVO3D.notice.show', text('storage.historyDamaged',
      '{count} Einträge unter „Letzte Dateien“ waren beschädigt und ließen sich nicht lesen; die übrigen sind erhalten.', { count: read.lost }));
  }
  if (!noteFolder || startCheck.told) return;
  Promise.resolve().then(function () {
    return bridge.fs.readFile(noteFile, noteFolder);
  }).then(function (bytes) {
    var lost = store.lostState(JSON.parse(new TextDecoder().decode(bytes)), stored, read.list);
    if (!lost) return;
    info('gespeicherter Stand fehlt: "' + lost.name + '"');
    call('QUVO3D.notice.show', text('storage.lost',
      'Der zuletzt gesicherte Stand von „{name}“ ({time}) fehlt im Speicher des Programms: Er wurde nicht fertig geschrieben (etwa weil der Datenträger voll war), oder die Dateien des Speichers wurden beschädigt. Was sich lesen ließ, ist geöffnet oder steht unter „Letzte Dateien“.',
      { name: lost.name, time: savedLabel(lost.saved) }));
  }, function () {
    // No note yet: nothing was stored under the shell before.
  });
}

// Everything stored at once, the note included: the page is left or its window closes.
function flush() {
  autosave(true);
  return writeNote();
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
  if (left !== undefined && autosave(true) === 'saved') store.forgetLeftState(storage, keys.history, vid, left);
  var mainMenu = document.getElementById('mainmenu');
  if (mainMenu) mainMenu.style.display = 'none';
  info('geladen: "' + copy.name + '" (' + copy.objects.length + ' Objekte)');
}

// The desktop shell asks its page before a window closes (the web view may end without "pagehide"),
// and closes once the answer is given: the project and its note are stored by then.
function watchWindowClose() {
  var shellWindow = bridge && bridge.window ? bridge.window.getCurrentWindow() : null;
  if (shellWindow && typeof shellWindow.onCloseRequested === 'function') shellWindow.onCloseRequested(flush);
}

record.historyMenu = historyMenu;
record.loadHistory = loadHistory;

QUVO3D.addonHost.waitFor(installWrappers, WRAP_POLLS, function () {});
window.setInterval(function () { autosave(false); }, store.intervalMs(window));
window.addEventListener('pagehide', flush);
watchWindowClose();

record.status = 'ready';
QUVO3D.log.debug(LOG_PREFIX + 'ready (Autosave + Restore + History, Keys: ' + keys.project + ' / ' + keys.history + ')');
