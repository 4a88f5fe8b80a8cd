// The job list of the generation queue `QUVO3D.async`: every piece of work for the geometry worker
// (views, exports, outlines, STL buffers) is a job, and the jobs run one after another through one
// gate, so that at most one request to the worker is outstanding at any time. A job that posts a
// request turns the gate to waiting for that request's number; its reply, or the end of the worker
// that was to answer it, opens the gate again. The parts of this element add the worker's life
// cycle, the view queue, the deliveries by aim, `generate` and the list requests.
//
// Members starting with "_" are shared between the parts of this element and are no interface for
// other modules. Page only.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

var jobs = [];
// "idle", "running" (a job is executing now) or "waiting" (for the reply to `waitingSeq`).
var gate = 'idle';
var waitingSeq = null;

function pumpLater() {
  setTimeout(pump, 0);
}

function pump() {
  if (gate !== 'idle' || jobs.length === 0) return;
  asyncNs._worker.beforeJob();
  var job = jobs.shift();
  gate = 'running';
  try {
    job();
  } catch (error) {
    console.error('[QUVO3D.async] Queued job failed:', error);
  }
  if (gate === 'running') {
    gate = 'idle';
    pumpLater();
  }
}

asyncNs._jobs = {
  // A job that is enqueued while the gate is idle starts at once, inside this call.
  enqueue: function (job) {
    jobs.push(job);
    pump();
  },
  // The running job has posted the request `seq`; the gate waits for it.
  waitFor: function (seq) {
    if (gate === 'running') {
      gate = 'waiting';
      waitingSeq = seq;
    }
  },
  answered: function (seq) {
    if (gate === 'waiting' && waitingSeq === seq) asyncNs._jobs.release();
  },
  // The worker that was to answer has ended: nothing can come any more.
  release: function () {
    if (gate === 'idle') return;
    gate = 'idle';
    waitingSeq = null;
    pumpLater();
  },
};
