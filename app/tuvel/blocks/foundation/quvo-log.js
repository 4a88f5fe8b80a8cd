// The page's console lines below warnings: `QUVO3D.log.info(text)` for the one line a user action is
// worth (a project opened, the engine ready), `QUVO3D.log.debug(text)` for the detail behind it
// (pre-processing, worker recycling, add-ons ready), which the console shows only while the debug
// setting is on; a detail that costs work to write is passed as a function giving the text, called
// only then. Warnings and errors go to `console.warn` and `console.error` as they are.
//
// The debug setting is the local-storage entry "quvo3d.debug" ("1" is on), read when the page
// loads; `QUVO3D.log.setDebug(on)` switches it for this page and keeps it for the next. Without
// local storage (a worker, a storage that is switched off) debug stays off. An info line is cut
// after 1,000 characters, so no line of the quiet console costs much, whatever text it carries;
// debug lines are whole (an outline's drawing is meant to be copied out).
//
// Part of the helper element "quvo-utils", so it also loads in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var DEBUG_KEY = 'quvo3d.debug';
var MAX_LINE = 1000;

function storage() {
  try {
    return globalScope.localStorage || null;
  } catch (error) {
    return null;
  }
}

function storedDebug() {
  var store = storage();
  try {
    return !!store && store.getItem(DEBUG_KEY) === '1';
  } catch (error) {
    return false;
  }
}

function clipped(text) {
  var line = String(text);
  return line.length > MAX_LINE ? line.slice(0, MAX_LINE - 1) + '…' : line;
}

// The console is looked up on every line: a test may replace it.
function write(line) {
  var console = globalScope.console;
  if (console && typeof console.info === 'function') console.info(line);
}

var debugOn = storedDebug();

QUVO3D.log = {
  MAX_LINE: MAX_LINE,
  info: function (text) {
    write(clipped(text));
  },
  debug: function (text) {
    if (debugOn) write(String(typeof text === 'function' ? text() : text));
  },
  isDebug: function () { return debugOn; },
  setDebug: function (on) {
    debugOn = !!on;
    var store = storage();
    try {
      if (store) {
        if (debugOn) store.setItem(DEBUG_KEY, '1');
        else store.removeItem(DEBUG_KEY);
      }
    } catch (error) {
      // A storage that refuses keeps the setting for this page only.
    }
  },
};
