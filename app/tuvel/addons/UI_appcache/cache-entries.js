// The project cache's stored list, `QUVO3D.appCache`: named snapshots of whole projects in local
// storage, oldest first, and the insertion of a snapshot's objects and attachments into a document.
//
// Insertion goes through the import's merge (`QUVO3D.merge`) with fresh vids for every record, so
// the same snapshot inserted twice gives two independent copies whose references, attachment links
// and expression placeholders each point into their own copy. Vids are followed through the keys
// that hold them, never by replacing text, so a name or any other text that happens to hold a vid
// stays as written.
//
// DOM-free: storage is any object with getItem and setItem; settings any object that holds the
// page's window globals.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var DEFAULT_KEY = 'quvo3d.appcache';
var UNNAMED = 'zarni3d';

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Looked up anew at every read and write.
function storageKey(settings) {
  var key = settings.QUVO3D_appCacheStorageKey;
  return key !== undefined && key !== null && key !== '' ? String(key) : DEFAULT_KEY;
}

// The stored entries; a missing, unreadable or non-list value reads as none.
function loadEntries(storage, key) {
  var list;
  try {
    list = JSON.parse(storage.getItem(key));
  } catch (error) {
    return [];
  }
  return Array.isArray(list) ? list.filter(isRecord) : [];
}

// Throws when the storage refuses the write; the stored list then stays as it was.
function storeEntries(storage, key, list) {
  storage.setItem(key, JSON.stringify(list));
}

// A snapshot of the project, taken at `now`.
function makeEntry(project, now) {
  return {
    id: 'cache' + now + '_' + Math.random().toString(36).substr(2, 7),
    name: project.name ? project.name : UNNAMED,
    saved: now,
    file: JSON.parse(JSON.stringify(project)),
  };
}

function entryName(entry) {
  return entry.name === undefined || entry.name === null || entry.name === '' ? UNNAMED : String(entry.name);
}

function findEntry(list, id) {
  var wanted = String(id);
  return list.find(function (entry) { return String(entry.id) === wanted; }) || null;
}

function withoutEntry(list, id) {
  var wanted = String(id);
  return list.filter(function (entry) { return String(entry.id) !== wanted; });
}

function listOf(value) {
  return Array.isArray(value) ? JSON.parse(JSON.stringify(value)) : [];
}

// Appends copies of the snapshot's objects and attachments to the target under fresh vids; only
// these are taken over, not the snapshot's name, vid or other fields. Returns the counts appended.
function insertInto(target, entry, now) {
  var file = isRecord(entry.file) ? entry.file : {};
  var records = { objects: listOf(file.objects), attachments: listOf(file.attachments) };
  QUVO3D.utils.callIfFunction(QUVO3D.utils.sanitizeFile, records);
  var counts = QUVO3D.merge.mergeProject(target, records, { freshVids: true });
  if (!Array.isArray(target.attachments)) target.attachments = [];
  target.lastmodify = now;
  return counts;
}

QUVO3D.appCache = {
  storageKey: storageKey,
  loadEntries: loadEntries,
  storeEntries: storeEntries,
  makeEntry: makeEntry,
  entryName: entryName,
  findEntry: findEntry,
  withoutEntry: withoutEntry,
  insertInto: insertInto,
};
