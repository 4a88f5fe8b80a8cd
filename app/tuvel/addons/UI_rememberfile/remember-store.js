// What the remembered project keeps in local storage, `QUVO3D.rememberStore`: the two storage keys
// (with the build's suffix), the history length and autosave interval from the page settings, the
// autosave fingerprint, and the autosaver, which writes the open root project under the project key
// only when its fingerprint and then its text changed, and puts it at the front of the history
// (whose text remember-history.js reads and writes).
//
// A history entry is replaced only by a later state of the same project: by the autosave of the
// window that wrote it, or of a window that opened the very state it holds, or when it holds nothing
// (no object, no attachment). Any other entry of the same vid stays: the state of another window, of
// an earlier session, or one the template or a new file would otherwise overwrite. An ordinary entry
// that stays so is marked as a left state (with the time it was saved), so that every entry can be
// told apart and opened; a left state is never replaced by another project's autosave.
//
// A project that is replaced (a new one, a file opened or handed over, a history entry, a scan, an
// address) while it holds changes made since it was opened is kept as a left state too, marked with
// the time it was left. Whether the open project holds such changes is known from the fingerprint of
// the state it was opened with, which is stored beside the project (its key plus ".opened") with
// every write, so that a restored project is judged like one just opened.
//
// The project text lies in storage twice (project key and newest history entry), so when the quota
// is reached the history gives way, its largest entries first, but never its last entry: a project
// that does not fit even then is not stored, and the history is written back as it was. Every
// storage access may throw (storage disabled, quota); each throw is caught here and reported in the
// result with its kind: "quota" when the storage is full, "error" otherwise.
//
// DOM-free: storage is any object with getItem, setItem and removeItem; settings any object that
// holds the page's window globals.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var historyText = QUVO3D.rememberHistory;

var DEFAULT_PROJECT_KEY = 'quvo3d.rememberfile';
var DEFAULT_HISTORY_KEY = 'quvo3d.rememberfile.history';
var DEFAULT_HISTORY_LENGTH = 10;
// An edit is stored within a fraction of a second, so that even a program killed at once loses at
// most the last moment's keys; the fingerprint that each tick computes is a few numbers.
var DEFAULT_INTERVAL_MS = 250;
// Writes of a large project take their time: the next one waits this many times as long.
var WRITE_SPACING = 4;
var UNNAMED = 'zarni3d';

function isText(value) {
  return typeof value === 'string' && value !== '';
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function keySuffix(settings) {
  return isText(settings.QUVO3D_buildName) ? '.' + settings.QUVO3D_buildName : '';
}

// {project, history}: the keys of this build.
function storageKeys(settings) {
  var suffix = keySuffix(settings);
  return {
    project: (isText(settings.QUVO3D_rememberfileStorageKey) ? settings.QUVO3D_rememberfileStorageKey : DEFAULT_PROJECT_KEY) + suffix,
    history: (isText(settings.QUVO3D_rememberfileHistoryKey) ? settings.QUVO3D_rememberfileHistoryKey : DEFAULT_HISTORY_KEY) + suffix,
  };
}

function historyLength(settings) {
  var value = settings.QUVO3D_rememberfileHistoryMax;
  return typeof value === 'number' && value > 0 ? Math.floor(value) : DEFAULT_HISTORY_LENGTH;
}

// A timer delay beyond what timers hold would fire at once, over and over.
function intervalMs(settings) {
  var value = settings.QUVO3D_rememberfileIntervalMs;
  return typeof value === 'number' && value > 0 && value <= 2147483647 ? value : DEFAULT_INTERVAL_MS;
}

// The autosave fingerprint: lastmodify|object count|, then one part per attachment, each followed by
// ",": the nested project's own fingerprint in brackets when the content is a record, else 0. Edits
// stamp only the document they change and an import changes only its counts, so the fingerprint
// walks every level: an edit two projects deep changes the root's fingerprint as well.
function fingerprint(project) {
  var objects = Array.isArray(project.objects) ? project.objects.length : 0;
  var attachments = Array.isArray(project.attachments) ? project.attachments : [];
  var parts = attachments.map(function (attachment) {
    var content = attachment ? attachment.content : undefined;
    return (isRecord(content) ? '[' + fingerprint(content) + ']' : '0') + ',';
  }).join('');
  return String(project.lastmodify === undefined ? 0 : project.lastmodify) + '|' + objects + '|' + parts;
}

function hasVid(project) {
  return project.vid !== undefined && project.vid !== null && String(project.vid) !== '';
}

function nameOf(project) {
  return project.name ? project.name : UNNAMED;
}

// Nothing of the user's in it: no object and no attachment.
function holdsNothing(file) {
  if (!isRecord(file)) return true;
  var objects = Array.isArray(file.objects) ? file.objects.length : 0;
  var attachments = Array.isArray(file.attachments) ? file.attachments.length : 0;
  return objects === 0 && attachments === 0;
}

function printOf(entry) {
  return isRecord(entry.file) ? fingerprint(entry.file) : null;
}

// The stored history, newest first; anything else reads as an empty one.
function readHistory(storage, key) {
  return historyText.read(storage, key).list;
}

// Writes the project text, the history giving way while the text does not fit (see above): first
// the entries that `earlier` takes for earlier states of this very project, which the text stands
// for, then the largest others, but never the last of those. {ok, dropped} with the other entries
// given up, or {ok: false, error, kind} with the history as it was.
function writeProject(storage, keys, text, earlier) {
  var before = null;
  var entries = null;
  var dropped = [];
  for (;;) {
    try {
      storage.setItem(keys.project, text);
      return { ok: true, dropped: dropped };
    } catch (error) {
      if (!historyText.isQuotaError(error)) return { ok: false, error: error, kind: 'error', dropped: [] };
      if (!entries) entries = (before = readHistory(storage, keys.history)).slice();
      var own = earlier ? entries.findIndex(earlier) : -1;
      var others = entries.length - entries.filter(earlier || function () { return false; }).length;
      var gone = own !== -1 ? own : others > 1 ? historyText.indexOfLargest(entries) : -1;
      if (gone !== -1) {
        if (own === -1) dropped.push(entries[gone]);
        entries.splice(gone, 1);
        if (historyText.write(storage, keys.history, entries).ok) continue;
      }
      if (entries.length !== before.length) historyText.write(storage, keys.history, before);
      return { ok: false, error: error, kind: 'quota', dropped: [] };
    }
  }
}

// A state kept when its project was replaced carries the time it was left.
function isLeftState(entry) {
  return isRecord(entry) && typeof entry.left === 'number';
}

// Puts a new entry of `entry.project` (whose JSON text is `entry.text`) at the front of the history,
// saved at `entry.now` and, with `entry.left`, marked as left then. Of the project's other entries
// those that `replaces` accepts go; the ordinary ones that stay are marked as left at the time they
// were saved. Null when the project gets no entry (no vid), else the result of the history write
// with the new entry as `entry`.
function putFirst(storage, key, entry, replaces, length) {
  var project = entry.project;
  if (!hasVid(project)) return null;
  var made;
  try {
    made = historyText.makeEntry({ vid: project.vid, name: nameOf(project), saved: entry.now, left: entry.left ? entry.now : undefined }, entry.text);
  } catch (error) {
    return null;
  }
  var vid = String(project.vid);
  var list = [];
  readHistory(storage, key).forEach(function (older) {
    if (String(older.vid) !== vid) return list.push(older);
    if (replaces(older)) return;
    list.push(isLeftState(older) ? older : historyText.markedLeft(older, typeof older.saved === 'number' ? older.saved : 0));
  });
  list.unshift(made);
  if (list.length > length) list.length = length;
  var written = historyText.write(storage, key, list, made);
  written.entry = made;
  return written;
}

// The project's entry, in place of its entries that `replaces` accepts (see putFirst).
function addToHistory(storage, key, project, text, length, now, replaces) {
  return putFirst(storage, key, { project: project, text: text, now: now }, replaces || function () { return false; }, length);
}

// Keeps the state of a project that is being replaced as an entry of its own, which the autosave of
// the incoming project does not overwrite; it takes the place of the entries `replaces` accepts.
function keepLeftState(storage, key, project, text, length, now, replaces) {
  return putFirst(storage, key, { project: project, text: text, now: now, left: true }, replaces || function () { return false; }, length);
}

// Removes the left state of that vid and time (it was opened again and is stored as the open
// project). False when there was none or the storage refused.
function forgetLeftState(storage, key, vid, left) {
  var list = readHistory(storage, key);
  var kept = list.filter(function (entry) {
    return !(isLeftState(entry) && String(entry.vid) === String(vid) && entry.left === left);
  });
  if (kept.length === list.length) return false;
  return historyText.write(storage, key, kept).ok;
}

// The state that the storage lost, as far as a note of the last write kept outside it tells: the
// note `{vid, name, print, lastmodify, saved}` names a state that neither the stored project nor any
// history entry holds, and the stored project is no later state of it (the note may lag behind a
// write by a moment). Null when nothing was lost.
function lostState(note, stored, entries) {
  if (!isRecord(note) || typeof note.print !== 'string') return null;
  var same = function (project) {
    return isRecord(project) && String(project.vid) === String(note.vid) && fingerprint(project) === note.print;
  };
  if (same(stored)) return null;
  if (isRecord(stored) && String(stored.vid) === String(note.vid) && Number(stored.lastmodify) >= Number(note.lastmodify)) return null;
  if (entries.some(function (entry) { return same(entry.file); })) return null;
  return { name: isText(note.name) ? note.name : UNNAMED, saved: note.saved };
}

// The autosaver of one page. Options: storage, keys, historyLength, now (a clock), startDocument (a
// function that answers the document the page started with, when it was no restore).
// `tick(root, force)` answers what it did: {action: "none" | "unchanged" | "waiting" |
// "unserialisable" | "same" | "failed" | "saved", error, kind, dropped, history, print, written (the
// characters written)}; a tick comes to a write only once the spacing after the last write has
// passed, unless `force`. `leave(root)` keeps
// the state of a root that is being replaced when it changed since it was opened: {action: "none" |
// "clean" | "unserialisable" | "kept", history}.
function createAutosaver(options) {
  var storage = options.storage;
  var keys = options.keys;
  var now = options.now || Date.now;
  var lastSavedText = null;
  var lastFingerprint = null;
  // The fingerprint of the open root as it was opened; null when that state is in no file (a left
  // state opened again), undefined until the start document is known. It is stored beside the
  // project, so that a restored project is known to hold changes or not.
  var openedFingerprint;
  var openedKey = keys.project + '.opened';
  var restored = false;
  var supersededChecked = false;
  // The open root's lineage: the history entry written last for it (`own`: {saved, print}) and the
  // fingerprint of the state it was opened from (`origin`). A root that replaced a state of the same
  // project that held no changes (so is in its file) inherits that state's lineage as well.
  var lineage = { own: null, origin: null };
  var inherited = null;
  var leftClean = null;
  var openedProject = null;
  var nextWriteAt = 0;

  function baseline() {
    if (openedFingerprint !== undefined) return openedFingerprint;
    var start = typeof options.startDocument === 'function' ? options.startDocument() : null;
    return isRecord(start) ? fingerprint(start) : null;
  }

  function storeOpenedFingerprint() {
    var print = baseline();
    try {
      if (print === null) storage.removeItem(openedKey);
      else storage.setItem(openedKey, print);
    } catch (error) {
      // Written again with the next project; until then a replaced restored project is kept.
    }
  }

  // Whether `entry` is an earlier state of `root` (whose fingerprint is `print`): of its vid, and
  // written by this autosaver, the state it was opened from, the state itself, or one that holds
  // nothing.
  function currentLineage() {
    return { own: lineage.own, origin: lineage.origin !== null ? lineage.origin : baseline() };
  }

  function inLineage(line, entry, entryPrint) {
    if (!line) return false;
    if (line.own && entry.saved === line.own.saved && entryPrint === line.own.print) return true;
    return !isLeftState(entry) && line.origin !== null && entryPrint === line.origin;
  }

  function ownState(root, print) {
    var current = currentLineage();
    var vid = hasVid(root) ? String(root.vid) : null;
    return function (entry) {
      if (vid === null || String(entry.vid) !== vid) return false;
      var entryPrint = printOf(entry);
      if (entryPrint === print || holdsNothing(entry.file)) return true;
      return inLineage(current, entry, entryPrint) || inLineage(inherited, entry, entryPrint);
    };
  }

  function noteOwn(result, print) {
    if (result && result.ok) lineage.own = { saved: result.entry.saved, print: print };
  }

  // A start without restore (a handed-over file, a project from an address) replaces the project
  // stored by the last session: before the first write takes its place, it is kept like any left
  // project with changes, unless it is the very text about to be written or the history holds it
  // already (where the rule above keeps it).
  function keepSupersededProject(text) {
    if (supersededChecked || restored) return;
    supersededChecked = true;
    var storedText;
    var storedPrint;
    try {
      storedText = storage.getItem(keys.project);
      storedPrint = storage.getItem(openedKey);
    } catch (error) {
      return;
    }
    if (typeof storedText !== 'string' || storedText === text) return;
    var stored;
    try {
      stored = JSON.parse(storedText);
    } catch (error) {
      return;
    }
    if (!isRecord(stored) || !Array.isArray(stored.objects) || fingerprint(stored) === storedPrint) return;
    var print = fingerprint(stored);
    var kept = readHistory(storage, keys.history).some(function (entry) {
      return String(entry.vid) === String(stored.vid) && printOf(entry) === print;
    });
    if (!kept) keepLeftState(storage, keys.history, stored, storedText, options.historyLength, now(), ownState(stored, print));
  }

  return {
    // The restored project counts as saved: it is not written again until it changes. It holds
    // changes when it differs from the state it was opened with, or when that is not known.
    restored: function (text, project) {
      restored = true;
      lastSavedText = text;
      lastFingerprint = fingerprint(project);
      lineage = { own: null, origin: lastFingerprint };
      inherited = null;
      openedProject = project;
      var storedOpened = null;
      try {
        storedOpened = storage.getItem(openedKey);
      } catch (error) {
        storedOpened = null;
      }
      openedFingerprint = typeof storedOpened === 'string' ? storedOpened : null;
    },
    // A project became the open root; `inNoFile` when its state is kept nowhere else. Told again of
    // the same project, only that changes.
    opened: function (project, inNoFile) {
      var print = isRecord(project) ? fingerprint(project) : null;
      openedFingerprint = inNoFile ? null : print;
      if (project === openedProject) return;
      openedProject = project;
      var sameProject = leftClean && isRecord(project) && hasVid(project) && leftClean.vid === String(project.vid);
      inherited = sameProject ? leftClean.lineage : null;
      leftClean = null;
      lineage = { own: null, origin: print };
    },
    leave: function (root) {
      leftClean = null;
      if (!isRecord(root)) return { action: 'none' };
      var from = baseline();
      var print = fingerprint(root);
      if (from !== null && print === from) {
        if (hasVid(root)) leftClean = { vid: String(root.vid), lineage: currentLineage() };
        return { action: 'clean' };
      }
      var text;
      try {
        text = JSON.stringify(root);
      } catch (error) {
        return { action: 'unserialisable', error: error };
      }
      return { action: 'kept', history: keepLeftState(storage, keys.history, root, text, options.historyLength, now(), ownState(root, print)) };
    },
    tick: function (root, force) {
      if (!isRecord(root)) return { action: 'none' };
      var print = fingerprint(root);
      if (lastSavedText !== null && print === lastFingerprint) return { action: 'unchanged' };
      var started = now();
      if (!force && started < nextWriteAt) return { action: 'waiting' };
      var text;
      try {
        text = JSON.stringify(root);
      } catch (error) {
        return { action: 'unserialisable', error: error };
      }
      if (text === lastSavedText) {
        lastFingerprint = print;
        return { action: 'same' };
      }
      keepSupersededProject(text);
      var written = writeProject(storage, keys, text, ownState(root, print));
      if (!written.ok) return { action: 'failed', error: written.error, kind: written.kind, dropped: [] };
      lastSavedText = text;
      lastFingerprint = print;
      storeOpenedFingerprint();
      var added = addToHistory(storage, keys.history, root, text, options.historyLength, now(), ownState(root, print));
      noteOwn(added, print);
      nextWriteAt = now() + WRITE_SPACING * (now() - started);
      var characters = text.length + (added && added.ok ? added.length : 0);
      return { action: 'saved', dropped: written.dropped, history: added, print: print, written: characters };
    },
  };
}

QUVO3D.rememberStore = {
  UNNAMED: UNNAMED,
  storageKeys: storageKeys,
  historyLength: historyLength,
  intervalMs: intervalMs,
  fingerprint: fingerprint,
  readHistory: readHistory,
  addToHistory: addToHistory,
  keepLeftState: keepLeftState,
  forgetLeftState: forgetLeftState,
  isLeftState: isLeftState,
  lostState: lostState,
  writeProject: writeProject,
  createAutosaver: createAutosaver,
};
