// Request preparation of the geometry engine addon `CSG_maniquvoinapp`, `QUVO3D.enginePreprocess`.
// Before a project document goes to the geometry engine, `preprocessDocument` adds what the engine
// does not compute itself, made by the page's own evaluator: the averaged grey grid of each relief
// object (`_heightmap`, `_heightmapWidth`, `_heightmapHeight`) and the outline rings of each text and
// SVG object (`_polygons`). The same is done in every nested project reachable through "quvo"
// attachments. `needsSourceColors` is the rule that decides whether a view asks the engine for
// per-vertex colours.
//
// The keys are transient: whenever some object will get one, the work is done on a JSON copy, so the
// open document stays as it is. The rings are flat typed arrays (see `cagToPolygons`), which
// `requestText` hands to the engine beside the document's text rather than in it. A document that
// cannot be copied (one that holds itself through its nested projects) is worked on in place. No
// failure here stops the request: a relief without a usable picture, or a text whose outline fails,
// goes to the engine without its key.
//
// An outline is made once per change of what it is made from: the rings of a text or SVG object are
// kept under a key of the object itself, the attachments it names and the parameters its
// expressions use, so that editing another object, or asking for another view, does not lay out a
// long text or a large drawing again. The sides are chained into rings through an index of their
// start points, so that the chaining takes time in proportion to the number of sides.
//
// What it uses of the page (the engraving module, the parameter solver, the project's reference
// keys) is looked up at call time, so the file loads and runs on its own, also in the outline worker
// (outline-worker.js), which makes the outlines of long texts and large drawings off the page's
// thread: `missingOutlines` names those not kept yet, `makeOutline` makes one, `keepOutline` keeps
// what the worker made. While the worker makes an outline, a preparation leaves that object without
// its rings rather than making them in the page as well: `madeFrom` tells which objects a build
// needs, so that a build that needs none of them need not wait.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var LOG = '[CSG_maniquvoinapp] ';
var RELIEF_TYPES = ['bumpmesh', 'bumpmeshCylinder'];
var OUTLINE_TYPES = ['text', 'svg'];
var NESTED_PROJECT_TYPE = 'quvo';
var SAME_POINT = 1e-9;
var GRID = { fallback: 100, min: 2, max: 200 };
// Outlines kept for unchanged objects, the least recently used dropped first.
var OUTLINE_CACHE_SIZE = 64;
// Rings drawn in the debug drawing: a long text has tens of thousands, and a log line of megabytes
// holds up whatever shows the log.
var DRAWN_RINGS = 200;
var PLACEHOLDER = /\{\{([^}|]+)(?:\|[^}]*)?\}\}/g;
var MIN_SEGMENTS = 3;
var DEFAULT_SEGMENTS = 32;
// The line names the namespace and the module; the namespace always exists here, since this file
// creates it.
var ENGRAVE_MISSING = LOG + 'preprocessEngraving: QUVO3D.engrave=defined.engrave=MISSING';

function objectsOf(documentValue) {
  return documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
}

function attachmentsOf(documentValue) {
  return documentValue && Array.isArray(documentValue.attachments) ? documentValue.attachments : [];
}

function isVid(value) {
  return typeof value === 'string' && value !== '';
}

function findObject(documentValue, vid) {
  if (QUVO3D.turnMemo) return QUVO3D.turnMemo.objectByVid(documentValue, vid);
  var objects = objectsOf(documentValue);
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return null;
}

function nestedProject(attachment) {
  var content = attachment && attachment.filetype === NESTED_PROJECT_TYPE ? attachment.content : null;
  return content && typeof content === 'object' ? content : null;
}

// The document and every nested project reachable from it, depth first, each document object once
// (also when several attachments hold the same one, or a project holds itself).
function projectDocuments(documentValue) {
  var found = [];
  (function walk(current) {
    if (found.indexOf(current) !== -1) return;
    found.push(current);
    attachmentsOf(current).forEach(function (attachment) {
      var nested = nestedProject(attachment);
      if (nested) walk(nested);
    });
  })(documentValue);
  return found;
}

function hasType(object, types) {
  return Boolean(object) && types.indexOf(object.type) !== -1;
}

function willGetTransientKeys(documentValue) {
  return projectDocuments(documentValue).some(function (current) {
    return objectsOf(current).some(function (object) {
      return hasType(object, RELIEF_TYPES) || hasType(object, OUTLINE_TYPES);
    });
  });
}

function sizeOf(object) {
  return object.size && typeof object.size === 'object' ? object.size : {};
}

// The number rule: a number as it is; an expression ("=" first, blanks around ignored) solved by the
// parameter solver and its answer read with parseFloat; other texts read with parseFloat. Anything
// else, a failing solver and what does not read as a number give null. The solver takes only texts
// that begin with "=", so an expression reaches it trimmed.
function readNumber(value, documentValue) {
  if (typeof value === 'number') return isNaN(value) ? null : value;
  if (typeof value !== 'string') return null;
  var answer = value;
  if (value.trim().charAt(0) === '=') {
    try {
      answer = QUVO3D.parameter(documentValue, value.trim());
    } catch (error) {
      return null;
    }
  }
  var number = parseFloat(answer);
  return isNaN(number) ? null : number;
}

// The relief settings also read values that are neither number nor text with parseFloat.
function reliefNumber(value, documentValue) {
  if (typeof value === 'number' || typeof value === 'string') return readNumber(value, documentValue);
  var number = parseFloat(value);
  return isNaN(number) ? null : number;
}

// The outline conversions compute with what their rule gives and replace only a 0 by their
// defaults, so there what is no number is 0.
function conversionNumberRule(documentValue) {
  return function (value) {
    var number = readNumber(value, documentValue);
    return number === null ? 0 : number;
  };
}

function firstAttachment(documentValue, vid, fileType) {
  if (!isVid(vid)) return null;
  var attachments = attachmentsOf(documentValue);
  for (var i = 0; i < attachments.length; i++) {
    if (attachments[i] && attachments[i].vid === vid && attachments[i].filetype === fileType) return attachments[i];
  }
  return null;
}

// The picture's grey values {bytes, width, height}, or null when it has none that fill the picture.
function greyMap(picture) {
  var width = Math.floor(Number(picture.grayWidth));
  var height = Math.floor(Number(picture.grayHeight));
  if (typeof picture.grayBase64 !== 'string' || !(width > 0) || !(height > 0)) return null;
  var bytes;
  try {
    bytes = QUVO3D.base64.toBytes(picture.grayBase64);
  } catch (error) {
    return null;
  }
  return bytes.length >= width * height ? { bytes: bytes, width: width, height: height } : null;
}

function clamp(value, low, high) {
  return Math.max(low, Math.min(high, value));
}

// The cell counts of a relief: a whole grid of 2..200 cells per side, at most one cell per pixel,
// and around a cylinder at least one column per segment.
function reliefCells(object, documentValue, map) {
  var size = sizeOf(object);
  var grid = reliefNumber(size.grid, documentValue);
  // A fractional grid would give fractional cell counts, which no grid has.
  grid = Math.floor(clamp(grid === null || grid === 0 ? GRID.fallback : grid, GRID.min, GRID.max));
  var columns = Math.max(2, Math.min(grid, map.width));
  var rows = Math.max(2, Math.min(grid, map.height));
  if (object.type === 'bumpmeshCylinder') {
    var segments = reliefNumber(size.segments, documentValue);
    if (segments === null || !isFinite(segments) || segments < MIN_SEGMENTS) segments = DEFAULT_SEGMENTS;
    if (segments > columns) columns = Math.floor(segments);
  }
  return { columns: columns, rows: rows, invert: String(size.invert) === 'on' };
}

function addHeightmap(object, documentValue, engrave) {
  var picture = firstAttachment(documentValue, object.imageVid, 'image/png');
  var map = picture ? greyMap(picture) : null;
  if (!map) return;
  var cells = reliefCells(object, documentValue, map);
  var grid = engrave._cellGrid(map, cells.columns, cells.rows, cells.invert);
  object._heightmap = Array.from(grid, Math.trunc);
  object._heightmapWidth = cells.columns;
  object._heightmapHeight = cells.rows;
}

// The grey grids come from the engraving module's own cell averaging, so the engine's reliefs match
// the page's; without that module no relief gets one.
function buildHeightmaps(documentValue) {
  var engrave = QUVO3D.engrave;
  if (!engrave || typeof engrave._cellGrid !== 'function') return;
  projectDocuments(documentValue).forEach(function (current) {
    objectsOf(current).forEach(function (object) {
      if (hasType(object, RELIEF_TYPES)) addHeightmap(object, current, engrave);
    });
  });
}

function samePointAt(coords, a, b) {
  return Math.abs(coords[a] - coords[b]) <= SAME_POINT && Math.abs(coords[a + 1] - coords[b + 1]) <= SAME_POINT;
}

function ringCount(rings) {
  return rings.offsets.length - 1;
}

function debugDrawing(rings) {
  var coords = rings.coords;
  if (ringCount(rings) === 0) return '<svg/>';
  // Loops, not Math.min.apply: a drawing of many points would overflow the call's argument list.
  var minX = Infinity;
  var minY = Infinity;
  var maxX = -Infinity;
  var maxY = -Infinity;
  for (var i = 0; i < coords.length; i += 2) {
    minX = Math.min(minX, coords[i]);
    maxX = Math.max(maxX, coords[i]);
    minY = Math.min(minY, coords[i + 1]);
    maxY = Math.max(maxY, coords[i + 1]);
  }
  var box = [minX, minY, maxX - minX, maxY - minY];
  var text = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="' + box.join(' ') + '" width="500" height="500">\n';
  var drawn = Math.min(ringCount(rings), DRAWN_RINGS);
  for (var r = 0; r < drawn; r++) {
    var first = rings.offsets[r];
    var path = 'M ' + coords[2 * first] + ' ' + coords[2 * first + 1];
    for (var p = first + 1; p < rings.offsets[r + 1]; p++) path += ' L ' + coords[2 * p] + ' ' + coords[2 * p + 1];
    text += '<path d="' + path + ' Z" fill="none" stroke="red" stroke-width="0.1"/>\n';
  }
  if (ringCount(rings) > DRAWN_RINGS) text += '<!-- ' + (ringCount(rings) - DRAWN_RINGS) + ' weitere Ringe nicht gezeichnet -->\n';
  return text + '</svg>';
}

// The grid cell of a coordinate: two coordinates within SAME_POINT of each other lie in the same or
// in neighbouring cells.
function cellOf(value) {
  return Math.floor(value / SAME_POINT);
}

// The sides by the cell of their start point (a map of columns, each a map of rows: number keys,
// which are far quicker than texts), each cell's list in side order, with a cursor past the sides
// already taken at its front. `ends` holds x0, y0, x1, y1 of each side.
function startIndex(ends, count) {
  var columns = new Map();
  for (var index = 0; index < count; index++) {
    var cx = cellOf(ends[4 * index]);
    var cy = cellOf(ends[4 * index + 1]);
    var column = columns.get(cx);
    if (!column) columns.set(cx, (column = new Map()));
    var cell = column.get(cy);
    if (!cell) column.set(cy, (cell = { sides: [], from: 0 }));
    cell.sides.push(index);
  }
  return columns;
}

// The first side in side order, not yet taken, that starts at the point (x, y): the smallest such
// index over the cells around the point, or -1.
function nextSide(columns, ends, taken, x, y) {
  var best = -1;
  var cx = cellOf(x);
  var cy = cellOf(y);
  for (var dx = -1; dx <= 1; dx++) {
    var column = columns.get(cx + dx);
    if (!column) continue;
    for (var dy = -1; dy <= 1; dy++) {
      var cell = column.get(cy + dy);
      if (!cell) continue;
      while (cell.from < cell.sides.length && taken[cell.sides[cell.from]]) cell.from++;
      for (var i = cell.from; i < cell.sides.length; i++) {
        var index = cell.sides[i];
        if (best !== -1 && index > best) break;
        if (!taken[index] && Math.abs(ends[4 * index] - x) <= SAME_POINT && Math.abs(ends[4 * index + 1] - y) <= SAME_POINT) {
          best = index;
          break;
        }
      }
    }
  }
  return best;
}

// The outline's sides chained into rings, each ring without its closing point, as flat rings
// {coords, offsets}: the x and y of every point in a Float64Array, and in a Uint32Array the index
// of each ring's first point followed by the point count. A long text has millions of points, and
// two typed arrays cross to other threads at the cost of a block copy (or none, transferred) where
// as many small lists would be cloned one by one.
// Each step takes the first free side that starts where the ring ends; rings of fewer than four
// collected points (a lone side, a side and its way back) are dropped.
function cagToPolygons(outline) {
  var sides = outline && Array.isArray(outline.sides) ? outline.sides : [];
  var count = sides.length;
  var ends = new Float64Array(4 * count);
  sides.forEach(function (side, index) {
    ends[4 * index] = side.vertex0.pos.x;
    ends[4 * index + 1] = side.vertex0.pos.y;
    ends[4 * index + 2] = side.vertex1.pos.x;
    ends[4 * index + 3] = side.vertex1.pos.y;
  });
  var taken = new Uint8Array(count);
  var cells = startIndex(ends, count);
  // Every side adds at most one point to one ring, and each ring starts with one more.
  var coords = new Float64Array(4 * count);
  var offsets = [0];
  var used = 0;
  for (var first = 0; first < count; first++) {
    if (taken[first]) continue;
    taken[first] = 1;
    var start = used;
    coords.set(ends.subarray(4 * first, 4 * first + 4), 2 * used);
    used += 2;
    for (;;) {
      var next = nextSide(cells, ends, taken, coords[2 * used - 2], coords[2 * used - 1]);
      if (next === -1) break;
      taken[next] = 1;
      coords[2 * used] = ends[4 * next + 2];
      coords[2 * used + 1] = ends[4 * next + 3];
      used++;
    }
    if (used - start < 4) {
      used = start;
      continue;
    }
    if (samePointAt(coords, 2 * (used - 1), 2 * start)) used--;
    offsets.push(used);
  }
  var rings = { coords: coords.slice(0, 2 * used), offsets: Uint32Array.from(offsets) };
  QUVO3D.log.debug(LOG + 'cagToPolygons: ' + ringCount(rings) + ' polygons aus ' + count + ' sides');
  QUVO3D.log.debug(function () { return LOG + 'text input SVG:\n' + debugDrawing(rings); });
  return rings;
}

function textContentOf(object) {
  return object.text && typeof object.text === 'object' ? object.text.content : undefined;
}

// Every text inside a value, depth first.
function eachText(value, visit) {
  if (typeof value === 'string') visit(value);
  else if (Array.isArray(value)) value.forEach(function (item) { eachText(item, visit); });
  else if (value && typeof value === 'object') Object.keys(value).forEach(function (key) { eachText(value[key], visit); });
}

// What an object's outline is made from: the object, the attachments whose vids it names, and the
// objects its placeholders name, followed through their own placeholders. As a document of its own
// (`document`, the object first) the conversion gives the same outline as in the whole document, and
// its JSON text is the `key` under which the outline is kept.
function outlineSource(object, documentValue) {
  var objects = [object];
  var found = [];
  var seen = new Set();
  var attachments = attachmentsOf(documentValue);
  var pending = [object];
  while (pending.length > 0) {
    eachText(pending.shift(), function (text) {
      if (seen.has(text)) return;
      seen.add(text);
      attachments.forEach(function (attachment) {
        if (attachment && attachment.vid === text && found.indexOf(attachment) === -1) found.push(attachment);
      });
      var match;
      PLACEHOLDER.lastIndex = 0;
      while ((match = PLACEHOLDER.exec(text)) !== null) {
        var referenced = findObject(documentValue, match[1]);
        if (referenced && objects.indexOf(referenced) === -1) {
          objects.push(referenced);
          pending.push(referenced);
        }
      }
    });
  }
  var source = { objects: objects, attachments: found };
  return { key: JSON.stringify(source), document: source };
}

function converterOf(engrave, type) {
  return type === 'text' ? engrave.textToCAG : engrave.svgToCAG;
}

// One cache per conversion function, so that another engraving module never answers from the
// rings of this one: key -> flat rings of the outline (null for one without sides), most recently
// used last. The working copies of later requests get the very same rings: nothing changes them,
// they are only handed on, and the rings of a long text run into millions of points.
var outlineCaches = new WeakMap();

function cacheOf(convert) {
  if (typeof convert !== 'function') return null;
  var cache = outlineCaches.get(convert);
  if (!cache) outlineCaches.set(convert, (cache = new Map()));
  return cache;
}

function rememberOutline(cache, key, rings) {
  cache.delete(key);
  cache.set(key, rings);
  if (cache.size > OUTLINE_CACHE_SIZE) cache.delete(cache.keys().next().value);
}

function noSidesWarning(object) {
  console.warn(LOG + 'engrave: no sides for vid=' + object.vid + ' (type=' + object.type + ', text.content="' + textContentOf(object) + '")');
}

// The flat rings of the first object of an outline source, by the engraving module, null for an
// outline without sides; a failing conversion throws.
function makeOutline(source, engrave) {
  var object = source.objects[0];
  var outline = converterOf(engrave, object.type)(object, source, conversionNumberRule(source));
  if (!outline || !Array.isArray(outline.sides) || outline.sides.length === 0) return null;
  return cagToPolygons(outline);
}

function addOutline(object, documentValue, engrave, madeElsewhere) {
  var vid = object.vid;
  var type = object.type;
  QUVO3D.log.debug(LOG + 'text/svg candidate: vid=' + vid + ' type=' + type +
    ' fontVid="' + (object.fontVid === undefined || object.fontVid === null ? '' : object.fontVid) + '"' +
    ' content="' + textContentOf(object) + '"');
  var cache = cacheOf(converterOf(engrave, type));
  var source;
  try {
    source = outlineSource(object, documentValue);
  } catch (error) {
    source = { key: null, document: documentValue };
  }
  var rings;
  if (cache && source.key !== null && cache.has(source.key)) {
    rings = cache.get(source.key);
    rememberOutline(cache, source.key, rings);
  } else if (source.key !== null && madeElsewhere && madeElsewhere(source.key)) {
    return;
  } else {
    try {
      rings = makeOutline(source.key === null ? { objects: [object].concat(objectsOf(documentValue)), attachments: attachmentsOf(documentValue) } : source.document, engrave);
    } catch (error) {
      console.warn(LOG + 'engrave ' + type + ' error for vid=' + vid + ':', error);
      noSidesWarning(object);
      return;
    }
    if (cache && source.key !== null) rememberOutline(cache, source.key, rings);
  }
  if (!rings) {
    noSidesWarning(object);
    return;
  }
  object._polygons = rings;
  QUVO3D.log.debug(LOG + 'engrave: vid=' + vid + ' (type=' + type + ') -> ' + ringCount(rings) + ' polygons' +
    (ringCount(rings) > 0 ? ', first has ' + (rings.offsets[1] - rings.offsets[0]) + ' pts' : ''));
}

// The outlines of a document (and its nested projects) that are not kept yet: one entry
// {key, type, source, owners} per distinct source, for making them elsewhere (the outline worker)
// before the document is prepared; `owners` are the objects whose outline it is.
function missingOutlines(documentValue) {
  var engrave = QUVO3D.engrave;
  var missing = new Map();
  if (!engrave) return [];
  projectDocuments(documentValue).forEach(function (current) {
    objectsOf(current).forEach(function (object) {
      if (!hasType(object, OUTLINE_TYPES)) return;
      var cache = cacheOf(converterOf(engrave, object.type));
      if (!cache) return;
      var source;
      try {
        source = outlineSource(object, current);
      } catch (error) {
        return;
      }
      if (cache.has(source.key)) return;
      if (!missing.has(source.key)) missing.set(source.key, { key: source.key, type: object.type, source: source.document, owners: [] });
      missing.get(source.key).owners.push(object);
    });
  });
  return Array.from(missing.values());
}

// The objects a build of `vid` is made from: the object, the objects its reference keys name,
// followed through theirs, and every object of the nested projects one of them includes. Null
// stands for the whole document: "_all_", or a vid the document does not hold.
function madeFrom(documentValue, vid) {
  var first = vid === '_all_' || !isVid(vid) ? null : findObject(documentValue, vid);
  if (!first) return null;
  var objects = new Set([first]);
  var queue = [first];
  for (var i = 0; i < queue.length; i++) {
    var object = queue[i];
    QUVO3D.project.referencedVids(object).forEach(function (referenced) {
      var member = findObject(documentValue, referenced);
      if (member && !objects.has(member)) {
        objects.add(member);
        queue.push(member);
      }
    });
    if (!isVid(object.attachmentVid)) continue;
    attachmentsOf(documentValue).forEach(function (attachment) {
      var nested = attachment && attachment.vid === object.attachmentVid ? nestedProject(attachment) : null;
      if (!nested) return;
      projectDocuments(nested).forEach(function (current) {
        objectsOf(current).forEach(function (member) { objects.add(member); });
      });
    });
  }
  return objects;
}

// Keeps rings made elsewhere for an entry of `missingOutlines`.
function keepOutline(entry, rings) {
  var cache = QUVO3D.engrave ? cacheOf(converterOf(QUVO3D.engrave, entry.type)) : null;
  if (cache) rememberOutline(cache, entry.key, rings);
}

// `madeElsewhere` (key -> boolean, optional) names the outlines being made elsewhere just now; their
// objects are left without rings.
function preprocessEngraving(documentValue, madeElsewhere) {
  var engrave = QUVO3D.engrave;
  if (!engrave) {
    console.warn(ENGRAVE_MISSING);
    return;
  }
  projectDocuments(documentValue).forEach(function (current) {
    var objects = objectsOf(current);
    var candidates = objects.filter(function (object) { return hasType(object, OUTLINE_TYPES); });
    QUVO3D.log.debug(LOG + 'preprocessEngraving: ' + objects.length + ' objects total, ' + candidates.length + ' text/svg');
    candidates.forEach(function (object) { addOutline(object, current, engrave, madeElsewhere); });
  });
}

// The working document for one engine request: a copy carrying the transient keys, or the document
// itself when nothing is to be added or it cannot be copied. `madeElsewhere` as for
// `preprocessEngraving`.
function preprocessDocument(documentValue, madeElsewhere) {
  var working = documentValue;
  if (willGetTransientKeys(documentValue)) {
    try {
      working = JSON.parse(JSON.stringify(documentValue));
    } catch (error) {
      working = documentValue;
    }
  }
  buildHeightmaps(working);
  preprocessEngraving(working, madeElsewhere);
  return working;
}

function isFlatRings(value) {
  return Boolean(value) && value.coords instanceof Float64Array && value.offsets instanceof Uint32Array;
}

// The working document's text with the flat rings of its text and SVG objects written as
// `form(rings)` gives them; the objects hold their rings again afterwards.
function writtenWith(working, form) {
  var swapped = [];
  projectDocuments(working).forEach(function (current) {
    objectsOf(current).forEach(function (object) {
      if (!object || !isFlatRings(object._polygons)) return;
      swapped.push({ object: object, rings: object._polygons });
      object._polygons = form(object._polygons);
    });
  });
  try {
    return JSON.stringify(working);
  } finally {
    swapped.forEach(function (entry) { entry.object._polygons = entry.rings; });
  }
}

// {json, outlines} of a working document for the engine copies in the page and in the engine
// worker: each text and SVG object names its rings by their place in `outlines` ({outline: i}, each
// flat rings once), which the engine is handed as they are (`setOutlines`). Writing millions of
// points into the text, and reading them back, would hold up the page for many seconds.
function requestText(working) {
  var outlines = [];
  var places = new Map();
  var json = writtenWith(working, function (rings) {
    if (!places.has(rings)) {
      places.set(rings, outlines.length);
      outlines.push(rings);
    }
    return { outline: places.get(rings) };
  });
  return { json: json, outlines: outlines };
}

// The working document's text with the rings written out as number lists ({coords, offsets}), for
// an engine that is handed text only: the geometry tool, and the whole document's 3MF.
function selfContainedText(working) {
  return writtenWith(working, function (rings) {
    return { coords: Array.from(rings.coords), offsets: Array.from(rings.offsets) };
  });
}

// A colour of the object's own, as the view shows it (quvo-colortext.js): not an alpha of 00.
function hasVisibleColor(object) {
  return QUVO3D.colorText.objectLook(object).color !== null;
}

// The objects an object is made of, each as {object, document}: its references within its own
// document, then the visible objects of the nested projects its `attachmentVid` names.
function referencedObjects(documentValue, object) {
  var project = QUVO3D.project;
  var vids = [];
  project.LIST_REFERENCE_KEYS.forEach(function (key) {
    if (Array.isArray(object[key])) vids.push.apply(vids, object[key]);
  });
  vids.push(object.outershell);
  if (Array.isArray(object[project.INNERCUT_KEY])) vids.push.apply(vids, object[project.INNERCUT_KEY].map(project.innercutVid));
  var found = [];
  vids.forEach(function (vid) {
    var member = isVid(vid) ? findObject(documentValue, vid) : null;
    if (member) found.push({ object: member, document: documentValue });
  });
  if (isVid(object.attachmentVid)) {
    attachmentsOf(documentValue).forEach(function (attachment) {
      var nested = attachment && attachment.vid === object.attachmentVid ? nestedProject(attachment) : null;
      objectsOf(nested).forEach(function (member) {
        if (member && isVid(member.vid) && member.visible !== false) found.push({ object: member, document: nested });
      });
    });
  }
  return found;
}

// A view needs per-vertex colours when, among the objects it is made of (itself included), one
// without a visible colour has a member with one: the engine then shows the member's colour there.
// Such a pair always lies along a single reference, so one pass over the reachable objects suffices.
//
// The answers are kept per document while its stamp and object count stay (every edit of a colour
// or a reference stamps it): a search that finds such a pair answers "yes" for every object on the
// way from the asked one to the pair, one that finds none answers "no" for every object it reached
// (their reachable objects are among those it went through), and a later search stops at them. So the views of a chain of n objects, each built from the one before, cost n steps
// rather than n * n.
var sourceColorAnswers = new WeakMap();

function knownAnswers(documentValue) {
  var state = String(documentValue.lastmodify) + '|' + objectsOf(documentValue).length;
  var entry = sourceColorAnswers.get(documentValue);
  if (!entry || entry.state !== state) {
    entry = { state: state, answers: new Map() };
    sourceColorAnswers.set(documentValue, entry);
  }
  return entry.answers;
}

function needsSourceColors(documentValue, vid) {
  if (vid === '_all_') return false;
  var target = findObject(documentValue, vid);
  if (!target) return false;
  var answers = knownAnswers(documentValue);
  if (answers.has(target)) return answers.get(target);
  var documentOf = new Map([[target, documentValue]]);
  var reachedFrom = new Map();
  var queue = [target];
  for (var i = 0; i < queue.length; i++) {
    var object = queue[i];
    if (answers.get(object) === false) continue;
    var colorless = !hasVisibleColor(object);
    var members = referencedObjects(documentOf.get(object), object);
    for (var m = 0; m < members.length; m++) {
      var member = members[m].object;
      if ((colorless && hasVisibleColor(member)) || answers.get(member) === true) {
        for (var on = object; on !== undefined; on = reachedFrom.get(on)) answers.set(on, true);
        return true;
      }
      if (!documentOf.has(member)) {
        documentOf.set(member, members[m].document);
        reachedFrom.set(member, object);
        queue.push(member);
      }
    }
  }
  queue.forEach(function (reached) { answers.set(reached, false); });
  return false;
}

QUVO3D.enginePreprocess = {
  preprocessDocument: preprocessDocument,
  requestText: requestText,
  selfContainedText: selfContainedText,
  buildHeightmaps: buildHeightmaps,
  preprocessEngraving: preprocessEngraving,
  cagToPolygons: cagToPolygons,
  readNumber: readNumber,
  referencedObjects: referencedObjects,
  needsSourceColors: needsSourceColors,
  missingOutlines: missingOutlines,
  madeFrom: madeFrom,
  keepOutline: keepOutline,
  makeOutline: makeOutline,
};
