// The frame of the geometry engine addon's generation functions, shared by both engine modes:
// `QUVO3D.engineRequests.replacements(kept, engine)` gives `generate`, `generateCAGs`,
// `generateStlBuffers` and `writeFile` with the signatures of the page's own (`kept`), which they
// call while the addon is not ready and where the engine road gives up. `writeFile` takes over the
// mesh formats' files (OBJ, PLY, AMF): the engine builds every object they hold, and the page's
// writer, handed those meshes, writes them, so that these files hold the triangles of the engine's
// STL and 3MF and of the view; any other writer, and a failed engine build, stay with the page. The frame settles the arguments, skips
// hidden objects (answering their view requests at once), hands the preview's download to the page,
// pre-processes the document once per call and reports lists in the order of the vids; it also
// holds what both modes tell the view and the user when a view comes out empty or the engine fails
// on it, and when an export has nothing to write. `engine` (native or WASM) does the engine work:
//
//   engine.generate(request, vid, aim, resolution, fallback)
//   engine.outlines(request, vids, segments) -> list of {vid, cag}, or a promise of it
//   engine.stlEntries(request, vids, segments) -> one promise of {vid, stlBuffer, error} per vid
//   engine.partMeshes(request, vids, segments) -> a promise of [{vid, mesh}], each object built by
//     itself, `mesh` a decoded mesh or null when the object makes nothing (the engine has told the
//     user of a bound that emptied it); it rejects when a build fails
//
// A request is {document (the working copy), json, outlines, name (the model name)}: `json` names
// the text and SVG rings by their place in `outlines` (flat typed arrays, see preprocess.js), which
// go to the engine beside the text; `selfContainedJson(request)` is the text with the rings inside.
// The requests of one turn for one document state share one request (quvo-turnmemo.js): opening a
// project asks for every object's view at once, and preparing and writing out the whole document
// for each of them would make the cost grow with the square of the number of objects. The engine
// road reads a vid as text, so a vid of another kind is refused here with a message that says so.
//
// Text and SVG outlines that are not made yet are made by the outline worker first
// (outline-worker.js); a call that needs them goes on when they are there, so its effect (a view, a
// download, a callback) may come after it has returned. A view or export of one object waits only
// for the outlines that object is made from; meanwhile the preparation leaves the others out.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var ADDON_NAME = 'CSG_maniquvoinapp';
var LOG_PREFIX = '[' + ADDON_NAME + ']';
var OUTLINE_RESOLUTION = 32;
var DEFAULT_RESOLUTION = 64;
var SEGMENTS_PER_RESOLUTION = 3;

function isReady() {
  var registry = window.QUVO3Daddons;
  return !!registry && !!registry[ADDON_NAME] && registry[ADDON_NAME].status === 'ready';
}

function segmentsFor(resolution) {
  return SEGMENTS_PER_RESOLUTION * (resolution || DEFAULT_RESOLUTION);
}

function objectsOf(documentValue) {
  return documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
}

function hiddenVids(documentValue) {
  var hidden = new Set();
  objectsOf(documentValue).forEach(function (object) {
    if (object && object.visible === false) hidden.add(object.vid);
  });
  return hidden;
}

function isHiddenTopLevel(documentValue, vid) {
  return QUVO3D.turnMemo.get(documentValue, 'engineHidden', hiddenVids).has(vid);
}

// The refusal of a vid that is no text, or null.
function vidProblem(vid) {
  return typeof vid === 'string' ? null : QUVO3D.locale.text('views.vidNoText', 'Die Objekt-ID {vid} ist kein Text; die Engine kann das Objekt nicht erzeugen.', { vid: JSON.stringify(vid) });
}

// The objects that are built on their own: visible, not parameters, with a vid.
function buildableObjects(documentValue) {
  return objectsOf(documentValue).filter(function (object) {
    return object && object.visible !== false && object.type !== 'parameter' && typeof object.vid === 'string' && object.vid !== '';
  });
}

// [vid, name, colour] per part of a whole-document 3MF.
function partEntries(documentValue) {
  return buildableObjects(documentValue).map(function (object) {
    var color = object.color && typeof object.color.color === 'string' ? object.color.color : '';
    return [object.vid, typeof object.name === 'string' && object.name !== '' ? object.name : object.vid, color];
  });
}

function preprocessing() {
  return QUVO3D.enginePreprocess || null;
}

function outlineWorker() {
  var outlines = QUVO3D.engineOutlineWorker;
  return outlines && typeof outlines.prepare === 'function' ? outlines : null;
}

function prepare(documentValue) {
  return QUVO3D.turnMemo.get(documentValue, 'engineRequest', function () {
    var prep = preprocessing();
    var outlines = outlineWorker();
    var working = prep ? prep.preprocessDocument(documentValue, outlines ? outlines.madeHere : undefined) : documentValue;
    var text = prep ? prep.requestText(working) : { json: JSON.stringify(working), outlines: [] };
    return { document: working, json: text.json, outlines: text.outlines, name: QUVO3D.engineResults.modelName(working) };
  });
}

// The request's document as one text that carries its outlines itself, for the engines that are
// handed text only; written once per request, and only when there are outlines.
function selfContainedJson(request) {
  if (request.outlines.length === 0) return request.json;
  if (typeof request.selfContained !== 'string') request.selfContained = preprocessing().selfContainedText(request.document);
  return request.selfContained;
}

// Runs fn once the outlines that the build of `vid` needs (without a vid: all the document's) are
// made; at once (with fn's result) when they are.
function whenOutlinesReady(documentValue, vid, fn) {
  var outlines = outlineWorker();
  var waiting = outlines ? outlines.prepare(documentValue, vid) : null;
  if (!waiting) return fn();
  waiting.then(function () { whenOutlinesReady(documentValue, vid, fn); });
  return undefined;
}

// The engine's failure in the user's language: the engine writes its reasons in German (for the
// geometry tool and the console as well), from the texts of the locale tables' "engine" section.
function failureText(failure) {
  return QUVO3D.locale.fromGerman(String(failure), 'engine');
}

// Tells the user which object a bound of the engine kept from being made, or which file of it the
// engine could not use.
function reportFailure(failure) {
  if (!failure) return;
  var text = QUVO3D.locale.text('views.boundFailed', 'Objekt konnte nicht erzeugt werden: {reason}', { reason: failureText(failure) });
  console.error(LOG_PREFIX + ' ' + text);
  showNotice(text);
}

function showNotice(text) {
  if (QUVO3D.notice && typeof QUVO3D.notice.show === 'function') QUVO3D.notice.show(text);
  else QUVO3D.engineResults.showEngineAlert(text);
}

// The view's uid of a build: the whole document is shown as the preview.
function viewUid(vid) {
  return vid === '_all_' ? '_preview_' : vid;
}

// A view that came out empty leaves nothing of the object's last shape in the view, which the files
// would not hold either; its row says it is empty, or names the bound that ended the build.
function showEmptyView(vid, failure) {
  if (failure) QUVO3D.utils.callIfFunction('QUVO3D.threem.setErrorState', viewUid(vid), failureText(failure));
  else QUVO3D.utils.callIfFunction('QUVO3D.threem.setEmptyState', viewUid(vid));
}

function objectName(documentValue, vid) {
  var found = QUVO3D.turnMemo.objectByVid(documentValue, vid);
  return found && typeof found.name === 'string' && found.name !== '' ? found.name : String(vid);
}

// The engine failed on a view: the user learns which object and why, its row is marked and its last
// shape leaves the view; the page's own evaluator then tries (the caller's fallback), and what it
// builds is shown.
function engineViewFailed(documentValue, vid, error) {
  var message = QUVO3D.engineResults.messageOf(error);
  var name = vid === '_all_' ? String(QUVO3D.ui.localeText('mainMenu.preview', 'Vorschau')) : objectName(documentValue, vid);
  showNotice(QUVO3D.locale.text('views.engineFailed', 'Objekt „{name}“: die Geometrie-Engine ist gescheitert ({reason}); es wird ersatzweise im Programm berechnet.',
    { name: name, reason: message }));
  QUVO3D.utils.callIfFunction('QUVO3D.threem.setErrorState', viewUid(vid), String(message));
}

// An export that came out empty ends its run, and the user hears why: from the bound of the engine
// that emptied it, when one was `told` already, or else that the object makes no solid.
function emptyExport(documentValue, vid, aim, told) {
  QUVO3D.engineResults.exportEnded(aim, vid);
  if (told) return;
  var name = vid === '_all_' ? QUVO3D.engineResults.modelName(documentValue) : objectName(documentValue, vid);
  showNotice(QUVO3D.locale.text('exports.noBody', '„{name}“ ergibt keinen Körper; es wurde keine Datei geschrieben.', { name: name }));
}

// Whether a view build asks the engine for per-vertex colours; the whole document never does.
function wantsColors(request, vid) {
  var prep = preprocessing();
  return vid !== '_all_' && !!prep && prep.needsSourceColors(request.document, vid) === true;
}

function isViewAim(aim) {
  return !aim || aim === 'threem';
}

function callQuietly(fn, self, args) {
  try {
    return typeof fn === 'function' ? fn.apply(self, args) : undefined;
  } catch (error) {
    return undefined;
  }
}

function isExportAim(aim) {
  return aim === 'stl' || aim === '3mf';
}

function notifyDone(vid) {
  QUVO3D.utils.callIfFunction('QUVO3D.async.viewQueue.notifyDone', vid);
}

// Fills the list by position as the entries settle; progress and the end are reported once each.
function collectStlEntries(vids, entryPromises, onProgress, onDone) {
  var list = new Array(vids.length);
  var done = 0;
  entryPromises.forEach(function (promise, index) {
    promise.then(function (entry) {
      list[index] = entry;
      done++;
      callQuietly(onProgress, undefined, [entry.vid, done, vids.length]);
      if (done === vids.length) callQuietly(onDone, undefined, [list]);
    });
  });
}

// `started` (optional) settles when the addon's start has ended; calls made before wait for it and
// then take the road chosen by then.
function replacements(kept, engine, started) {
  var starting = !!started;
  if (started) started.then(function () { starting = false; });
  function afterStart(fn, self, args) {
    started.then(function () { fn.apply(self, args); });
    return undefined;
  }

  function generate(documentValue, vid, aim, resolution) {
    var self = this;
    var args = arguments;
    if (starting) return afterStart(generate, self, args);
    if (!isReady()) return kept.generate.apply(self, args);
    if (isHiddenTopLevel(documentValue, vid)) {
      // The page's own generation tells the user that a hidden object is not exported.
      if (isExportAim(aim)) return kept.generate.apply(self, args);
      // Nothing is built for a hidden object; its place in the view queue is given back at once.
      if (isViewAim(aim)) notifyDone(vid);
      return undefined;
    }
    if (typeof aim === 'string' && aim.indexOf('download') !== -1) return kept.generate.apply(self, args);
    var fallback = function () { return callQuietly(kept.generate, self, args); };
    var problem = vidProblem(vid);
    if (problem) {
      console.error(LOG_PREFIX + ' generate error:', problem);
      return fallback();
    }
    return whenOutlinesReady(documentValue, vid, function () {
      try {
        return engine.generate(prepare(documentValue), vid, aim, resolution, fallback);
      } catch (error) {
        console.error(LOG_PREFIX + ' generate error:', error);
        if (isViewAim(aim)) engineViewFailed(documentValue, vid, error);
        return fallback();
      }
    });
  }

  function generateCAGs(documentValue, vids, resolution, callback) {
    if (starting) return afterStart(generateCAGs, this, arguments);
    if (!isReady()) return kept.generateCAGs.apply(this, arguments);
    if (typeof callback !== 'function' && typeof resolution === 'function') {
      callback = resolution;
      resolution = OUTLINE_RESOLUTION;
    }
    resolution = resolution || OUTLINE_RESOLUTION;
    var deliver = function (list) { QUVO3D.utils.callIfFunction(callback, list); };
    if (!Array.isArray(vids) || vids.length === 0) {
      deliver([]);
      return undefined;
    }
    var self = this;
    whenOutlinesReady(documentValue, undefined, function () {
      var outlines;
      try {
        outlines = engine.outlines(prepare(documentValue), vids, segmentsFor(resolution));
      } catch (error) {
        console.error(LOG_PREFIX + ' generateCAGs error:', error);
        try {
          kept.generateCAGs.call(self, documentValue, vids, resolution, callback);
        } catch (fallbackError) {
          deliver([]);
        }
        return;
      }
      if (outlines && typeof outlines.then === 'function') outlines.then(deliver);
      else deliver(outlines);
    });
    return undefined;
  }

  function generateStlBuffers(documentValue, vids, resolution, onProgress, onDone) {
    if (starting) return afterStart(generateStlBuffers, this, arguments);
    if (!isReady()) {
      if (typeof kept.generateStlBuffers === 'function') return kept.generateStlBuffers.apply(this, arguments);
      callQuietly(onDone, undefined, [[]]);
      return undefined;
    }
    if (!Array.isArray(vids) || vids.length === 0) {
      callQuietly(onDone, undefined, [[]]);
      return undefined;
    }
    whenOutlinesReady(documentValue, undefined, function () {
      var entries;
      try {
        entries = engine.stlEntries(prepare(documentValue), vids, segmentsFor(resolution));
      } catch (error) {
        console.error(LOG_PREFIX + ' generateStlBuffers error:', error);
        callQuietly(onDone, undefined, [[]]);
        return;
      }
      collectStlEntries(vids, entries, onProgress, onDone);
    });
    return undefined;
  }

  // The page's writer gets the engine's meshes of the objects its files hold; without any such
  // object the writer itself tells the user that there is nothing to export.
  function writeFile(documentValue, writer, options, done) {
    var self = this;
    var args = arguments;
    if (starting) return afterStart(writeFile, self, args);
    var meshFiles = QUVO3D.meshFiles;
    if (!isReady() || writer !== 'mesh' || !meshFiles || typeof engine.partMeshes !== 'function') return kept.writeFile.apply(self, args);
    var vids = meshFiles.exportedObjects(documentValue).map(function (object) { return object.vid; });
    if (vids.length === 0 || vids.some(vidProblem)) return kept.writeFile.apply(self, args);
    var resolution = (options && options.resolution) || meshFiles.RESOLUTION;
    whenOutlinesReady(documentValue, undefined, function () {
      Promise.resolve().then(function () {
        return engine.partMeshes(prepare(documentValue), vids, segmentsFor(resolution));
      }).then(function (meshes) {
        kept.writeFile.call(self, documentValue, writer, Object.assign({}, options, { meshes: meshes }), done);
      }, function (error) {
        console.error(LOG_PREFIX + ' mesh export error:', error);
        kept.writeFile.apply(self, args);
      });
    });
    return undefined;
  }

  return { generate: generate, generateCAGs: generateCAGs, generateStlBuffers: generateStlBuffers, writeFile: writeFile };
}

QUVO3D.engineRequests = {
  replacements: replacements,
  selfContainedJson: selfContainedJson,
  segmentsFor: segmentsFor,
  partEntries: partEntries,
  buildableObjects: buildableObjects,
  wantsColors: wantsColors,
  notifyDone: notifyDone,
  vidProblem: vidProblem,
  reportFailure: reportFailure,
  showEmptyView: showEmptyView,
  engineViewFailed: engineViewFailed,
  emptyExport: emptyExport,
};
