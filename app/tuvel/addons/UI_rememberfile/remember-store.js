// What the remembered project keeps in local storage, `QUVO3D.rememberStore`: the two storage keys
// (with the build's suffix), the history length and autosave interval from the page settings, the
// autosave fingerprint, the history list, and the autosaver, which writes the open root project
// under the project key only when its fingerprint and then its text changed, and moves it to the
// front of the history.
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

function stampOf(attachment) {
  var content = attachment ? attachment.content : undefined;
  return isRecord(content) && content.lastmodify !== undefined ? content.lastmodify : 0;
}

// lastmodify|object count|stamp of each attachment's nested project, each followed by ",".
function fingerprint(project) {
  var objects = Array.isArray(project.objects) ? project.objects.length : 0;
  var attachments = Array.isArray(project.attachments) ? project.attachments : [];
  var stamps = attachments.map(function (attachment) { return String(stampOf(attachment)) + ','; }).join('');
  return String(project.lastmodify === undefined ? 0 : project.lastmodify) + '|' + objects + '|' + stamps;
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

// Puts the project (whose JSON text is `text`) at the front of the history, its older entry gone.
// Null when it gets none (no vid), else the result of writeHistory.
function addToHistory(storage, key, project, text, length, now) {
  if (!hasVid(project)) return null;
  var file;
  try {
    file = JSON.parse(text);
  } catch (error) {
    return null;
  }
  var vid = String(project.vid);
  var list = readHistory(storage, key).filter(function (entry) {
    return isRecord(entry) && String(entry.vid) !== vid;
  });
  list.unshift({ vid: project.vid, name: project.name ? project.name : UNNAMED, saved: now, file: file });
  if (list.length > length) list.length = length;
  return writeHistory(storage, key, list);
}

// The autosaver of one page. Options: storage, keys, historyLength, now (a clock). `tick(root)`
// answers what it did: {action: "none" | "unchanged" | "unserialisable" | "same" | "failed" |
// "saved", error, dropped, history}.
function createAutosaver(options) {
  var storage = options.storage;
  var keys = options.keys;
  var now = options.now || Date.now;
  var lastSavedText = null;
  var lastFingerprint = null;

  return {
    // The restored project counts as saved: it is not written again until it changes.
    restored: function (text, project) {
      lastSavedText = text;
      lastFingerprint = fingerprint(project);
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
      var written = writeProject(storage, keys, text);
      if (!written.ok) return { action: 'failed', error: written.error, dropped: written.dropped };
      lastSavedText = text;
      lastFingerprint = print;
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
  writeProject: writeProject,
  createAutosaver: createAutosaver,
};
