// What the generation queue does with a finished solid, by aim: a view goes to the 3D view as
// coloured meshes, an export becomes a binary STL or 3MF download. Worker replies and evaluations in
// the page deliver through the same functions; an export's file comes written from the worker, or
// is written here when the page evaluates without one. Also the lookups the queue shares: the open document,
// the solved copy that evaluation works on, and the file names of downloads.
//
// Downloads are clicks on a temporary link, which the desktop shell turns into its save dialog. A
// failed export is told to the user as well as to the console: nothing else would show that the
// click did not work; both ends also end the export's run and its notice (quvo-async-exports.js). So is a view that failed for good (an object beyond a bound of the evaluator,
// or one whose computation took too long), in the page's notice box: the object would otherwise just
// be missing.
//
// The lookups and the solved copy are shared by the requests of one turn (quvo-turnmemo.js), so that
// opening n objects solves the document once and finds each object without a scan.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

function findObject(file, vid) {
  return QUVO3D.turnMemo.objectByVid(file, vid);
}

// The document of the current tab; undefined while the page has no tab table yet.
function currentDocument() {
  if (!QUVO3D.tabs) return undefined;
  var ctx = QUVO3D.currentCtx;
  var tab = QUVO3D.tabs[(ctx && ctx.tabid) || 'tab1'];
  return tab ? tab.file : null;
}

function belongsToCurrentDocument(vid) {
  if (vid === '_all_') return true;
  var file = currentDocument();
  return file === undefined || findObject(file, vid) !== null;
}

function isHidden(file, vid) {
  var object = findObject(file, vid);
  return object !== null && object.visible === false;
}

function solvedCopy(file) {
  return QUVO3D.turnMemo.get(file, 'solved', function () {
    return QUVO3D.utils.resolveDropdowns(QUVO3D.parameter.solveAllObjects(file));
  });
}

function documentName(solved) {
  return solved && typeof solved.name === 'string' && solved.name !== '' ? solved.name : 'model';
}

function fileName(name) {
  return String(name).replace(/\//g, '_');
}

function baseName(solved, vid) {
  var object = vid === '_all_' ? null : findObject(solved, vid);
  var name = object && typeof object.name === 'string' && object.name !== '' ? object.name : documentName(solved);
  return fileName(name);
}

function download(blob, name) {
  var url = URL.createObjectURL(blob);
  var link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  setTimeout(function () {
    link.remove();
    URL.revokeObjectURL(url);
  }, 100);
}

function messageOf(error) {
  return error && error.message ? error.message : String(error);
}


function objectLabel(vid) {
  var object = findObject(currentDocument(), vid);
  return QUVO3D.locale.text('ui.quoted', '„{text}“', { text: object && typeof object.name === 'string' && object.name !== '' ? object.name : vid });
}

function viewFailed(vid, error, timedOut) {
  var values = { name: objectLabel(vid), reason: messageOf(error) };
  QUVO3D.utils.callIfFunction(QUVO3D.notice && QUVO3D.notice.show, timedOut ?
    QUVO3D.locale.text('views.tooSlow', 'Objekt {name} braucht zu lange und wird nicht angezeigt ({reason}).', values) :
    QUVO3D.locale.text('views.failed', 'Objekt {name} konnte nicht erzeugt werden: {reason}', values));
}

// A binary STL of this size holds its header and count only: no triangle.
var EMPTY_STL_BYTES = 84;

// `stl` gives the binary STL as a blob; `aim` is "stl" or the preview's download aim. A file without
// triangles is not written: the user learns that the object gave no solid instead of finding an
// empty file.
function downloadStl(stl, name, aim, vid) {
  try {
    var blob = new Blob([stl()], { type: 'application/octet-stream' });
    asyncNs.exports.ended(aim, vid);
    if (blob.size <= EMPTY_STL_BYTES) {
      QUVO3D.utils.callIfFunction(QUVO3D.notice && QUVO3D.notice.show, QUVO3D.locale.text('exports.noBody', '„{name}“ ergibt keinen Körper; es wurde keine Datei geschrieben.', { name: name }));
      return;
    }
    download(blob, name + '.stl');
  } catch (error) {
    console.error('STL Download Error:', error);
    asyncNs.exports.failed(aim, vid, error);
  }
}

// `written` gives the package as a blob, or a promise of it.
function download3mf(written, solved, vid) {
  var failed = function (error) {
    console.error('3MF Download Error:', error);
    asyncNs.exports.failed('3mf', vid, error);
  };
  try {
    Promise.resolve(written()).then(function (blob) {
      download(blob, fileName(documentName(solved)) + '.3mf');
      asyncNs.exports.ended('3mf', vid);
    }).catch(failed);
  } catch (error) {
    failed(error);
  }
}

// What `deliver` takes for an aim, made in the page from the solid: the solid itself for a view,
// the written file for an export. The geometry worker writes the same files with the same writers.
function madeHere(aim, solid, solved) {
  if (aim === 'stl') return function () { return QUVO3D.watertight.stl(solid()); };
  if (aim === '3mf') return function () { return QUVO3D['3mf'].exportCSG(solid(), { unit: 'millimeter', name: documentName(solved) }); };
  return solid;
}

function hasOwnColours(csg) {
  return csg.polygons.some(function (polygon) { return polygon.shared && polygon.shared.color; });
}

// The opacity of the object's colour (quvo-colortext.js): a fully transparent object whose
// polygons carry their own colours shows those colours.
function opacityOf(object, csg) {
  return QUVO3D.colorText.shownOpacity(QUVO3D.colorText.objectLook(object).opacity, hasOwnColours(csg));
}

function show(solid, solved, vid) {
  var view = QUVO3D.threem;
  if (!view || typeof view.addCSGObject !== 'function') return;
  try {
    var csg = solid();
    var meshes = THREE.CSG.fromCSG(csg);
    if (vid === '_all_') {
      QUVO3D.utils.callIfFunction('QUVO3D.panel.preview.showMesh', meshes);
    } else {
      view.addCSGObject(vid, meshes, opacityOf(findObject(solved, vid), csg));
    }
  } catch (error) {
    console.error('Three.js Conversion Error (' + vid + '):', error);
    QUVO3D.utils.callIfFunction(view.setErrorState, vid, error && error.message);
  }
}

asyncNs._delivery = {
  currentDocument: currentDocument,
  belongsToCurrentDocument: belongsToCurrentDocument,
  isHidden: isHidden,
  solvedCopy: solvedCopy,
  documentName: documentName,
  // `made` is a function that gives the solid of a view, or the file of an export ("stl": a blob;
  // "3mf": a blob or a promise of one), so that rebuilding or writing it fails inside the aim's
  // own error handling.
  deliver: function (aim, made, solved, vid) {
    if (aim === 'stl') downloadStl(made, baseName(solved, vid), aim, vid);
    else if (aim === '3mf') download3mf(made, solved, vid);
    else show(made, solved, vid);
  },
  // The same for a solid evaluated in the page: exports are written here.
  deliverSolid: function (aim, solid, solved, vid) {
    asyncNs._delivery.deliver(aim, madeHere(aim, solid, solved), solved, vid);
  },
  downloadStl: downloadStl,
  messageOf: messageOf,
  // The end of a view or export that failed for good; `timedOut` when it was cut off for taking
  // too long.
  failed: function (prefix, vid, aim, error, timedOut) {
    console.error(prefix, error);
    if (QUVO3D.threem) QUVO3D.utils.callIfFunction(QUVO3D.threem.setErrorState, vid, messageOf(error));
    if (aim === 'stl' || aim === '3mf') asyncNs.exports.failed(aim, vid, error);
    else viewFailed(vid, error, timedOut === true);
  },
};
