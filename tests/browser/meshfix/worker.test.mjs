// The repair worker in a real browser: started from the page as a classic worker by script URL,
// initialised the way the large-STL import starts it, and driven through a decimation, a repair
// with its progress messages, and an export whose buffer comes back by transfer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openIndexPage } from '../../support/browser.mjs';

let session;
let page;

before(async () => ({ session, page } = await openIndexPage()));
after(async () => session && session.close());

test('the worker loads the module and reduces a test shape', async () => {
  const outcome = await page.evaluate(async () => {
    const worker = new Worker('./addons/import_STLminify/vendor/meshfix-wasm/worker.js');
    const messages = [];
    let nextId = 1;
    const call = (method, params) => new Promise((resolve) => {
      const id = nextId++;
      const listener = (event) => {
        messages.push(event.data);
        if (event.data.id === id) {
          worker.removeEventListener('message', listener);
          resolve(event.data);
        }
      };
      worker.addEventListener('message', listener);
      worker.postMessage({ id, method, params });
    });
    const init = await call('init', { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' });
    const shape = await call('analyzeTestShape', { name: 'icosphere4' });
    const decimate = await call('decimate', { targetFaces: 1000, aspectRatio: 0, normalDeviation: 15, hausdorffError: 0.1 });
    const repair = await call('repair', {});
    const exported = await call('exportMesh', { format: 'stl' });
    worker.terminate();
    return {
      init: init.result,
      faces: shape.result.faceCount,
      decimate: decimate.result,
      repairFaces: repair.result.facesAfter,
      steps: messages.filter((m) => m.type === 'progress').map((m) => m.step),
      exportIsBuffer: exported.result.buffer instanceof ArrayBuffer,
      exportBytes: exported.result.buffer.byteLength,
    };
  });
  assert.equal(outcome.init, true);
  assert.equal(outcome.faces, 5120);
  assert.equal(outcome.decimate.verticesAfter, 502);
  assert.equal(outcome.decimate.reachedTarget, true);
  assert.deepEqual(outcome.steps, ['weld', 'removeDegenerates', 'splitVertices', 'fillHoles', 'fixNormals']);
  assert.ok(outcome.exportIsBuffer);
  assert.equal(outcome.exportBytes, 84 + 50 * outcome.repairFaces);
  assert.deepEqual(page.errors, []);
});
