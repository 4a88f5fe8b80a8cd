// The outline worker of the geometry engine addon: makes the rings of text and SVG objects off the
// page's thread. Laying out a text of many thousand characters or reading a drawing of many
// thousand shapes takes seconds to minutes, and the engine needs those rings before it can build;
// made in the page, they would freeze it for as long.
//
// `QUVO3D.engineOutlineWorker.prepare(document, vid)` sets the worker on every outline of the
// document that is not kept yet, and gives null when the build of `vid` needs none of those (or no
// worker can be had: the request preparation then makes them in the page), or a promise that
// settles once the worker has made the ones it needs and the preparation keeps them; without a vid
// the build needs them all. So the views of a project's other objects are built while its texts
// are laid out. `start()` starts the worker ahead of the first outline: it reads a megabyte of
// scripts first, and a worker's start waits for turns of the page's thread, which the page's
// start-up and first frames fill for seconds. `madeHere(key)` tells the preparation which outlines are under way in the worker.
// The rings come back as flat typed arrays whose buffers move to the page (see cagToPolygons in
// preprocess.js), so that the page spends no time on millions of points. Requests for the same
// outline share one job. An outline the worker fails on is left to the page, which then reports the
// failure as it always does; a worker that crashes or cannot be started leaves all outlines to the
// page from then on.
//
// The worker is a classic Web Worker that reads the page's own script elements (the CSG library,
// polygon-clipping, opentype.js, the helpers, the solver, the engraving module, the evaluator and
// the request preparation), joined into one script, so it makes exactly the rings the page would
// make.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var SCRIPTS = ['csg-1', 'csg-2-formats', 'stl-parser', 'quvo-utils', 'polygon-clipping', 'opentype', 'parameter', 'engrave', 'quvo-csg',
  'csg-maniquvoinapp-preprocess'];

// The worker's handle (quvo-workers.js) while it runs.
var worker = null;
var unavailable = false;
var nextId = 1;
// id -> {entry, settle}
var jobs = new Map();
// key -> promise of the job that makes it
var underWay = new Map();
// keys the worker failed on, left to the page
var leftToPage = new Set();

// Runs inside the worker. Its first message is the joined scripts, evaluated as the worker's global
// code; the jobs follow it in order. The scripts come as text rather than from a blob address: a
// worker reads such an address through loads the page's thread takes part in, and while start-up
// holds that thread, the worker would wait there for a second and more.
function outlineWorkerMain() {
  'use strict';
  function answer(data) {
    var reply = { id: data.id, rings: null, error: null };
    try {
      reply.rings = self.QUVO3D.enginePreprocess.makeOutline(data.source, self.QUVO3D.engrave);
    } catch (error) {
      reply.error = (error && error.message) || String(error);
    }
    self.postMessage(reply, reply.rings ? [reply.rings.coords.buffer, reply.rings.offsets.buffer] : []);
  }
  self.onmessage = function (event) {
    // Indirect, so the scripts run as global code, as the page runs them.
    (0, self.eval)(event.data.libraries);
    self.onmessage = function (next) {
      answer(next.data);
    };
  };
}

function settleAll() {
  var open = Array.from(jobs.values());
  jobs.clear();
  open.forEach(function (job) {
    leftToPage.add(job.entry.key);
    job.settle();
  });
}

function giveUp(reason, detail) {
  console.warn('[CSG_maniquvoinapp] Outline-Worker ' + reason + ', Umrisse entstehen im Fenster:', detail);
  unavailable = true;
  if (worker) worker.end();
  worker = null;
  settleAll();
}

function started() {
  if (worker || unavailable) return worker;
  try {
    if (!QUVO3D.workers.supported()) throw new Error('keine Web Worker');
    var texts = SCRIPTS.map(function (id) {
      var element = document.getElementById(id);
      if (!element) throw new Error('Skript "' + id + '" fehlt');
      return element.textContent;
    });
    worker = QUVO3D.workers.start({
      source: '(' + outlineWorkerMain.toString() + ')();',
      onMessage: function (data) {
        var reply = data || {};
        var job = jobs.get(reply.id);
        if (!job) return;
        jobs.delete(reply.id);
        if (reply.error === null) QUVO3D.enginePreprocess.keepOutline(job.entry, reply.rings);
        else leftToPage.add(job.entry.key);
        job.settle();
      },
      onError: function (message, event) {
        giveUp('abgestuerzt', message || event);
      },
    });
    worker.post({ libraries: texts.join('\n') });
  } catch (error) {
    giveUp('nicht verfuegbar', error);
    return null;
  }
  return worker;
}

function make(entry) {
  if (underWay.has(entry.key)) return underWay.get(entry.key);
  var id = nextId++;
  var made = new Promise(function (settle) {
    jobs.set(id, { entry: entry, settle: settle });
  }).then(function () {
    underWay.delete(entry.key);
  });
  underWay.set(entry.key, made);
  try {
    worker.post({ id: id, source: entry.source });
  } catch (error) {
    jobs.delete(id);
    underWay.delete(entry.key);
    leftToPage.add(entry.key);
    return Promise.resolve();
  }
  return made;
}

function prepare(documentValue, vid) {
  var preparation = QUVO3D.enginePreprocess;
  if (unavailable || !preparation) return null;
  // Every request of a regeneration asks; the document is looked through once per turn.
  var missing = QUVO3D.turnMemo.get(documentValue, 'missingOutlines', preparation.missingOutlines)
    .filter(function (entry) { return !leftToPage.has(entry.key); });
  if (missing.length === 0 || !started()) return null;
  var jobs = missing.map(make);
  var needed = vid === undefined ? null : preparation.madeFrom(documentValue, vid);
  var waitingFor = jobs.filter(function (job, index) {
    return !needed || missing[index].owners.some(function (owner) { return needed.has(owner); });
  });
  return waitingFor.length === 0 ? null : Promise.all(waitingFor).then(function () {});
}

function madeHere(key) {
  return underWay.has(key);
}

QUVO3D.engineOutlineWorker = {
  start: function () { started(); },
  prepare: prepare,
  madeHere: madeHere,
};
