// `QUVO3D.async.generate`, the one entry for solids, and `QUVO3D.csg.generateAll`. A request is
// solved on the page thread, queued as a job and evaluated in the geometry worker, or in the page
// when there is no worker; the result is delivered by aim. A failed view is tried again at once on a
// fresh worker and then in delayed waves at falling resolutions (32, 24, 16), failures within 2 s
// sharing one wave; a failed export is tried once more. The last attempt of a view may take as long
// as an export, so that a heavy object that would finish is not cut off by the watchdog every time;
// once the page is being left, nothing is computed any more.
//
// A view shows only what belongs to the open document as it is now: a result whose request came
// before the last clearing of the view queue (a document change) is dropped, and so is one for an
// object that was deleted or hidden meanwhile. Every view request of an object gets a serial
// number, and a retry or a wave whose request is no longer the newest one of its object is dropped,
// so that a late failure cannot bring back an older edit. Results of one object arrive in the order
// of their requests, so the newest one is shown last.
//
// Every internal call reaches `generate` through the namespace when it is made, since an engine
// addon may install its own in its place and fall back to this one.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

var VIEW_RESOLUTION = 32;
var WAVE_MS = 2000;
var LAST_VIEW_ATTEMPT = 4;

var serialCounter = 0;
// vid -> serial of the newest view request of the object
var newestView = new Map();
// vid -> {file, nextAttempt, serial, generation}
var wave = new Map();
var waveTimer = null;

function isView(aim) {
  return !aim || aim === 'threem';
}

function waveResolution(attempt) {
  if (attempt <= 2) return 32;
  return attempt === 3 ? 24 : 16;
}

// The text between the first "!" and the next one, or "model".
function downloadName(aim) {
  var start = aim.indexOf('!');
  if (start === -1) return 'model';
  var end = aim.indexOf('!', start + 1);
  var name = aim.substring(start + 1, end === -1 ? aim.length : end);
  return name === '' ? 'model' : name;
}

function isStale(vid, serial, generation) {
  return generation !== asyncNs.viewQueue.generation || newestView.get(vid) !== serial;
}

// A view request that a newer one of its object, or a document change, has overtaken.
function outdated(request) {
  return isView(request.aim) && isStale(request.vid, request.serial, request.generation);
}

function stillShown(request) {
  var delivery = asyncNs._delivery;
  if (request.generation !== asyncNs.viewQueue.generation || !delivery.belongsToCurrentDocument(request.vid)) return false;
  var live = delivery.currentDocument();
  return !delivery.isHidden(live === undefined ? request.file : live, request.vid);
}

// The first attempt of a view holds its object's place in the view queue until it ends.
function release(request) {
  if (isView(request.aim) && request.attempt === 0 && request.generation === asyncNs.viewQueue.generation) {
    asyncNs.viewQueue.notifyDone(request.vid);
  }
}

function solidOf(request) {
  return QUVO3D.csgFromCAG(QUVO3D.csgOps(request.solved, request.vid, request.resolution));
}

function runWave() {
  waveTimer = null;
  var due = [];
  wave.forEach(function (entry, vid) {
    if (!isStale(vid, entry.serial, entry.generation)) due.push({ vid: vid, entry: entry });
  });
  wave.clear();
  if (due.length === 0) return;
  asyncNs._worker.markHeavy();
  QUVO3D.log.debug('[QUVO3D.async] Fertigstellungs-Welle fuer ' + due.length + ' Objekt(e) eingeplant.');
  due.forEach(function (item) {
    try {
      QUVO3D.async.generate(item.entry.file, item.vid, 'threem', waveResolution(item.entry.nextAttempt), item.entry.nextAttempt);
    } catch (error) {
      console.error('[QUVO3D.async] Fertigstellungs-Welle: ' + item.vid + ':', error);
    }
  });
}

function planWave(request) {
  var next = request.attempt + 1;
  wave.set(request.vid, { file: request.file, nextAttempt: next, serial: request.serial, generation: request.generation });
  console.warn('[QUVO3D.async] ' + request.vid + ' fehlgeschlagen - Fertigstellungs-Welle eingeplant (naechste Aufloesung ' + waveResolution(next) + ').');
  if (waveTimer === null) waveTimer = setTimeout(runWave, WAVE_MS);
}

// What a successful reply carries for `deliver`: the solid of a view, the written file of an export.
function madeOf(request, data) {
  if (isView(request.aim)) return function () { return CSG.fromCompactBinary(data.csgData); };
  return function () {
    if (data.writeError) throw new Error(data.writeError);
    return data.file;
  };
}

function onReply(request, data) {
  var view = isView(request.aim);
  asyncNs._worker.countSolid(data);
  if (!data.error) {
    if (view && !outdated(request)) wave.delete(request.vid);
    release(request);
    if (view && !stillShown(request)) return;
    asyncNs._delivery.deliver(request.aim, madeOf(request, data), request.solved, request.vid);
    return;
  }
  if (request.attempt === 0) {
    // The fresh worker must exist before the object is released: its next request runs there.
    asyncNs._worker.recycle('error-retry');
    release(request);
    if (outdated(request)) return;
    QUVO3D.async.generate(request.file, request.vid, request.aim, request.resolution, 1);
    return;
  }
  if (outdated(request)) return;
  if (view && request.attempt <= 3) {
    planWave(request);
    return;
  }
  asyncNs._delivery.failed('CSG Worker Error (' + request.vid + '):', request.vid, request.aim, data.error, data.timedOut);
}

function evaluateHere(request) {
  var solid;
  try {
    solid = solidOf(request);
  } catch (error) {
    asyncNs._delivery.failed('CSG Error (sync):', request.vid, request.aim, error);
    release(request);
    return;
  }
  if (!isView(request.aim) || stillShown(request)) {
    asyncNs._delivery.deliverSolid(request.aim, function () { return solid; }, request.solved, request.vid);
  }
  release(request);
}

function runJob(request) {
  var view = isView(request.aim);
  if (asyncNs._worker.leaving() || (view && (outdated(request) || !asyncNs._delivery.belongsToCurrentDocument(request.vid)))) {
    release(request);
    return;
  }
  if (!asyncNs._worker.ensure()) {
    evaluateHere(request);
    return;
  }
  var message = { file: request.solved, vid: request.vid, aim: request.aim, resolution: request.resolution };
  if (request.aim === '3mf') message.name = asyncNs._delivery.documentName(request.solved);
  asyncNs._worker.request(
    message,
    function (data) { onReply(request, data); },
    !view || request.attempt >= LAST_VIEW_ATTEMPT
  );
}

asyncNs.generate = function (file, vid, aim, resolution, attempt) {
  var delivery = asyncNs._delivery;
  var request = {
    file: file,
    vid: vid,
    aim: aim,
    resolution: resolution,
    attempt: attempt || 0,
    generation: asyncNs.viewQueue.generation,
    serial: null,
    solved: null,
  };
  var view = isView(aim);
  var exportAim = aim === 'stl' || aim === '3mf';
  var downloadAim = !view && !exportAim && typeof aim === 'string' && aim.indexOf('download') !== -1;
  if (!view && !exportAim && !downloadAim) return;
  // An ignored view request gives its object's place in the view queue back at once.
  if ((view && !delivery.belongsToCurrentDocument(vid)) || delivery.isHidden(file, vid)) {
    release(request);
    if (exportAim && delivery.isHidden(file, vid)) asyncNs.exports.failed(aim, vid, new Error(QUVO3D.locale.text('exports.hidden', 'Das Objekt ist ausgeblendet; ausgeblendete Objekte werden nicht exportiert.')));
    return;
  }
  if (view) {
    if (request.attempt === 0) newestView.set(vid, ++serialCounter);
    request.serial = newestView.get(vid);
  }
  try {
    request.solved = delivery.solvedCopy(file);
  } catch (error) {
    delivery.failed('CSG Error:', vid, aim, error);
    release(request);
    return;
  }
  if (downloadAim) {
    delivery.downloadStl(function () { return QUVO3D.watertight.stl(solidOf(request)); }, downloadName(aim), aim, vid);
    return;
  }
  asyncNs._jobs.enqueue(function () { runJob(request); });
};

QUVO3D.csg = QUVO3D.csg || {};

QUVO3D.csg.generateAll = function (file) {
  var view = QUVO3D.threem;
  // The 3D view's clearing clears the view queue; without a view the queue still must forget the
  // old document's requests.
  if (view && typeof view.clear === 'function') view.clear();
  else asyncNs.viewQueue.clear();
  var objects = file && Array.isArray(file.objects) ? file.objects : [];
  QUVO3D.async.requestViews(file, objects.filter(function (object) {
    return object && object.type !== 'parameter' && (object.visible === true || object.visible === undefined);
  }).map(function (object) { return object.vid; }), VIEW_RESOLUTION);
  QUVO3D.utils.callIfFunction(view && view.scheduleAutoFit);
  QUVO3D.utils.callIfFunction(QUVO3D.editor2d && QUVO3D.editor2d.refresh, file);
};
