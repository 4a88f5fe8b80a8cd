// The geometry worker and its life cycle. The worker is assembled at run time from the texts of the
// page's own script elements (the CSG library, its format writers, the STL reader, the helpers, the
// evaluator, the solver, the ZIP library and the mesh file writers) plus the message handler below,
// so it runs exactly the code the page runs. It answers three requests: one solid or a list of
// outlines, with compact typed arrays whose buffers are transferred to the page, and a file of a
// writer of `QUVO3D.fileWriters` (the mesh formats' files), as a blob. A solid asked for
// as an export ("stl" or "3mf") comes back as the written file instead: its watertight repair and
// its writing take seconds for a large model, which the page thread must not spend.
//
// To give the evaluator's memory back, the worker is ended and made anew (recycled) after 10 solids,
// after a large solid, after a failure, after 30 s without requests, on a crash, when a request
// takes too long, and when the page unloads. Whatever a recycle cuts off is answered at once with an
// error, so that no caller waits for a reply that cannot come. A worker that dies before it has
// loaded its scripts counts as a start failure; after a few in a row the page gives up on workers
// and evaluates in the page instead. Once the page is being left, no worker is started any more.
//
// A worker keeps the last document it was sent: the requests of one regeneration share one solved
// document (see quvo-turnmemo.js), which then travels to each worker once instead of once per object.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

var SCRIPTS = [
  { id: 'csg-1', required: true },
  { id: 'csg-2-formats', required: true },
  { id: 'stl-parser', required: true },
  { id: 'quvo-utils', required: true },
  { id: 'polygon-clipping', required: false },
  { id: 'opentype', required: false },
  { id: 'engrave', required: false },
  { id: 'quvo-csg', required: true },
  { id: 'parameter', required: true },
  { id: 'jszip', required: true },
  { id: 'quvo-watertight', required: true },
  { id: 'quvo-3mf', required: true },
  { id: 'export-mesh-formats', required: false },
  { id: 'export-mesh-files', required: false },
];
var RECYCLE_LIMIT = 10;
var HEAVY_LIMIT = 102400;
var IDLE_MS = 30000;
var MAX_START_FAILURES = 3;
// Beyond these a request counts as hung and its worker is ended. Exports may ask for thousands of
// segments per circle and take minutes; views and outlines far less.
var QUICK_PATIENCE_MS = 60000;
var LONG_PATIENCE_MS = 600000;

// The running worker, made by `start` when a request needs one (see quvo-workers.js).
var geometryWorker = QUVO3D.workers.restartable(start);
var workerUrl = null;
// The document the current worker holds from an earlier request.
var heldDocument = null;
var leaving = false;
var disabled = false;
var started = false;
var startFailures = 0;
var seqCounter = 0;
// seq -> {vid, op, onReply, cancelWatchdog}
var outstanding = new Map();
var cancelIdle = null;
var solidReplies = 0;
var heavy = false;

// The worker's side: runs inside the worker, after the joined scripts; all it keeps between messages
// is the last document it was sent, for the requests that come without one. It reaches nothing of
// this file, only what the scripts defined in the worker.
function workerMain() {
  'use strict';
  var ns = self.QUVO3D;
  var held = null;

  function buffersOf(compact) {
    var buffers = [];
    Object.keys(compact).forEach(function (key) {
      var value = compact[key];
      if (ArrayBuffer.isView(value) && buffers.indexOf(value.buffer) === -1) buffers.push(value.buffer);
    });
    return buffers;
  }

  function outlines(data) {
    var buffers = [];
    var results = data.vids.map(function (vid) {
      var outline = null;
      try {
        outline = ns.csgOps(data.file, vid, data.resolution || 32, '2d');
      } catch (error) {
        outline = null;
      }
      if (!outline || !outline.sides || outline.sides.length === 0) return { vid: vid, cagData: null };
      var compact = outline.toCompactBinary();
      buffers = buffers.concat(buffersOf(compact));
      return { vid: vid, cagData: compact };
    });
    self.postMessage({ op: 'cag-list', results: results, seq: data.seq }, buffers);
  }

  // The file of an export, a blob; a failure of the writing (not of the evaluation) is answered as
  // `writeError`, so that the page reports it as the export's failure without evaluating again.
  function exportFile(data, csg) {
    var written = Promise.resolve().then(function () {
      if (data.aim === 'stl') return ns.watertight.stl(csg);
      return ns['3mf'].exportCSG(csg, { unit: 'millimeter', name: data.name });
    });
    return written.then(function (file) {
      self.postMessage({ vid: data.vid, file: file, aim: data.aim, seq: data.seq });
    }, function (error) {
      self.postMessage({ vid: data.vid, writeError: (error && error.message) || String(error), aim: data.aim, seq: data.seq });
    });
  }

  function solid(data) {
    var csg = ns.csgFromCAG(ns.csgOps(data.file, data.vid, data.resolution || 32));
    if (data.aim === 'stl' || data.aim === '3mf') return exportFile(data, csg);
    var compact = csg.toCompactBinary();
    self.postMessage({ vid: data.vid, csgData: compact, aim: data.aim, seq: data.seq }, buffersOf(compact));
    return undefined;
  }

  // A file of a writer of `QUVO3D.fileWriters`, {blob, name}, or the writer's failure.
  function writtenFile(data) {
    Promise.resolve().then(function () {
      var write = ns.fileWriters && ns.fileWriters[data.writer];
      if (typeof write !== 'function') throw new Error('Kein Dateischreiber "' + data.writer + '"');
      return write(data.file, data.options);
    }).then(function (written) {
      self.postMessage({ op: 'write', written: written, seq: data.seq });
    }, function (error) {
      self.postMessage({ op: 'write', error: (error && error.message) || String(error), seq: data.seq });
    });
  }

  self.onmessage = function (event) {
    var data = event.data;
    if (data.file === undefined) data.file = held;
    else held = data.file;
    if (data.op === 'write') {
      writtenFile(data);
      return;
    }
    if (data.op === 'cag-list') {
      try {
        outlines(data);
      } catch (error) {
        self.postMessage({ op: 'cag-list', error: (error && error.message) || 'CAG generation failed', results: [], seq: data.seq });
      }
      return;
    }
    try {
      // An export's file is written on a promise; the page sends nothing before its reply.
      return solid(data);
    } catch (error) {
      self.postMessage({ vid: data.vid, error: (error && error.message) || 'CSG Generation failed', seq: data.seq });
    }
    return undefined;
  };
  // Tells the page that every script has loaded: a worker that dies before this failed to start.
  self.postMessage({ op: 'ready' });
}

// The object address of the worker's source, made once: every worker of the page runs the same text.
function sourceUrl() {
  if (workerUrl) return workerUrl;
  var texts = [];
  for (var i = 0; i < SCRIPTS.length; i++) {
    var element = document.getElementById(SCRIPTS[i].id);
    if (!element && SCRIPTS[i].required) return null;
    texts.push(element ? element.textContent : '');
  }
  texts.push('(' + workerMain.toString() + ')();');
  workerUrl = QUVO3D.workers.scriptAddress(texts.join('\n'));
  return workerUrl;
}

function giveUp(message) {
  disabled = true;
  console.error(message);
}

function countStartFailure() {
  startFailures++;
  if (startFailures >= MAX_START_FAILURES) {
    giveUp('[QUVO3D.async] CSG Worker startet nicht (' + startFailures + ' Versuche) - alle Berechnungen laufen im Fenster.');
  }
}

// Makes the next worker; null when the page evaluates without one from now on, or this once.
function start() {
  if (disabled || leaving) return null;
  if (!QUVO3D.workers.supported()) {
    giveUp('Web Workers are not supported');
    return null;
  }
  var url;
  try {
    url = sourceUrl();
  } catch (error) {
    console.error('Failed to create CSG Worker:', error);
    countStartFailure();
    return null;
  }
  if (url === null) {
    disabled = true;
    console.warn('CSG Script tags not found - using sync fallback');
    return null;
  }
  var created;
  try {
    created = QUVO3D.workers.start({
      address: url,
      onMessage: function (data) {
        var reply = data || {};
        if (reply.op === 'ready') {
          started = true;
          startFailures = 0;
          return;
        }
        answer(reply.seq, reply);
      },
      onError: function (message) {
        var text = message || 'unbekannt';
        console.error('[QUVO3D.async] CSG Worker-Crash:', text);
        if (!started) countStartFailure();
        recycle('crash', 'CSG Worker-Crash: ' + text);
      },
      onMessageError: function () {
        console.error('[QUVO3D.async] CSG Worker-Crash:', 'unlesbare Antwort');
        recycle('crash', 'CSG Worker-Crash: unlesbare Antwort');
      },
    });
  } catch (error) {
    console.error('Failed to create CSG Worker:', error);
    countStartFailure();
    return null;
  }
  heldDocument = null;
  started = false;
  // A fresh worker holds nothing yet, whatever the last reply was.
  heavy = false;
  return created;
}

function stopIdleTimer() {
  if (cancelIdle) cancelIdle();
  cancelIdle = null;
}

function restartIdleTimer() {
  stopIdleTimer();
  var running = geometryWorker.current();
  if (!running) return;
  cancelIdle = running.after(IDLE_MS, function () {
    cancelIdle = null;
    if (outstanding.size === 0) recycle('idle');
  });
}

function answer(seq, data) {
  var entry = outstanding.get(seq);
  if (!entry) return;
  outstanding.delete(seq);
  if (entry.cancelWatchdog) entry.cancelWatchdog();
  asyncNs._jobs.answered(seq);
  if (outstanding.size === 0) restartIdleTimer();
  entry.onReply(data);
}

// Ends the worker; every request still outstanding is answered with `error`.
function recycle(reason, error) {
  stopIdleTimer();
  var cutOff = outstanding;
  outstanding = new Map();
  solidReplies = 0;
  heavy = false;
  heldDocument = null;
  asyncNs._jobs.release();
  // Ending the worker also ends the watchdogs of what it owed.
  if (geometryWorker.end()) {
    QUVO3D.log.debug('[QUVO3D.async] CSG Worker recycelt (' + reason + ') - Speicher freigegeben.');
  }
  var text = error || 'CSG Worker beendet (' + reason + ')';
  cutOff.forEach(function (entry, seq) {
    var reply = { seq: seq, vid: entry.vid, error: text };
    if (entry.timedOut) reply.timedOut = true;
    if (entry.op) reply.op = entry.op;
    if (entry.op === 'cag-list') reply.results = [];
    entry.onReply(reply);
  });
}

asyncNs._worker = {
  // The current worker, started when there is none; null when the page evaluates without one.
  ensure: function () {
    return geometryWorker.ensure();
  },
  // The page is being left: nothing is to be computed any more, in a worker or in the page.
  leaving: function () {
    return leaving;
  },
  // Posts `message` under the next seq and hands its reply, or the error that replaces it, to
  // `onReply` exactly once. A request without a reply within its patience (long for exports and
  // for a view's last attempt) ends the worker; the error reply then carries `timedOut`. The
  // message's `file` is left out when the worker holds that document already.
  request: function (message, onReply, long) {
    var watchdogMs = long ? LONG_PATIENCE_MS : QUICK_PATIENCE_MS;
    var seq = ++seqCounter;
    message.seq = seq;
    var file = message.file;
    if (file !== undefined && file === heldDocument) delete message.file;
    var entry = { vid: message.vid, op: message.op, onReply: onReply, cancelWatchdog: null };
    var running = geometryWorker.current();
    outstanding.set(seq, entry);
    stopIdleTimer();
    asyncNs._jobs.waitFor(seq);
    try {
      entry.cancelWatchdog = running.after(watchdogMs, function () {
        console.error('[QUVO3D.async] CSG Worker antwortet nicht nach ' + watchdogMs + ' ms (Auftrag ' + seq + ', ' + (message.vid || message.op) + ').');
        if (!started) countStartFailure();
        entry.timedOut = true;
        recycle('watchdog', 'CSG Worker Zeitlimit ueberschritten (' + Math.round(watchdogMs / 1000) + ' s)');
      });
      running.post(message);
      if (file !== undefined) heldDocument = file;
    } catch (error) {
      answer(seq, { seq: seq, vid: message.vid, op: message.op, results: [], error: 'CSG Worker: Auftrag nicht uebertragbar (' + ((error && error.message) || error) + ')' });
    }
    return seq;
  },
  // A reply that carries a solid or an export's file; one whose arrays (or file) are large means a
  // fresh worker for the next job. Replies with neither count nothing.
  countSolid: function (data) {
    var byteSize = 0;
    if (data.csgData) {
      Object.keys(data.csgData).forEach(function (key) {
        if (ArrayBuffer.isView(data.csgData[key])) byteSize += data.csgData[key].byteLength;
      });
    } else if (data.file) {
      byteSize = data.file.size;
    } else {
      return;
    }
    solidReplies++;
    if (byteSize >= HEAVY_LIMIT) heavy = true;
  },
  markHeavy: function () {
    heavy = true;
  },
  beforeJob: function () {
    if (!geometryWorker.current()) return;
    if (heavy) recycle('heavy-job');
    else if (solidReplies >= RECYCLE_LIMIT) recycle('periodic');
  },
  recycle: recycle,
};

asyncNs.terminate = function () {
  recycle('terminate');
};

// The cut-off requests are answered with errors, and their retries must not start a new worker on
// the way out. Only a leave that another listener cancels keeps the page working.
window.addEventListener('beforeunload', function (event) {
  leaving = true;
  QUVO3D.async.terminate();
  Promise.resolve().then(function () {
    if (event.defaultPrevented || (typeof event.returnValue === 'string' && event.returnValue !== '')) leaving = false;
  });
});
