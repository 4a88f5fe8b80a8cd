// Exports that would print as a film: a flat shape becomes a plate 0.001 mm thick wherever it joins
// a solid, so a child's keychain made of flat shapes only is written as a sheet no printer can lay
// down. `QUVO3D.flatExport.thinObjects (document, vid)` names the objects an export writes ("_all_"
// the whole project, else the one object) when every one of them is thinner than a printed layer;
// `tell (document, vid)` puts that in a notice beside the export, which still writes what it writes.
// Every export road (STL and 3MF of the project and of one object, OBJ, PLY and AMF) calls `tell`
// at its click, whichever engine then makes the file.
//
// The thickness is read from the document alone, where it is known without building anything:
// flat shapes are always plates; a plain solid is as thin as its smallest measure (a box's width,
// length or height, a cylinder's diameter or height, a text's height); an operation or pattern is
// thin when every object it is made from is. Anything else (meshes, included projects, reliefs,
// lathes, threads, stretched or turned copies) counts as printable, so the notice never warns about
// a model that prints.
//
// Pure logic apart from the notice; loads in Node.

var globalScope = typeof window !== 'undefined' ? window : typeof self !== 'undefined' ? self : globalThis;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

// The thinnest layer a printer lays down, in millimetres.
var PRINTABLE_LAYER_MM = 0.1;
var SHOWN_NAMES = 5;
var PLATE_TYPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice'];
// Operations whose result lies within the objects they are made from, or repeats them side by side.
var MADE_OF_BASES = ['union', 'subtract', 'intersect', 'mirror', 'grid', 'rectangularGrid', 'hexagonalGrid', 'array'];
// The measures of a plain solid, each with the value the evaluator takes when it is missing.
var MEASURES = {
  cube: [['size.x'], ['size.y'], ['size.z']],
  cylinder: [['size.diameter'], ['size.height']],
  cone: [['size.diameter'], ['size.height']],
  sphere: [['size.diameter']],
  torus: [['size.tubeDiameter']],
  triangle: [['size.width'], ['size.height'], ['size.depth']],
  text: [['size.z', 3]],
  svg: [['size.z', 3]],
  plate: [['size.depth', 3]],
  extrudetwist: [['size.height', 10]],
  loft: [['size.height', 10]],
};

function objectsOf(documentValue) {
  return documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
}

function findObject(documentValue, vid) {
  var objects = objectsOf(documentValue);
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return null;
}

function valueAt(item, path) {
  var node = item;
  var parts = path.split('.');
  for (var i = 0; i < parts.length; i++) {
    if (node === null || typeof node !== 'object' || !Object.prototype.hasOwnProperty.call(node, parts[i])) return undefined;
    node = node[parts[i]];
  }
  return node;
}

function measureOf(documentValue, item, measure) {
  var value = valueAt(item, measure[0]);
  if ((value === undefined || value === null || value === '') && measure.length > 1) return measure[1];
  return QUVO3D.parameter.readNumber(value, documentValue);
}

function isThin(documentValue, item, visited) {
  if (!item || typeof item !== 'object') return false;
  if (PLATE_TYPES.indexOf(item.type) !== -1) return true;
  if (Object.prototype.hasOwnProperty.call(MEASURES, item.type)) {
    return MEASURES[item.type].some(function (measure) { return measureOf(documentValue, item, measure) < PRINTABLE_LAYER_MM; });
  }
  if (MADE_OF_BASES.indexOf(item.type) === -1 || visited.has(item.vid)) return false;
  var bases = Array.isArray(item.baseObjects) ? item.baseObjects : [];
  var members = bases.map(function (vid) { return findObject(documentValue, vid); }).filter(Boolean);
  if (members.length === 0) return false;
  visited.add(item.vid);
  var thin = members.every(function (member) { return isThin(documentValue, member, visited); });
  visited.delete(item.vid);
  return thin;
}

// The objects the export writes: the project's shown objects that are meant to make a body, or the
// one object.
function writtenObjects(documentValue, vid) {
  if (vid !== '_all_') {
    var item = findObject(documentValue, vid);
    return item ? [item] : [];
  }
  return objectsOf(documentValue).filter(function (item) {
    return item && item.visible !== false && !QUVO3D.isRecordType(item.type);
  });
}

function nameOf(item) {
  return typeof item.name === 'string' && item.name !== '' ? item.name : String(item.vid);
}

function thinObjects(documentValue, vid) {
  var written = writtenObjects(documentValue, vid);
  if (written.length === 0) return [];
  var thin = written.every(function (item) { return isThin(documentValue, item, new Set()); });
  return thin ? written.map(function (item) { return { vid: item.vid, name: nameOf(item) }; }) : [];
}

// The notice's line for the export, or null when it prints.
function noticeText(documentValue, vid) {
  var thin = thinObjects(documentValue, vid);
  if (thin.length === 0) return null;
  var names = thin.slice(0, SHOWN_NAMES).map(function (entry) { return QUVO3D.locale.text('ui.quoted', '„{text}“', { text: entry.name }); }).join(', ');
  if (thin.length > SHOWN_NAMES) names += ' …';
  var plate = QUVO3D.panel && QUVO3D.panel.object && typeof QUVO3D.panel.object.getTypeLabel === 'function' ?
    QUVO3D.panel.object.getTypeLabel('plate') : 'plate';
  return QUVO3D.locale.text('exports.tooThin',
    'Zu dünn zum Drucken (dünner als 0,1 mm): {names}. Eine flache Form wird als Folie von 0,001 mm geschrieben; „{plate}“ oder eine Höhe macht sie druckbar.',
    { names: names, plate: plate });
}

function tell(documentValue, vid) {
  var text = noticeText(documentValue, vid);
  if (text && QUVO3D.notice && typeof QUVO3D.notice.show === 'function') QUVO3D.notice.show(text);
  return text;
}

QUVO3D.flatExport = {
  PRINTABLE_LAYER_MM: PRINTABLE_LAYER_MM,
  thinObjects: thinObjects,
  noticeText: noticeText,
  tell: tell,
};
