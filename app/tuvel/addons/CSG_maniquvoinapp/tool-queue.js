// The native road's runs of the geometry tool, a few at a time: `QUVO3D.engineToolQueue.create(invoke)`
// gives `run(op, makePayload, urgent)`, a promise of the tool's answer text to "maniquvo_run". Each
// run the shell makes holds a thread of its own, a process and the request's text until it ends, and
// the tool's resident engine builds on two or three workers anyway: opening a project of thousands of
// objects would otherwise hand the shell thousands of runs at once. So at most RUNS_AT_ONCE runs are
// under way; the others wait here as the function that makes their payload, which is called only
// when the run starts, so a waiting request holds nothing but its object's vid and the document's
// one shared request. A payload function that answers null drops its run (a view of a document no
// longer open): the promise then resolves with null. Urgent runs (exports, outlines: what the user
// waits for now) go before the views still waiting.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

// Two or three workers, and a run or two more, so the next request is already on its way when a
// worker becomes free.
var RUNS_AT_ONCE = 5;

function create(invoke) {
  var running = 0;
  var urgentRuns = [];
  var laterRuns = [];

  function next() {
    while (running < RUNS_AT_ONCE && (urgentRuns.length > 0 || laterRuns.length > 0)) {
      start(urgentRuns.length > 0 ? urgentRuns.shift() : laterRuns.shift());
    }
  }

  // The shell's call is made at once, within the caller's turn where a slot is free, so that views
  // asked for during start-up reach the tool while start-up still runs.
  function start(entry) {
    var answer;
    try {
      var payload = entry.makePayload();
      if (payload === null) {
        entry.resolve(null);
        return;
      }
      answer = Promise.resolve(invoke('maniquvo_run', { op: entry.op, payloadJson: JSON.stringify(payload) }));
    } catch (error) {
      entry.reject(error);
      return;
    }
    running++;
    answer.then(entry.resolve, entry.reject).then(function () {
      running--;
      next();
    });
  }

  function run(op, makePayload, urgent) {
    return new Promise(function (resolve, reject) {
      (urgent ? urgentRuns : laterRuns).push({ op: op, makePayload: makePayload, resolve: resolve, reject: reject });
      next();
    });
  }

  return { run: run };
}

QUVO3D.engineToolQueue = { create: create, RUNS_AT_ONCE: RUNS_AT_ONCE };
