// Included sub-projects: an `includepart` object places a whole nested project, carried as an
// attachment of file type "quvo", as one solid, with its important parameters optionally set to
// the object's part values (numbers, texts or Expressions of the including document).
//
// A nested project is evaluated again for every view request, so two small caches live on the
// evaluator function, one pair per page and per worker:
//   `_partCache`     finished solids in compact binary form, 48 entries, least recently used out;
//   `_includeCache`  nested documents solved and with choice lists resolved, 8 entries, first in
//                    first out, used only when no part value is given.
// Entries are found by key only: the attachment's vid, the nested document's `lastmodify` and
// object count, and for solids also the resolution and the evaluated part values. An edit of the
// nested project that changes neither its `lastmodify` nor its object count keeps the cached result.
//
// Part of the "quvo-csg" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var csgOps = QUVO3D.csgOps;

var PART_CACHE_SIZE = 48;
var INCLUDE_CACHE_SIZE = 8;

var list = csgOps.asList;

function cache(name) {
  if (!(csgOps[name] instanceof Map)) csgOps[name] = new Map();
  return csgOps[name];
}

// Stores under the key, dropping the oldest entry first when the cache is full.
function store(map, key, value, capacity) {
  if (!map.has(key) && map.size >= capacity) map.delete(map.keys().next().value);
  map.set(key, value);
}

function isGiven(value) {
  return value !== undefined && value !== null;
}

// An override evaluated in the including document; one that cannot be evaluated stays as written.
function evaluated(value, file) {
  if (!isGiven(value)) return null;
  try {
    return QUVO3D.parameter(file, value);
  } catch (error) {
    return value;
  }
}

// The nested document ready for evaluation: a copy with the overrides set, solved, choice lists
// resolved.
function prepare(nested, overrides) {
  var copy = JSON.parse(JSON.stringify(nested));
  if (overrides) {
    QUVO3D.utils.getImportantParams(copy).forEach(function (parameter, i) {
      if (i >= overrides.length || !isGiven(overrides[i])) return;
      if (!parameter.value || typeof parameter.value !== 'object') parameter.value = {};
      parameter.value.value = overrides[i];
    });
  }
  return QUVO3D.utils.resolveDropdowns(QUVO3D.parameter.solveAllObjects(copy));
}

csgOps.register('includepart', function (object, ev) {
  var attachment = csgOps.findAttachment(ev.file, object.attachmentVid, 'quvo');
  var nested = attachment && attachment.content;
  if (!nested || typeof nested !== 'object') return ev.finished(new CSG());

  var synced = QUVO3D.utils.callIfFunction(QUVO3D.utils.syncPartvalues, object, nested);
  var values = synced ? synced.values : list(object.partvalues);
  var overrides = values.some(isGiven) ? values.map(function (value) { return evaluated(value, ev.file); }) : null;

  var includeKey = [attachment.vid || 'novid', nested.lastmodify || 0, list(nested.objects).length].join('|');
  var partKey = includeKey + '|' + ev.resolution + '|' + (overrides ? JSON.stringify(overrides) : '');
  var parts = cache('_partCache');
  if (parts.has(partKey)) {
    var compact = parts.get(partKey);
    parts.delete(partKey);
    parts.set(partKey, compact);
    return CSG.fromCompactBinary(compact);
  }

  var prepared = null;
  var includes = cache('_includeCache');
  if (!overrides) prepared = includes.get(includeKey) || null;
  if (!prepared) {
    prepared = prepare(nested, overrides);
    if (!overrides) store(includes, includeKey, prepared, INCLUDE_CACHE_SIZE);
  }

  var solid = csgOps(prepared, '_all_', ev.resolution);
  try {
    store(parts, partKey, solid.toCompactBinary(), PART_CACHE_SIZE);
  } catch (error) {
    // The result stands without its cache entry.
  }
  return solid;
});
