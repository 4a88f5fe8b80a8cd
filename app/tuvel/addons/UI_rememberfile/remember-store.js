// What the remembered project keeps in local storage, `QUVO3D.rememberStore`: the two storage keys
// (with the build's suffix), the history length and autosave interval from the page settings, the
// autosave fingerprint, the history list, and the autosaver, which writes the open root project
// under the project key only when its fingerprint and then its text changed, and moves it to the
// front of the history.
//
// A project that is replaced (a new one, a file opened or handed over, a history entry, a scan, an
// address) while it holds changes made since it was opened is kept as a left state: a history entry
// of its own, marked with the time it was left, which the autosave of the incoming project leaves in
// place even when both share a vid. A project so keeps at most two entries: its newest left state
// and its ordinary one. Whether the open project holds such changes is known from the fingerprint
// of the state it was opened with, which is stored beside the project (its key plus ".opened"), so
// that a restored project is judged like one just opened.
//
// The project text lies in storage twice (project key and newest history entry), so when the quota
// is reached the history gives way: a history that does not fit loses its oldest entries, and a
// project that does not fit makes the history lose its oldest entries until it does, since the open
// project matters more than its predecessors. Every storage access may throw (storage disabled,
// quota); each throw is caught here and reported in the result.
//
// DOM-free: storage is any object with getItem, setItem and removeItem; settings any object that
// holds the page's window globals.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var DEFAULT_PROJECT_KEY = 'quvo3d.rememberfile';
var DEFAULT_HISTORY_KEY = 'quvo3d.rememberfile.history';
var DEFAULT_HISTORY_LENGTH = 10;
var DEFAULT_INTERVAL_MS = 2000;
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

// The stored history, newest first; anything else reads as an empty one.
function readHistory(storage, key) {
  var list;
  try {
    list = JSON.parse(storage.getItem(key));
  } catch (error) {
    return [];
  }
  return Array.isArray(list) ? list : [];
}

// Writes the list, dropping its oldest entries while it does not fit. {ok, kept} or {ok: false,
// error} when not even one entry fits (the stored history then stays as it was).
function writeHistory(storage, key, list) {
  for (;;) {
    try {
      storage.setItem(key, JSON.stringify(list));
      return { ok: true, kept: list.length };
    } catch (error) {
      if (list.length <= 1) return { ok: false, error: error };
      list.pop();
    }
  }
}

// Makes room by dropping the oldest history entry (the whole value once no entry is left, also when
// it is no list). False when there was nothing left to drop or the storage refused.
function dropOldestHistoryEntry(storage, key) {
  try {
    if (storage.getItem(key) === null) return false;
    var list = readHistory(storage, key);
    list.pop();
    if (list.length === 0) storage.removeItem(key);
    else storage.setItem(key, JSON.stringify(list));
    return true;
  } catch (error) {
    return false;
  }
}

// Writes the project text, giving way with the history while the text does not fit. {ok, dropped}
// or {ok: false, error, dropped}; `dropped` counts the history entries given up.
function writeProject(storage, keys, text) {
  var dropped = 0;
  for (;;) {
    try {
      storage.setItem(keys.project, text);
      return { ok: true, dropped: dropped };
    } catch (error) {
      if (!dropOldestHistoryEntry(storage, keys.history)) return { ok: false, error: error, dropped: dropped };
      dropped++;
    }
  }
}

// A state kept when its project was replaced carries the time it was left.
function isLeftState(entry) {
  return isRecord(entry) && typeof entry.left === 'number';
}

// Puts a new entry of `entry.project` (whose JSON text is `entry.text`) at the front of the history,
// saved at `entry.now` and, with `entry.left`, marked as left then; of the project's older entries
// only those that `keeps` accepts stay. Null when the project gets no entry (no vid), else the
// result of writeHistory.
function putFirst(storage, key, entry, keeps, length) {
  var project = entry.project;
  if (!hasVid(project)) return null;
  var file;
  try {
    file = JSON.parse(entry.text);
  } catch (error) {
    return null;
  }
  var vid = String(project.vid);
  var list = readHistory(storage, key).filter(function (older) {
    return isRecord(older) && (String(older.vid) !== vid || keeps(older));
  });
  var made = { vid: project.vid, name: project.name ? project.name : UNNAMED, saved: entry.now, file: file };
  if (entry.left) made.left = entry.now;
  list.unshift(made);
  if (list.length > length) list.length = length;
  return writeHistory(storage, key, list);
}

// The project's ordinary entry, in place of its older one; a left state of it stays.
function addToHistory(storage, key, project, text, length, now) {
  return putFirst(storage, key, { project: project, text: text, now: now }, isLeftState, length);
}

// Keeps the state of a project that is being replaced as an entry of its own, which the autosave of
// the incoming project does not overwrite. A project keeps one such entry, its newest; its ordinary
// entry goes only when it holds the very same state.
function keepLeftState(storage, key, project, text, length, now) {
  return putFirst(storage, key, { project: project, text: text, now: now, left: true }, function (older) {
    return !isLeftState(older) && JSON.stringify(older.file) !== text;
  }, length);
}

// Removes the left state of that vid and time (it was opened again and is stored as the open
// project). False when there was none or the storage refused.
function forgetLeftState(storage, key, vid, left) {
  var list = readHistory(storage, key);
  var kept = list.filter(function (entry) {
    return !(isLeftState(entry) && String(entry.vid) === String(vid) && entry.left === left);
  });
  if (kept.length === list.length) return false;
  return writeHistory(storage, key, kept).ok;
}

// The autosaver of one page. Options: storage, keys, historyLength, now (a clock), startDocument (a
// function that answers the document the page started with, when it was no restore). `tick(root)`
// answers what it did: {action: "none" | "unchanged" | "unserialisable" | "same" | "failed" |
// "saved", error, dropped, history}. `leave(root)` keeps the state of a root that is being replaced
// when it changed since it was opened: {action: "none" | "clean" | "unserialisable" | "kept",
// history}.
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
  var storedOpened = null;
  var restored = false;
  var supersededChecked = false;

  function storeOpenedFingerprint() {
    var print = baseline();
    if (print === storedOpened) return;
    try {
      if (print === null) storage.removeItem(openedKey);
      else storage.setItem(openedKey, print);
      storedOpened = print;
    } catch (error) {
      // Tried again at the next write; until then a replaced restored project is kept.
    }
  }

  function baseline() {
    if (openedFingerprint !== undefined) return openedFingerprint;
    var start = typeof options.startDocument === 'function' ? options.startDocument() : null;
    return isRecord(start) ? fingerprint(start) : null;
  }

  // A start without restore (a handed-over file, a project from an address) replaces the project
  // stored by the last session: before the first write takes its place, it is kept like any left
  // project with changes, unless it is the very text about to be written.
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
    keepLeftState(storage, keys.history, stored, storedText, options.historyLength, now());
  }

  return {
    // The restored project counts as saved: it is not written again until it changes. It holds
    // changes when it differs from the state it was opened with, or when that is not known.
    restored: function (text, project) {
      restored = true;
      lastSavedText = text;
      lastFingerprint = fingerprint(project);
      try {
        storedOpened = storage.getItem(openedKey);
      } catch (error) {
        storedOpened = null;
      }
      openedFingerprint = typeof storedOpened === 'string' ? storedOpened : null;
    },
    // A project became the open root; `inNoFile` when its state is kept nowhere else.
    opened: function (project, inNoFile) {
      openedFingerprint = inNoFile || !isRecord(project) ? null : fingerprint(project);
    },
    leave: function (root) {
      if (!isRecord(root)) return { action: 'none' };
      var from = baseline();
      if (from !== null && fingerprint(root) === from) return { action: 'clean' };
      var text;
      try {
        text = JSON.stringify(root);
      } catch (error) {
        return { action: 'unserialisable', error: error };
      }
      return { action: 'kept', history: keepLeftState(storage, keys.history, root, text, options.historyLength, now()) };
    },
    tick: function (root) {
      if (!isRecord(root)) return { action: 'none' };
      var print = fingerprint(root);
      if (lastSavedText !== null && print === lastFingerprint) return { action: 'unchanged' };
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
      var written = writeProject(storage, keys, text);
      if (!written.ok) return { action: 'failed', error: written.error, dropped: written.dropped };
      lastSavedText = text;
      lastFingerprint = print;
      storeOpenedFingerprint();
      var history = addToHistory(storage, keys.history, root, text, options.historyLength, now());
      return { action: 'saved', dropped: written.dropped, history: history };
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
  writeProject: writeProject,
  createAutosaver: createAutosaver,
};
