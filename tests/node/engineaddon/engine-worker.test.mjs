// The engine worker's program, run in Node as its Blob script runs in a browser worker: the script
// text the page makes becomes a module over a stand-in worker global whose fetch serves the engine's
// wasm, and the engine module is imported from a copy of the page's. Covers its "started", builds
// queued during the start and worked off one per task, the order of replies and "ready", segment
// counts and colours per request, empty solids, a failed start, and messages it does not know; builds that reuse the document text the worker
// holds, the bound that ended a build, and that the worker leaves no engine object alive: the
// engine's loader is wrapped so that the test sees every pipeline the worker makes, and the
// library's handles are counted as they are made.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { ENGINE_DIR, engineWasm, trackHandles } from '../../support/engine.mjs';
import { openAddonWindow } from './addon-window.mjs';

let folder;
let runWorker;
let urlJs;
let pipelinesMade;
const urlWasm = 'https://app.local/addons/CSG_maniquvoinapp/js/maniquvo.wasm?v=0.1.5';

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'engine-worker-'));
  fs.copyFileSync(path.join(ENGINE_DIR, 'maniquvo.js'), path.join(folder, 'maniquvo.mjs'));
  fs.writeFileSync(path.join(folder, 'counted.mjs'), [
    "import create from './maniquvo.mjs';",
    'export const pipelines = [];',
    'export default async function (options) {',
    '  const engine = await create(options);',
    '  const setup = engine.setup;',
    '  engine.setup = function () {',
    '    setup.call(engine);',
    '    const Pipeline = engine.QuvoPipeline;',
    '    engine.QuvoPipeline = function () { const made = new Pipeline(); pipelines.push(made); return made; };',
    '  };',
    '  return engine;',
    '}',
  ].join('\n'));
  urlJs = pathToFileURL(path.join(folder, 'counted.mjs')).href;
  pipelinesMade = (await import(urlJs)).pipelines;
  const window = await openAddonWindow({ start: false });
  const program = path.join(folder, 'worker.mjs');
  fs.writeFileSync(program, 'export default function (self) {\n' + window.QUVO3D.engineWorker.source() + '}\n');
  runWorker = (await import(pathToFileURL(program).href)).default;
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

// A started worker: send(message) delivers a message, `replies` collects what it posts, and
// until(test) waits for the replies to pass the test.
// `turns`, when given, collects the worker's requests for a task of its own instead of running them.
function startWorker(wasmStatus = 200, turns = null) {
  const replies = [];
  const listeners = [];
  const scope = {
    MessageChannel: turns ? steppedChannel(turns) : MessageChannel,
    postMessage: (message) => replies.push(message),
    addEventListener: (type, listener) => { if (type === 'message') listeners.push(listener); },
    fetch: async (address) => (address === urlWasm && wasmStatus === 200
      ? { ok: true, status: 200, arrayBuffer: async () => new Uint8Array(engineWasm()).buffer }
      : { ok: false, status: wasmStatus }),
  };
  runWorker(scope);
  return {
    replies,
    send: (message) => listeners.forEach((listener) => listener({ data: message })),
    async until(done) {
      for (let waited = 0; !done(replies); waited += 10) {
        if (waited > 20000) assert.fail('no such replies: ' + JSON.stringify(replies));
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    },
  };
}

// A message channel whose deliveries wait in `turns` until the test runs them, one task each.
function steppedChannel(turns) {
  return class {
    constructor() {
      const port1 = { onmessage: null, close() {} };
      this.port1 = port1;
      this.port2 = { postMessage: (data) => turns.push(() => port1.onmessage({ data })) };
    }
  };
}

const DOCUMENT = JSON.stringify({ objects: [
  { vid: 'cyl', type: 'cylinder', size: { diameter: 10, height: 5 }, color: { color: '#ff0000' } },
  { vid: 'none', type: 'subtract', baseObjects: ['cyl'], subtractObjects: ['cyl'] },
] });
const build = (id, vid, extra = {}) => ({ op: 'build', id, jsonStr: DOCUMENT, vid, aim: 'threem', ...extra });

test('builds sent during the start are answered in order once the module is loaded, before "ready"', async () => {
  const worker = startWorker();
  worker.send(build(1, 'cyl', { resolution: 32 }));
  worker.send({ op: 'init', urlJs, urlWasm });
  worker.send(build(2, 'cyl'));
  worker.send(build(3, 'none', { resolution: 32 }));
  worker.send({ op: 'what' });
  await worker.until((replies) => replies.some((reply) => reply.op === 'ready'));
  assert.deepEqual(worker.replies.map((reply) => [reply.op, reply.id, reply.vid]),
    [['started', undefined, undefined], ['build', 1, 'cyl'], ['build', 2, 'cyl'], ['build', 3, 'none'], ['ready', undefined, undefined]],
    'no reply to an unknown op');
  const [first, second, third] = worker.replies.slice(1);
  // A cylinder of n segments has 4n - 4 triangles.
  assert.deepEqual([first.meshGL.numTri, second.meshGL.numTri], [4 * 96 - 4, 4 * 192 - 4], 'resolution 32 is 96 segments, none is 192');
  assert.equal(first.meshGL.numProp, 3, 'no colours unless asked for');
  assert.ok(first.meshGL.vertProperties instanceof Float32Array && first.meshGL.triVerts instanceof Uint32Array);
  const { positions, normals, colors } = first.meshGL.view;
  assert.deepEqual([positions.length, normals.length, colors], [9 * first.meshGL.numTri, 9 * first.meshGL.numTri, null], 'the view geometry comes along');
  assert.equal(first.meshGL.flipWinding, false);
  assert.deepEqual(third, { op: 'build', id: 3, vid: 'none', empty: true });

  worker.send(build(4, 'cyl', { resolution: 32, wantColors: true }));
  worker.send({ op: 'build', id: 5, jsonStr: '{kaputt', vid: 'cyl' });
  const [coloured, broken] = worker.replies.slice(5);
  assert.equal(coloured.meshGL.numProp, 6);
  assert.equal(coloured.meshGL.vertProperties[3], 1, 'the red of the cylinder');
  assert.equal(broken.op, 'build');
  assert.equal(broken.id, 5);
  assert.ok(broken.empty === true || typeof broken.error === 'string', 'a bad document gives an answer, not silence');
});

test('builds held during the start are worked off one per task, so each reply leaves before the next build', async () => {
  const turns = [];
  const worker = startWorker(200, turns);
  worker.send(build(1, 'cyl', { resolution: 8 }));
  worker.send(build(2, 'none', { resolution: 8 }));
  worker.send({ op: 'init', urlJs, urlWasm });
  for (let waited = 0; turns.length === 0; waited += 10) {
    if (waited > 20000) assert.fail('the worker never asked for a task of its own');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  const answered = () => worker.replies.map((reply) => [reply.op, reply.id]);
  assert.deepEqual(answered(), [['started', undefined]], 'nothing is built in the task that loaded the engine');
  turns.shift()();
  assert.deepEqual(answered().slice(1), [['build', 1]]);
  // A build that comes while the held ones are worked off waits behind them.
  worker.send(build(3, 'cyl', { resolution: 8 }));
  assert.deepEqual(answered().slice(1), [['build', 1]]);
  turns.shift()();
  assert.deepEqual(answered().slice(1), [['build', 1], ['build', 2]]);
  turns.shift()();
  assert.deepEqual(answered().slice(1), [['build', 1], ['build', 2], ['build', 3], ['ready', undefined]]);
  assert.equal(turns.length, 0, 'no task is asked for after "ready"');
  worker.send(build(4, 'cyl', { resolution: 8 }));
  assert.deepEqual(answered().at(-1), ['build', 4], 'once ready, a build is answered at once');
});

test('a failed start answers the queued builds and every later one with its error', async () => {
  const worker = startWorker(404);
  worker.send({ op: 'init', urlJs, urlWasm });
  worker.send(build(1, 'cyl'));
  await worker.until((replies) => replies.length >= 3);
  worker.send(build(2, 'cyl'));
  const error = 'HTTP 404 fuer ' + urlWasm;
  assert.deepEqual(worker.replies, [
    { op: 'started' },
    { op: 'init-error', error },
    { op: 'build', id: 1, vid: 'cyl', error },
    { op: 'build', id: 2, vid: 'cyl', error },
  ]);
});

test('a queued build that fails gets its own error and the next one still builds', async () => {
  const worker = startWorker();
  worker.send(build(1, 7));
  worker.send(build(2, 'cyl', { resolution: 8 }));
  worker.send({ op: 'init', urlJs, urlWasm });
  await worker.until((replies) => replies.some((reply) => reply.op === 'ready'));
  assert.deepEqual(worker.replies.map((reply) => [reply.op, reply.id]), [['started', undefined], ['build', 1], ['build', 2], ['ready', undefined]]);
  assert.equal(worker.replies[1].error, 'Die Objekt-ID 7 ist kein Text.');
  assert.equal(worker.replies[2].meshGL.numTri, 4 * 24 - 4);
});

test('builds without a text use the one the worker holds; a bound names its object', async () => {
  const worker = startWorker();
  worker.send({ op: 'init', urlJs, urlWasm });
  await worker.until((replies) => replies.some((reply) => reply.op === 'ready'));
  const grid = JSON.stringify({ objects: [
    { vid: 'c', type: 'cube', size: 1 },
    { vid: 'g', type: 'rectangularGrid', name: 'Raster', baseObjects: ['c'], grid: { rows: 1000, columns: 1000 } },
  ] });
  worker.send({ op: 'build', id: 1, vid: 'cyl', resolution: 8 });
  worker.send(build(2, 'cyl', { resolution: 8 }));
  worker.send({ op: 'build', id: 3, vid: 'cyl', resolution: 8 });
  worker.send({ op: 'build', id: 4, jsonStr: grid, vid: 'g', resolution: 8 });
  worker.send({ op: 'build', id: 5, vid: 'c', resolution: 8 });
  const [noText, withText, held, bounded, heldGrid] = worker.replies.slice(2);
  assert.deepEqual(noText, { op: 'build', id: 1, vid: 'cyl', error: 'Kein Dokument fuer diesen Auftrag.' });
  assert.equal(withText.meshGL.numTri, 4 * 24 - 4);
  assert.equal(held.meshGL.numTri, 4 * 24 - 4);
  assert.deepEqual(bounded, { op: 'build', id: 4, vid: 'g', empty: true,
    failure: '"Raster" (g): grid copies: 1000000 is more than the limit of 10000' });
  assert.equal(heldGrid.meshGL.numTri, 12);
});

test('the outlines sent with a text serve its builds until the next text comes', async () => {
  const worker = startWorker();
  worker.send({ op: 'init', urlJs, urlWasm });
  await worker.until((replies) => replies.some((reply) => reply.op === 'ready'));
  const square = { coords: new Float64Array([0, 0, 4, 0, 4, 5, 0, 5]), offsets: new Uint32Array([0, 4]) };
  const texts = JSON.stringify({ objects: [
    { vid: 't', type: 'text', size: { z: 2 }, _polygons: { outline: 0 } },
    { vid: 's', type: 'svg', size: { z: 2 }, _polygons: { outline: 1 } },
  ] });
  const volumeOf = ({ meshGL }) => {
    const at = (v, i) => meshGL.vertProperties[meshGL.numProp * v + i];
    let volume = 0;
    for (let t = 0; t < meshGL.triVerts.length; t += 3) {
      const [a, b, c] = meshGL.triVerts.slice(t, t + 3);
      volume += (at(a, 0) * (at(b, 1) * at(c, 2) - at(b, 2) * at(c, 1)) - at(a, 1) * (at(b, 0) * at(c, 2) - at(b, 2) * at(c, 0))
        + at(a, 2) * (at(b, 0) * at(c, 1) - at(b, 1) * at(c, 0))) / 6;
    }
    return Math.round(volume * 1000) / 1000;
  };
  worker.send({ op: 'build', id: 1, jsonStr: texts, outlines: [square], vid: 't', resolution: 8 });
  worker.send({ op: 'build', id: 2, vid: 's', resolution: 8 });
  worker.send({ op: 'build', id: 3, jsonStr: texts, vid: 't', resolution: 8 });
  const [text, drawing, without] = worker.replies.slice(2);
  assert.deepEqual([volumeOf(text), drawing.empty], [40, true], 'the text has the square; the drawing names no second outline');
  assert.deepEqual(without, { op: 'build', id: 3, vid: 't', empty: true }, 'a new text without outlines has none');
});

test('an outline request answers the rings of a flat object as flat arrays, or empty, or its error', async () => {
  const worker = startWorker();
  worker.send({ op: 'init', urlJs, urlWasm });
  await worker.until((replies) => replies.some((reply) => reply.op === 'ready'));
  const flat = JSON.stringify({ objects: [
    { vid: 'r', type: 'rectangle', size: { x: 40, y: 20 }, move: { x: 5 } },
    { vid: 'k', type: 'circle', size: { diameter: 10 } },
    { vid: 'c', type: 'cube', size: 1 },
  ] });
  worker.send({ op: 'outline', id: 1, jsonStr: flat, outlines: [], vid: 'r', segments: 96 });
  worker.send({ op: 'outline', id: 2, vid: 'k', segments: 12 });
  worker.send({ op: 'outline', id: 3, vid: 'c', segments: 96 });
  worker.send({ op: 'outline', id: 4, vid: 5, segments: 96 });
  const [rectangle, circle, solid, refused] = worker.replies.slice(2);
  assert.ok(rectangle.rings.coords instanceof Float64Array && rectangle.rings.offsets instanceof Uint32Array);
  assert.deepEqual([...rectangle.rings.offsets], [0, 4]);
  assert.deepEqual([...rectangle.rings.coords].sort((a, b) => a - b), [0, 0, 5, 5, 20, 20, 45, 45]);
  assert.deepEqual([circle.op, circle.id, [...circle.rings.offsets]], ['outline', 2, [0, 12]], 'the segments as the request gives them');
  assert.deepEqual(solid, { op: 'outline', id: 3, vid: 'c', empty: true });
  assert.deepEqual(refused, { op: 'outline', id: 4, vid: 5, error: 'Die Objekt-ID 5 ist kein Text.' });
});

test('the worker leaves alive no solid and no pipeline but the one it uses', async () => {
  const worker = startWorker();
  worker.send({ op: 'init', urlJs, urlWasm });
  await worker.until((replies) => replies.some((reply) => reply.op === 'ready'));
  const before = pipelinesMade.length;
  const tracker = trackHandles();
  try {
    [32, 32, 24, 32, 16, 16].forEach((resolution, index) => worker.send(build(index + 1, index % 2 ? 'none' : 'cyl', { resolution })));
    worker.send(build(7, 'cyl', { resolution: 32, wantColors: true }));
    assert.equal(worker.replies.length, 9);
    assert.deepEqual(tracker.live(), [], 'every solid is freed after its reply');
  } finally {
    tracker.stop();
  }
  const made = pipelinesMade.slice(before);
  assert.equal(made.length, 5, 'a new pipeline for each change of the segment count');
  assert.deepEqual(made.map((pipeline) => pipeline.isDeleted()), [true, true, true, true, false], 'each replaced pipeline is freed');
});
