// The document operations `QUVO3D.doc` that need more than one field write: a new document, a new
// object from the profile's defaults, deleting an object with every reference to it, and the
// whole-project downloads (STL, 3MF, the project file as JSON, the page itself as HTML).
//
// Deleting a parameter bakes its value into the formulas that used it. Each placeholder is replaced
// by exactly the text the solver put in its place, rounded to that placeholder's own digit count,
// so no dependent's value changes. Exports always take the root document, never a nested project
// that happens to be open (`QUVO3D.docnav.getRootFile`).

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var call = QUVO3D.utils.callIfFunction;
var EXPORT_RESOLUTION = 64;
var UNCOLOURED_TYPES = ['slicer', 'fdm', 'factory'];

function objectsOf(documentValue) {
  return documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
}

function getObject(documentValue, vid) {
  var objects = objectsOf(documentValue);
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return undefined;
}

function createNew() {
  var copy = JSON.parse(JSON.stringify(window.QUVO3DnewfileJson));
  copy.lastmodify = Date.now();
  if (!Array.isArray(copy.attachments)) copy.attachments = [];
  return copy;
}

// The profile's default for the type (and variant), else the first object of the type in the last
// start document.
function defaultFor(type, variant) {
  var fromProfile = call('QUVO3D.locale.getDefaultForType', type, variant);
  if (fromProfile) return fromProfile;
  var start = QUVO3D.template ? QUVO3D.template.quvo : null;
  var objects = objectsOf(start);
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].type === type) return objects[i];
  }
  return null;
}

function firstVidOfType(documentValue, type) {
  var objects = objectsOf(documentValue);
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].type === type) return objects[i].vid;
  }
  return '';
}

function addObject(documentValue, type, variant, push) {
  var fallback = defaultFor(type, variant);
  if (!fallback) return null;
  var object = QUVO3D.utils.cloneWithNewVid(fallback);
  var baseName = typeof fallback.name === 'string' ? fallback.name : String(type);
  object.name = baseName + ' ' + (objectsOf(documentValue).length + 1);
  if (type === 'fdm') object.slicer = firstVidOfType(documentValue, 'slicer');
  if (UNCOLOURED_TYPES.indexOf(type) === -1) object.color = { color: QUVO3D.utils.generateVibrantColor() };
  if (push !== false) {
    if (!Array.isArray(documentValue.objects)) documentValue.objects = [];
    documentValue.objects.push(object);
    documentValue.lastmodify = Date.now();
  }
  return object;
}

// ---- Deletion ---------------------------------------------------------------------------------

function removeReferences(object, vid) {
  var project = QUVO3D.project;
  project.LIST_REFERENCE_KEYS.forEach(function (key) {
    if (Array.isArray(object[key])) object[key] = object[key].filter(function (element) { return element !== vid; });
  });
  project.SINGLE_REFERENCE_KEYS.forEach(function (key) {
    if (object[key] === vid) object[key] = '';
  });
  var cuts = object[project.INNERCUT_KEY];
  if (Array.isArray(cuts)) {
    object[project.INNERCUT_KEY] = cuts.filter(function (element) { return project.innercutVid(element) !== vid; });
  }
}

// Replaces, in every text that begins with "=" inside the node, every match of the pattern (a global
// regular expression) by the text, or by what the text returns when it is a function (called like
// a replacer of String.prototype.replace). Members named `vid` are never touched.
function bakeParameterRefs(node, pattern, text) {
  var replacer = typeof text === 'function' ? text : function () { return String(text); };
  function visit(value) {
    if (typeof value === 'string') return value.charAt(0) === '=' ? value.replace(pattern, replacer) : value;
    if (Array.isArray(value)) {
      for (var i = 0; i < value.length; i++) value[i] = visit(value[i]);
    } else if (value && typeof value === 'object') {
      Object.keys(value).forEach(function (key) {
        if (key !== 'vid') value[key] = visit(value[key]);
      });
    }
    return value;
  }
  return visit(node);
}

function hasStoredValue(object) {
  return object.type === 'parameter' && object.value !== null && typeof object.value === 'object' &&
    Object.prototype.hasOwnProperty.call(object.value, 'value');
}

// What each placeholder of the removed parameter becomes: the solved value rounded to the
// placeholder's digit count, as the solver substituted it; the raw value when solving fails.
function placeholderBaker(documentValue, parameter) {
  var parameterModule = QUVO3D.parameter;
  var raw = parameter.value.value;
  var solved = raw;
  var failed = false;
  if (typeof raw === 'string') {
    try {
      solved = parameterModule(documentValue, raw);
    } catch (error) {
      failed = true;
    }
  }
  return function (match, inner) {
    if (inner.split('|')[0] !== parameter.vid) return match;
    if (failed) return String(raw);
    var digits = parameterModule.digitCount(inner);
    // The solver refuses such a count; the placeholder stays as the user wrote it.
    if (digits < 0 || digits > parameterModule.MAX_DIGITS) return match;
    return parameterModule.placeholderText(solved, digits);
  };
}

function deleteObject(documentValue, vid) {
  var objects = objectsOf(documentValue);
  var index = -1;
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) {
      index = i;
      break;
    }
  }
  if (index === -1) return false;
  var removed = objects.splice(index, 1)[0];
  objects.forEach(function (object) {
    if (object && typeof object === 'object') removeReferences(object, vid);
  });
  if (hasStoredValue(removed)) {
    var baker = placeholderBaker(documentValue, removed);
    var pattern = QUVO3D.parameter.placeholderPattern();
    objects.forEach(function (object) {
      if (object && typeof object === 'object') bakeParameterRefs(object, pattern, baker);
    });
  }
  documentValue.lastmodify = Date.now();
  return true;
}

// ---- Whole-project downloads -------------------------------------------------------------------

function rootDocument() {
  return call('QUVO3D.docnav.getRootFile') || null;
}

function downloadName(documentValue, extension) {
  var name = documentValue && typeof documentValue.name === 'string' && documentValue.name !== '' ? documentValue.name : 'quvo3d';
  return name + extension;
}

// The file holds what the view shows: the objects that came out empty or failed there are named to
// the user, who would otherwise print something else than intended, and so is a project that would
// print as a film (quvo-flatexport.js). The file is made in a worker; its run shows the progress
// meanwhile (quvo-async-exports.js).
function exportMesh(aim) {
  var root = rootDocument();
  if (!root) return;
  var missing = call('QUVO3D.panel.buildMarks.leftOutText', root);
  if (missing) call('QUVO3D.notice.show', missing);
  call('QUVO3D.flatExport.tell', root, '_all_');
  QUVO3D.async.exports.begin(aim, '_all_', aim.toUpperCase(), '', function () {
    QUVO3D.async.generate(root, '_all_', aim, EXPORT_RESOLUTION);
  });
}

function exportSTL() {
  exportMesh('stl');
}

function export3MF() {
  exportMesh('3mf');
}

function exportJSON() {
  var root = rootDocument();
  if (root) QUVO3D.project.download(QUVO3D.project.savedText(root), 'application/json', downloadName(root, '.json'));
}

function exportHTML() {
  var root = rootDocument();
  if (!root) return;
  var source = typeof window.QUVO3D_HTML_SOURCE === 'string' ? window.QUVO3D_HTML_SOURCE : '';
  var page = QUVO3D.htmlExport.pageWithProject(source, root);
  if (page.error) {
    console.error(page.error);
    return;
  }
  QUVO3D.project.download(page.text, 'text/html', downloadName(root, '.html'));
}

QUVO3D.doc = QUVO3D.doc || {};
QUVO3D.doc.createNew = createNew;
QUVO3D.doc.addObject = addObject;
QUVO3D.doc.getObject = getObject;
QUVO3D.doc.deleteObject = deleteObject;
QUVO3D.doc.bakeParameterRefs = bakeParameterRefs;
QUVO3D.doc.exportSTL = exportSTL;
QUVO3D.doc.export3MF = export3MF;
QUVO3D.doc.exportJSON = exportJSON;
QUVO3D.doc.exportHTML = exportHTML;
