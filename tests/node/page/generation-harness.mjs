// A page with the generation queue for tests: the queue's blocks and the evaluator in a jsdom
// window, the test's mock timers behind the window's timers, and a fake Worker that runs the very
// source the queue assembles (the worker-side message handler included) on the page's own
// evaluator, unless the test tells it to fail, hang or crash. The 3D view, downloads, alerts and
// the console are recorded; `notices()` gives the lines of the page's notice box.
//
// Nothing happens between the page and a fake worker until `run()`: it starts the new workers,
// hands each posted message to its worker, delivers the replies and runs the timers that are due,
// until all is quiet. `advance(ms)` moves the clock on and runs again.
import { loadBlocksInWindow } from '../../support/page.mjs';

export const REQUIRED_SCRIPTS = ['csg-1', 'csg-2-formats', 'stl-parser', 'quvo-utils', 'quvo-csg', 'parameter', 'jszip', 'quvo-watertight', 'quvo-3mf'];
const PAGE_BLOCKS = ['csg-1', 'csg-2-formats', 'stl-parser', 'quvo-utils', 'quvo-workers', 'polygon-clipping', 'parameter', 'quvo-csg', 'jszip', 'quvo-watertight', 'quvo-3mf', 'quvo-async', 'quvo-notice', 'quvo-panel-preview-rules', 'quvo-panel-preview'];

// The elements the worker's source is joined from, each holding only a comment with its id.
function scriptPage(ids) {
  return '<!DOCTYPE html><body>' + ids.map((id) => `<script id="${id}" type="text/plain">/* ${id} */</script>`).join('') + '</body>';
}

function describe(value) {
  if (typeof value === 'string') return value;
  if (value && typeof value === 'object' && 'message' in value) return value.message;
  return JSON.stringify(value);
}

function fakeWorkerClass(page) {
  return class FakeWorker {
    constructor(url) {
      const plan = page.startups.length > 0 ? page.startups.shift() : 'ready';
      if (plan === 'throw') throw new Error('no worker here');
      Object.assign(this, { url, plan, inbox: [], terminated: false, loaded: false, scope: null });
      page.workers.push(this);
    }
    postMessage(message) {
      this.inbox.push(structuredClone(message));
      page.posts.push({ worker: this, message: structuredClone(message) });
    }
    terminate() {
      this.terminated = true;
    }
  };
}

class QueuePage {
  constructor(t) {
    this.t = t;
    this.workers = [];
    this.posts = [];
    this.logs = [];
    this.alerts = [];
    this.downloads = [];
    this.shown = [];
    this.errorStates = [];
    this.blobs = new Map();
    // Replies of the fake workers so far; an export's reply comes on a promise, after its message.
    this.replies = [];
    // How each new worker starts: "ready" (runs its source), "throw" (the constructor fails),
    // {crash: text} (an error event before it is ready), "silent" (it never loads); "ready" when
    // the list is empty.
    this.startups = [];
    // How a posted message is answered: "real", "hang", {error: text} or {crash: text}.
    this.answer = () => 'real';
  }

  async load({ scripts, workerFacility }) {
    let urls = 0;
    this.window = await loadBlocksInWindow(PAGE_BLOCKS, {
      html: scriptPage(scripts),
      beforeBlocks: (w) => {
        w.setTimeout = (fn, ms) => setTimeout(fn, ms);
        w.clearTimeout = (id) => clearTimeout(id);
        w.setImmediate = setImmediate;
        w.Blob = Blob;
        w.URL.createObjectURL = (blob) => {
          const url = `blob:fake/${++urls}`;
          this.blobs.set(url, blob);
          return url;
        };
        w.URL.revokeObjectURL = (url) => this.blobs.delete(url);
        w.alert = (text) => this.alerts.push(String(text));
        const page = this;
        w.HTMLAnchorElement.prototype.click = function () {
          page.downloads.push({ name: this.download, blob: page.blobs.get(this.href) });
        };
        const record = (level) => (...args) => this.logs.push({ level, text: args.map(describe).join(' ') });
        w.console = { log: record('log'), info: record('info'), warn: record('warn'), error: record('error'), debug: record('debug') };
        if (workerFacility) w.Worker = fakeWorkerClass(this);
        // The view meshes carry the solid itself, for the tests to measure.
        w.THREE = { CSG: { fromCSG: (solid) => ({ colorMesh: { userData: {}, solid }, wireframe: null, boundLen: 0 }) } };
      },
    });
    this.Q = this.window.QUVO3D;
    // The worker's life cycle is told in debug lines, which the tests read.
    this.Q.log.setDebug(true);
    // 3MF packages are written on promises; `run` waits for those under way.
    this.packages = [];
    const exportCSG = this.Q['3mf'].exportCSG;
    this.Q['3mf'].exportCSG = (...args) => {
      const written = exportCSG(...args);
      this.packages.push(written);
      return written;
    };
    this.Q.threem = {
      addCSGObject: (vid, meshes, opacity) => this.shown.push({ vid, solid: meshes.colorMesh.solid, opacity, previewColor: meshes.colorMesh.userData.previewColor }),
      setErrorState: (vid, error) => this.errorStates.push([vid, error]),
      clear: () => this.Q.async.viewQueue.clear(),
    };
    return this;
  }

  // Makes `file` the document of the current tab and returns it as the window holds it.
  open(file) {
    this.Q.tabs = { tab1: { file: this.window.JSON.parse(JSON.stringify(file)) } };
    return this.Q.tabs.tab1.file;
  }

  notices() {
    const box = this.window.document.getElementById('quvo-notice-box');
    return box ? box.textContent.split('\n') : [];
  }

  logged(level, pattern) {
    return this.logs.filter((entry) => entry.level === level && (typeof pattern === 'string' ? entry.text.includes(pattern) : pattern.test(entry.text))).map((entry) => entry.text);
  }

  reply(worker, data) {
    if (!worker.terminated && worker.onmessage) worker.onmessage({ data });
  }

  async start(worker) {
    worker.loaded = true;
    if (worker.plan === 'silent') return;
    if (worker.plan && worker.plan.crash) {
      worker.onerror({ message: worker.plan.crash, preventDefault() {} });
      return;
    }
    const source = await this.blobs.get(worker.url).text();
    const scope = {
      QUVO3D: this.Q,
      postMessage: (data) => {
        this.replies.push(data);
        this.reply(worker, data);
      },
    };
    scope.self = scope;
    worker.scope = scope;
    this.window.Function('self', source)(scope);
  }

  deliver(worker, message) {
    const how = this.answer(message, worker);
    if (how === 'real') worker.scope.onmessage({ data: message });
    else if (how && how.crash !== undefined) worker.onerror({ message: how.crash, preventDefault() {} });
    else if (how && how.error !== undefined) {
      this.reply(worker, message.op ? { op: message.op, error: how.error, results: [], seq: message.seq } : { vid: message.vid, error: how.error, seq: message.seq });
    }
  }

  async run() {
    for (let round = 0; round < 1000; round++) {
      let busy = false;
      for (const worker of [...this.workers]) {
        if (worker.terminated) continue;
        if (!worker.loaded) {
          busy = true;
          await this.start(worker);
        }
        while (worker.inbox.length > 0 && !worker.terminated && worker.scope) {
          busy = true;
          this.deliver(worker, worker.inbox.shift());
        }
      }
      const before = this.posts.length + this.workers.length + this.replies.length;
      this.t.mock.timers.tick(0);
      if (this.packages.length > 0) {
        busy = true;
        await Promise.allSettled(this.packages.splice(0));
      }
      for (let i = 0; i < 3; i++) await new Promise((resolve) => setImmediate(resolve));
      if (!busy && before === this.posts.length + this.workers.length + this.replies.length) return;
    }
    throw new Error('the page and its workers did not come to rest');
  }

  async advance(ms) {
    this.t.mock.timers.tick(ms);
    await this.run();
  }
}

export async function openQueue(t, { scripts = [...REQUIRED_SCRIPTS, 'polygon-clipping'], workerFacility = true } = {}) {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  return new QueuePage(t).load({ scripts, workerFacility });
}

export const cube = (vid, x = 1, extra = {}) => ({ vid, type: 'cube', size: { x, y: 1, z: 1 }, ...extra });

// The width of a solid along x, and the segment count of a cylinder that took the resolution.
export function width(solid) {
  const [min, max] = solid.getBounds();
  return Math.round((max.x - min.x) * 1e6) / 1e6;
}

export function cylinderSegments(solid) {
  return solid.polygons.length / 3;
}

// Answers the first `count` posts for each vid with an error, the others really.
export function failFirst(counts, error = 'kaputt') {
  const seen = {};
  return (message) => {
    const key = message.vid;
    seen[key] = (seen[key] || 0) + 1;
    return seen[key] <= (counts[key] || 0) ? { error } : 'real';
  };
}
