// A jsdom window with the page's STL reader, the notice box, the add-on host and the large-mesh
// import addon, whose repair worker is a stand-in: `FakeRepairWorker` answers the requests the way
// the real worker does (or as a test's `behaviour` tells it to) and records every message, so the
// tests see the order of requests, the inits and the terminations. `Worker` puts a real one in its
// place (the page's worker script on a thread). Used by the addon's tests and its benchmark.
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, loadBlocksInWindow } from '../../support/page.mjs';
import { wrapBlock } from '../../../tools/assemble-page.mjs';

const ADDON_SOURCE = wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons/import_STLminify/init.js'), 'utf8'));

export const settle = (ms = 5) => new Promise((resolve) => setTimeout(resolve, ms));

// A binary STL of `count` triangles as the header claims; `bytes` sets the file's length (the
// header count is not checked against it), `header` its first characters.
export function binaryStl({ count, bytes = 84 + 50 * count, header = 'binary' }) {
  const data = new Uint8Array(bytes);
  data.set(new TextEncoder().encode(header));
  new DataView(data.buffer).setUint32(80, count, true);
  return data;
}

export function base64(bytes) {
  return Buffer.from(bytes).toString('base64');
}

// `behaviour(method, params, worker)` may return a result, throw (an error reply) or return
// `SILENT` (never answer).
export const SILENT = Symbol('silent');

export async function openStlMinifyWindow({ behaviour = () => undefined, failStarts = 0, Worker } = {}) {
  const workers = [];
  let startsToFail = failStarts;
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-workers', 'quvo-addonhost', 'stl-parser', 'quvo-notice', 'import-stlminify-mesh', 'import-stlminify-client'], {
    beforeBlocks(window) {
      window.logs = [];
      for (const level of ['log', 'info', 'warn']) {
        window.console[level] = (...parts) => window.logs.push([level, parts.join(' ')]);
      }
      // The addon's ready line is a debug line, which the tests read.
      window.localStorage.setItem('quvo3d.debug', '1');
      window.TextDecoder = TextDecoder;
      if (Worker) {
        window.Worker = Worker;
        return;
      }
      window.Worker = class FakeRepairWorker {
        constructor(url) {
          if (startsToFail > 0) {
            startsToFail--;
            throw new Error('worker script failed to load');
          }
          this.url = url;
          this.requests = [];
          this.terminated = false;
          this.mesh = null;
          workers.push(this);
        }
        postMessage(message) {
          this.requests.push(message);
          setTimeout(() => this.answer(message), 1);
        }
        answer({ id, method, params, buffer }) {
          if (this.terminated) return;
          let result;
          try {
            result = behaviour(method, params, this);
            if (result === SILENT) return;
            if (result === undefined) result = this.standard(method, params, buffer);
          } catch (error) {
            this.onmessage({ data: { id, error: { message: error.message } } });
            return;
          }
          this.onmessage({ data: { id, result } });
        }
        // The real worker's answers, on a mesh that is the analysed bytes.
        standard(method, params, buffer) {
          if (method === 'init') return true;
          if (method === 'analyze') {
            this.mesh = new Uint8Array(buffer);
            return { faceCount: new DataView(buffer).getUint32(80, true) };
          }
          if (method === 'decimate') return { verticesBefore: 9, verticesAfter: 5, facesBefore: 300000, facesAfter: params.targetFaces, reachedTarget: true };
          if (method === 'repair') return { weld: {}, removeDegenerates: null, splitVertices: {}, fillHoles: {}, fixNormals: {}, verticesBefore: 5, verticesAfter: 5, facesBefore: 100000, facesAfter: 100000 };
          if (method === 'exportMesh') {
            // The "exported" file carries the analysed file's first bytes, so each import can be
            // told apart by what comes back.
            const out = new window.ArrayBuffer(84);
            new window.Uint8Array(out).set(this.mesh.subarray(0, 84));
            return { buffer: out };
          }
          throw new Error('unknown method ' + method);
        }
        terminate() { this.terminated = true; }
      };
    },
  });
  window.eval(ADDON_SOURCE);
  await settle(20);
  return { window, workers, api: window.QUVO3D.stlMinify };
}

export function methodsOf(workers) {
  return workers.map((worker) => worker.requests.map((request) => request.method));
}
