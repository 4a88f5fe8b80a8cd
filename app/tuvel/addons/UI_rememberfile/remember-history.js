// The text of the history in local storage, `QUVO3D.rememberHistory`: reading it, also when it is
// damaged, and writing it when the storage has no room for all of it.
//
// Reading: a history that parses is the list of its records. One that does not (a write cut short, a
// value spoiled in the storage) is read entry by entry: each element of the list is cut out by its
// brackets and parsed alone, and after an element that does not parse the reading goes on at the
// next entry's start (its vid, name and save time, the first members of every entry), so that every
// entry that can be read is kept. The result says how many elements were lost.
//
// Writing: the list is written whole. Each entry's JSON text is kept beside it once known (the new
// entry's is built from the project text that was just stored), and the last text read or written
// is kept with its list, so that an autosave serialises only the new entry and parses nothing when no
// other window wrote meanwhile. When the storage's quota refuses the list, the largest entries go
// first; the entry `kept` (the one being added) never makes another go in its place: once it is the
// largest it is left out and the stored history stays as it was. The whole key is never removed.
//
// DOM-free: storage is any object with getItem and setItem.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// Where an entry begins: its first three members, as every entry is written. A project inside an
// entry may begin with its vid and name, but not with a save time.
var ENTRY_START = /\{"vid":(?:"(?:[^"\\]|\\.)*"|[^,{}[\]]*),"name":"(?:[^"\\]|\\.)*","saved":/g;

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// The JSON text of each entry object, once made.
var entryTexts = new WeakMap();
// Per storage, per key: the last text read or written and its list.
var lastTexts = new WeakMap();

function entryText(entry) {
  var text = entryTexts.get(entry);
  if (text === undefined) {
    text = JSON.stringify(entry);
    entryTexts.set(entry, text);
  }
  return text;
}

// A new entry whose file is the project stored as `projectText`: its text is put together from that
// text, its object parsed from it once. Member order: vid, name, saved, file, then left when given.
function makeEntry(fields, projectText) {
  var text = '{"vid":' + JSON.stringify(fields.vid) + ',"name":' + JSON.stringify(fields.name) + ',"saved":' +
    JSON.stringify(fields.saved) + ',"file":' + projectText +
    (fields.left !== undefined ? ',"left":' + JSON.stringify(fields.left) : '') + '}';
  var entry = JSON.parse(text);
  entryTexts.set(entry, text);
  return entry;
}

// A copy of `entry` marked as left at `left`, sharing its file.
function markedLeft(entry, left) {
  var copy = { vid: entry.vid, name: entry.name, saved: entry.saved, file: entry.file, left: left };
  var text = entryTexts.get(entry);
  if (text !== undefined && entry.left === undefined) entryTexts.set(copy, text.slice(0, -1) + ',"left":' + JSON.stringify(left) + '}');
  return copy;
}

function cached(storage, key) {
  var byKey = lastTexts.get(storage);
  return byKey ? byKey[key] : undefined;
}

function remember(storage, key, text, list) {
  var byKey = lastTexts.get(storage);
  if (!byKey) lastTexts.set(storage, (byKey = {}));
  byKey[key] = { text: text, list: list };
}

function skipBlanks(text, at) {
  while (at < text.length && /[\s,]/.test(text.charAt(at))) at++;
  return at;
}

// The index after the JSON value that begins at `at`, or -1 when the text ends inside it.
function valueEnd(text, at) {
  var first = text.charAt(at);
  if (first !== '{' && first !== '[') {
    var stop = at;
    while (stop < text.length && text.charAt(stop) !== ',' && text.charAt(stop) !== ']') stop++;
    return stop;
  }
  var depth = 0;
  var inString = false;
  for (var i = at; i < text.length; i++) {
    var c = text.charAt(i);
    if (inString) {
      if (c === '\\') i++;
      else if (c === '"') inString = false;
    } else if (c === '"') {
      inString = true;
    } else if (c === '{' || c === '[') {
      depth++;
    } else if (c === '}' || c === ']') {
      depth--;
      if (depth === 0) return i + 1;
    }
  }
  return -1;
}

function parsedOrUndefined(text) {
  try {
    return JSON.parse(text);
  } catch (error) {
    return undefined;
  }
}

// The entries of a history text that does not parse as a whole.
function salvage(text) {
  var entries = [];
  var lost = 0;
  var at = text.indexOf('[');
  if (at === -1) return { list: entries, lost: 1 };
  at++;
  while ((at = skipBlanks(text, at)) < text.length && text.charAt(at) !== ']') {
    var end = valueEnd(text, at);
    var value = end === -1 ? undefined : parsedOrUndefined(text.slice(at, end));
    if (isRecord(value) && value.vid !== undefined && isRecord(value.file)) {
      entries.push(value);
      at = end;
      continue;
    }
    lost++;
    ENTRY_START.lastIndex = at + 1;
    var next = ENTRY_START.exec(text);
    if (!next) break;
    at = next.index;
  }
  return { list: entries, lost: lost };
}

// {list, lost}: the stored history, newest first, and the number of its elements that could not be
// read. Missing, or a storage that refuses: an empty list with nothing lost.
function read(storage, key) {
  var text;
  try {
    text = storage.getItem(key);
  } catch (error) {
    return { list: [], lost: 0 };
  }
  if (text === null || text === undefined) return { list: [], lost: 0 };
  var known = cached(storage, key);
  if (known && known.text === text) return { list: known.list.slice(), lost: 0 };
  var whole = parsedOrUndefined(text);
  var result;
  if (Array.isArray(whole)) {
    var records = whole.filter(isRecord);
    result = { list: records, lost: whole.length - records.length };
  } else {
    result = whole === undefined ? salvage(String(text)) : { list: [], lost: 1 };
  }
  remember(storage, key, text, result.list.slice());
  return result;
}

function isQuotaError(error) {
  return !!error && (error.name === 'QuotaExceededError' || error.code === 22 || error.code === 1014);
}

// Of equally large entries the oldest (the last) is the one.
function indexOfLargest(list) {
  var largest = 0;
  for (var i = 1; i < list.length; i++) {
    if (entryText(list[i]).length >= entryText(list[largest]).length) largest = i;
  }
  return largest;
}

// Writes the list. {ok, list, dropped, length} with the entries written, those that gave way
// (largest first) to the quota and the length of the text written; {ok: false, error, tooLarge} when the storage refused, which leaves the stored
// history as it was: `tooLarge` when that was because the entry `kept` was the largest left. The last
// entry never gives way, so a list of one that does not fit fails.
function write(storage, key, list, kept) {
  var entries = list.slice();
  var dropped = [];
  for (;;) {
    var text = '[' + entries.map(entryText).join(',') + ']';
    try {
      storage.setItem(key, text);
      remember(storage, key, text, entries.slice());
      return { ok: true, list: entries, dropped: dropped, length: text.length };
    } catch (error) {
      if (!isQuotaError(error) || entries.length === 0) return { ok: false, error: error, tooLarge: false, dropped: [] };
      var largest = indexOfLargest(entries);
      if (entries[largest] === kept || entries.length === 1) {
        return { ok: false, error: error, tooLarge: entries[largest] === kept, dropped: [] };
      }
      dropped.push(entries[largest]);
      entries.splice(largest, 1);
    }
  }
}

QUVO3D.rememberHistory = {
  read: read,
  write: write,
  makeEntry: makeEntry,
  markedLeft: markedLeft,
  entryText: entryText,
  isQuotaError: isQuotaError,
  indexOfLargest: indexOfLargest,
};
