// The repair worker with the built WebAssembly module, run as a classic worker script in a worker
// thread: message order, errors before "init" and after "dispose", the decimation targets, and a
// load, analyse, decimate, repair and export round trip on an icosphere made here.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startClassicWorker } from '../../support/classic-worker.mjs';
import { icosphereStl } from '../../support/meshfiles.mjs';

const WORKER = 'addons/import_STLminify/vendor/meshfix-wasm/worker.js'; // the build's copy of meshfix/wasm/repair-worker.js
const INIT = { method: 'init', params: { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' } };

function startWorker() {
  const worker = startClassicWorker(WORKER);
  let id = 0;
  worker.call = (method, params, buffer) => {
    const message = { id: ++id, method, params };
    if (buffer) message.buffer = buffer;
    return worker.request(message, buffer ? [buffer] : []);
  };
  worker.result = async (method, params, buffer) => {
    const reply = await worker.call(method, params, buffer);
    assert.equal(reply.error, undefined, `${method} failed: ${reply.error && reply.error.message}`);
    return reply.result;
  };
  return worker;
}

describe('repair worker lifecycle', () => {
  let worker;
  before(() => { worker = startWorker(); });
  after(() => worker.terminate());

  test('methods before init fail with an error reply and the worker keeps answering', async () => {
    for (const method of ['analyze', 'analyzeTestShape', 'weldVertices', 'exportMesh', 'colorsDropped']) {
      const reply = await worker.call(method, {});
      assert.equal(reply.error.message, 'Not initialized: call init first', method);
      assert.equal('result' in reply, false);
    }
    assert.equal((await worker.call('frobnicate', {})).error.message, 'Unknown method: frobnicate');
    assert.equal(await worker.result('dispose'), null);
    assert.equal(await worker.result('init', INIT.params), true);
  });

  test('requests sent while init loads wait for it and are answered in order', async () => {
    const ids = [101, 102, 103];
    const replies = ids.map((id) => worker.replyTo(id));
    worker.post({ id: 101, ...INIT });
    worker.post({ id: 102, method: 'analyzeTestShape', params: { name: 'tetrahedron' } });
    worker.post({ id: 103, method: 'exportMesh', params: {} });
    const [init, shape, exported] = await Promise.all(replies);
    assert.equal(init.result, true);
    assert.equal(shape.result.faceCount, 4);
    assert.equal(exported.result.buffer.byteLength, 84 + 4 * 50);
    const order = worker.messages.map((m) => m.id).filter((id) => ids.includes(id));
    assert.deepEqual(order, ids);
  });

  test('without a mesh, mesh methods fail with "No mesh loaded"', async () => {
    await worker.result('init', INIT.params);
    for (const method of ['weldVertices', 'repair', 'reanalyze', 'scale', 'decimate', 'toRenderData', 'exportMesh']) {
      assert.equal((await worker.call(method, {})).error.message, 'No mesh loaded', method);
    }
    assert.equal(await worker.result('colorsDropped'), false);
  });

  test('a failed load reports the analyzer text, and dispose forgets the module', async () => {
    const empty = await worker.call('analyze', { format: 'stl' }, new ArrayBuffer(10));
    assert.equal(empty.error.message, 'File read produced empty mesh');
    const shape = await worker.call('analyzeTestShape', { name: 'cube' });
    assert.equal(shape.error.message, 'Unknown shape: cube');
    assert.equal(await worker.result('dispose'), null);
    assert.equal((await worker.call('analyzeTestShape', { name: 'torus' })).error.message, 'Not initialized: call init first');
    assert.equal(await worker.result('init', INIT.params), true);
    assert.equal((await worker.result('analyzeTestShape', { name: 'torus' })).faceCount, 1600);
  });
});

describe('repair worker operations', () => {
  let worker;
  before(async () => {
    worker = startWorker();
    await worker.result('init', INIT.params);
  });
  after(() => worker.terminate());

  test('round trip: analyse, decimate, repair and export an icosphere', async () => {
    const stl = icosphereStl(3);
    const stats = await worker.result('analyze', { format: 'stl' }, stl);
    assert.equal(stl.byteLength, 0, 'the input buffer is transferred, not copied');
    assert.equal(stats.vertexCount, 642);
    assert.equal(stats.faceCount, 1280);
    assert.equal(stats.boundaryEdges, 0);

    const decimated = await worker.result('decimate', { targetFaces: 600, aspectRatio: 0, normalDeviation: 0, hausdorffError: 0 });
    assert.deepEqual(decimated, { verticesBefore: 642, verticesAfter: 302, facesBefore: 1280, facesAfter: 600, reachedTarget: true });

    const start = worker.messages.length;
    const repairCall = worker.call('repair', {});
    const repaired = (await repairCall).result;
    const progress = worker.messages.slice(start).filter((m) => m.type === 'progress');
    assert.deepEqual(progress.map((m) => [m.step, m.stepIndex, m.totalSteps]), [
      ['weld', 0, 5], ['removeDegenerates', 1, 5], ['splitVertices', 2, 5], ['fillHoles', 3, 5], ['fixNormals', 4, 5]]);
    assert.ok(progress.every((m) => m.requestId === worker.messages.at(-1).id && !('id' in m)));
    // The sphere is closed, so the degenerate removal is skipped.
    assert.equal(repaired.removeDegenerates, null);
    assert.equal(repaired.fillHoles.holesFound, 0);
    assert.equal(repaired.fillHoles.facesAdded, 0);
    assert.equal(repaired.fixNormals.componentsFlipped, 0);
    assert.equal(repaired.facesBefore, 600);
    assert.equal(repaired.facesAfter, 600);

    const { buffer } = await worker.result('exportMesh', { format: 'stl' });
    assert.ok(buffer instanceof ArrayBuffer);
    const view = new DataView(buffer);
    assert.equal(new TextDecoder().decode(buffer.slice(0, 26)), 'Binary STL export from PMP');
    assert.equal(view.getUint32(80, true), 600);
    assert.equal(buffer.byteLength, 84 + 50 * 600);

    const { analysis, colorsDropped } = await worker.result('analyzeDetailed', { format: 'stl' }, buffer);
    assert.equal(colorsDropped, false);
    assert.equal(analysis.faceCount, 600);
    assert.equal(analysis.isWatertight, true);
    assert.equal(analysis.flippedNormalCount, 0);
    assert.ok(Math.abs(analysis.volume - 4.1) < 0.15, `volume ${analysis.volume}`);
  });

  test('decimation targets', async () => {
    // targetFaces f aims at ceil((f + 4) / 2) vertices: 100,000 faces give 50,002; here a smaller sphere.
    for (const [targetFaces, vertices] of [[10000, 5002], [10001, 5003]]) {
      await worker.result('analyzeTestShape', { name: 'icosphere5' });
      const result = await worker.result('decimate', { targetFaces });
      assert.equal(result.verticesAfter, vertices, `targetFaces ${targetFaces}`);
      assert.equal(result.reachedTarget, true);
    }
    await worker.result('analyzeTestShape', { name: 'icosphere2' });
    assert.equal((await worker.result('decimate', { targetRatio: 0.5 })).verticesAfter, 81);
    assert.deepEqual(await worker.result('decimate', { targetVertices: 100000 }),
      { verticesBefore: 81, verticesAfter: 81, facesBefore: 158, facesAfter: 158, reachedTarget: true });

    const errors = [
      [{ targetFaces: 100000, targetRatio: 0.5 }, 'Exactly one of targetVertices, targetFaces, or targetRatio must be provided'],
      [{ targetFaces: null }, 'Exactly one of targetVertices, targetFaces, or targetRatio must be provided'],
      [{ targetRatio: 1 }, 'targetRatio must be in (0, 1)'],
      [{ targetRatio: 0 }, 'targetRatio must be in (0, 1)'],
      [{ targetVertices: 3 }, 'Target vertex count must be at least 4'],
    ];
    for (const [params, message] of errors) {
      assert.equal((await worker.call('decimate', params)).error.message, message, JSON.stringify(params));
    }
    // None of the refused requests touched the mesh.
    assert.equal((await worker.result('reanalyze')).analysis.vertexCount, 81);
  });

  test('single repair steps take their defaults for missing or null parameters', async () => {
    const bowtie = await worker.result('analyzeTestShapeDetailed', { name: 'bowtie' });
    assert.equal(bowtie.nonManifoldVertexCount, 1);
    assert.equal((await worker.result('splitVertices')).verticesAdded, 1);
    // The split copy lies on the original, so welding at the default 1e-6 joins them again.
    const weld = await worker.result('weldVertices', { epsilon: null });
    assert.deepEqual([weld.verticesMerged, weld.skippedFaces], [1, 0]);
    const removed = await worker.result('removeDegenerates', {});
    assert.deepEqual([removed.degenerateRemoved, removed.duplicateRemoved, removed.facesAfter], [0, 0, 4]);
    assert.equal((await worker.result('fixNormals')).skippedOpen, 2);
  });

  test('render data and export buffers are transferred with their layout', async () => {
    await worker.result('analyzeTestShape', { name: 'bowtie' });
    const { buffer } = await worker.result('toRenderData');
    const view = new DataView(buffer);
    assert.equal(view.getUint32(0, true), 7);
    assert.equal(view.getUint32(4, true), 12);
    assert.equal(buffer.byteLength, 8 + 7 * 12 * 2 + 12 * 4 + 4);
    assert.deepEqual([...new Uint8Array(buffer, buffer.byteLength - 4)], [0b11000, 0b11000, 0b11000, 0b11000]);

    const ply = (await worker.result('exportMesh', { format: 'ply' })).buffer;
    assert.match(new TextDecoder().decode(ply.slice(0, 40)), /^ply\nformat binary_little_endian 1\.0\n/);
    assert.equal((await worker.call('exportMesh', { format: 'xyz' })).error.message, 'Unsupported file format: /tmp/export.xyz');

    const colours = 'ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n' +
      'property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\nproperty list uchar int vertex_indices\n' +
      'end_header\n0 0 0 1 2 3\n1 0 0 1 2 3\n0 1 0 1 2 3\n3 0 1 2\n';
    const detailed = await worker.result('analyzeDetailed', { format: 'ply' }, new TextEncoder().encode(colours).buffer);
    assert.equal(detailed.colorsDropped, true);
    assert.equal(await worker.result('colorsDropped'), true);
    assert.equal((await worker.call('scale', {})).error.message, 'Scale factor must be positive');
    assert.equal(await worker.result('scale', { factor: 2 }), true);
    assert.equal((await worker.result('reanalyze')).analysis.surfaceArea, 2);
  });
});
