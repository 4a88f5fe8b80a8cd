// The engine addon's WASM road over the real engine module in Node: views built in the page or
// posted to the engine worker and settled by its replies, an STL download, STL buffer lists, and
// outlines of a flat object at the outline resolution.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { plain } from '../../support/page.mjs';
import { loadEngine } from '../../support/engine.mjs';
import { importQuvomanifold } from '../engine/page-module.mjs';
import { DOCUMENT, blobBytes, openAddonWindow, settle, settleUntil } from './addon-window.mjs';

let engine;
let helpers;
before(async () => {
  engine = await loadEngine();
  helpers = await importQuvomanifold();
  // The helper module runs in this realm and takes the page's zip library from its global.
  globalThis.JSZip = JSZip;
});

// A window whose addon record is ready in WASM mode with the given worker (null: views in the page).
async function wasmWindow(worker = null) {
  const window = await openAddonWindow({ start: false });
  const record = { status: 'ready', native: false, Module: engine, quvomanifold: helpers, worker };
  window.QUVO3Daddons = { CSG_maniquvoinapp: record };
  const wasm = window.QUVO3D.engineWasm.create(record);
  Object.assign(window.QUVO3D.async, window.QUVO3D.engineRequests.replacements({ ...window.QUVO3D.async }, wasm));
  return { window, wasm, record };
}

test('a view without a worker is built and shown before the call returns', async () => {
  const { window } = await wasmWindow();
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  assert.deepEqual(window.calls.done, ['a']);
  const [shown] = window.calls.shown;
  assert.equal(shown.uid, 'a');
  assert.equal(shown.opacity, 128 / 255);
  assert.equal(shown.meshes.colorMesh.geometry.getAttribute('position').count, 36);
  assert.equal(shown.meshes.colorMesh.geometry.getAttribute('color'), undefined, 'no colours asked for');
  assert.equal(shown.meshes.colorMesh.material.color.getHex(), 0xff0000);
});

test('views go to the worker by id; each reply releases its object and shows, skips or falls back', async () => {
  const posted = [];
  const { window, wasm } = await wasmWindow({ postMessage: (message) => posted.push(message) });
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  window.QUVO3D.async.generate(DOCUMENT, 'c', undefined, undefined);
  window.QUVO3D.async.generate(DOCUMENT, '_all_', 'threem', 32);
  const keys = ['op', 'id', 'jsonStr', 'outlines', 'vid', 'resolution', 'wantColors', 'aim'];
  const held = keys.filter((key) => key !== 'jsonStr' && key !== 'outlines');
  assert.deepEqual(posted.map((message) => Object.keys(message)), [keys, held, held],
    'the requests of one turn share the document and outlines the worker already holds');
  assert.deepEqual(plain(posted[0].outlines), [], 'a document without text or drawings has none');
  assert.deepEqual(posted.map(({ op, id, vid, resolution, wantColors, aim }) => [op, id, vid, resolution, wantColors, aim]),
    [['build', 1, 'a', 32, false, 'threem'], ['build', 2, 'c', undefined, false, 'threem'], ['build', 3, '_all_', 32, false, 'threem']]);
  assert.deepEqual([window.calls.done, window.calls.shown], [[], []], 'nothing before the replies');

  const mesh = { numTri: 1, numProp: 3, vertProperties: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]), triVerts: new Uint32Array([0, 1, 2]), flipWinding: false };
  wasm.settleWorkerReply({ op: 'build', id: 2, vid: 'c', empty: true });
  wasm.settleWorkerReply({ op: 'build', id: 1, vid: 'a', error: 'kaputt' });
  wasm.settleWorkerReply({ op: 'build', id: 3, vid: '_all_', meshGL: mesh });
  wasm.settleWorkerReply({ op: 'build', id: 3, vid: '_all_', meshGL: mesh });
  assert.deepEqual(window.calls.done, ['c', 'a', '_all_'], 'a reply settles its request once');
  assert.deepEqual(plain(window.calls.own), [['generate', 'a', 'threem', 32]]);
  assert.deepEqual(window.logs.filter(([level]) => level === 'error').map(([, parts]) => parts.join(' ')),
    ['[CSG_maniquvoinapp] worker build error: kaputt',
      '[CSG_maniquvoinapp] Objekt „a/b“: die Geometrie-Engine ist gescheitert (kaputt); es wird ersatzweise im Programm berechnet.']);
  assert.deepEqual(plain(window.calls.states), [['empty', 'c'], ['failed', 'a', 'kaputt']],
    'the empty view and the failed one drop their last shapes and say why');
  assert.deepEqual(window.calls.shown.map(({ uid, opacity, meshes }) => [uid, opacity, meshes.colorMesh.userData.previewColor]),
    [['_preview_', 1, '#112233']]);
});

test('an STL download from the page\'s engine copy, named after the object', async () => {
  const { window } = await wasmWindow();
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'stl', 64);
  const [download] = window.calls.downloads;
  assert.equal(download.name, 'a_b.stl');
  const bytes = await blobBytes(download.blob);
  assert.equal(new DataView(bytes.buffer).getUint32(80, true), 12);
  assert.equal(bytes.length, 84 + 12 * 50);
  assert.ok(!window.document.querySelector('[role="alert"]'), 'a closed cube gives no warning');
});

test('a one-object 3MF carries the engine\'s model of the object', async () => {
  const { window } = await wasmWindow();
  window.QUVO3D.async.generate(DOCUMENT, 'a', '3mf', 64);
  await settleUntil(() => window.calls.downloads.length > 0);
  const [download] = window.calls.downloads;
  assert.equal(download.name, 'a_b.3mf');
  const zip = await JSZip.loadAsync(await blobBytes(download.blob));
  assert.match(await zip.file('3D/3dmodel.model').async('string'), /<object /);
});

test('generateStlBuffers: bytes per built vid, "empty" for a vid that builds nothing, in vid order', async () => {
  const { window } = await wasmWindow();
  const progress = [];
  const list = await new Promise((resolve) => {
    window.QUVO3D.async.generateStlBuffers(DOCUMENT, ['a', 'nirgends'], 64, (vid, done, total) => progress.push([vid, done, total]), resolve);
  });
  assert.deepEqual(plain(list.map((entry) => [entry.vid, entry.stlBuffer && entry.stlBuffer.byteLength, entry.error])),
    [['a', 84 + 12 * 50, null], ['nirgends', null, 'empty']]);
  assert.deepEqual(progress.map(([, done, total]) => [done, total]), [[1, 2], [2, 2]]);
});

test('generateCAGs (document, vids, callback) answers before it returns, at 96 segments', async () => {
  const { window } = await wasmWindow();
  let delivered = null;
  window.QUVO3D.async.generateCAGs(DOCUMENT, ['c', 'a'], (list) => { delivered = list; });
  assert.ok(delivered, 'the callback ran before the call returned');
  assert.equal(delivered[0].vid, 'c');
  assert.ok(delivered[0].cag instanceof window.CAG);
  assert.equal(delivered[0].cag.sides.length, 96, 'a circle of 3 × 32 segments');
  assert.deepEqual([delivered[1].vid, delivered[1].cag], ['a', null]);
});

test('views owed by a dropped worker: forgotten when the addon builds them again, else built in the page; who waits for the owed views runs once none is owed', async () => {
  const posted = [];
  const { window, wasm } = await wasmWindow({ postMessage: (message) => posted.push(message) });
  const ran = [];
  wasm.afterOwedViews(() => ran.push('none owed'));
  assert.deepEqual(ran, ['none owed'], 'at once while nothing is owed');
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  window.QUVO3D.async.generate(DOCUMENT, 'c', 'threem', 32);
  wasm.afterOwedViews(() => ran.push('first two answered'));
  wasm.settleWorkerReply({ op: 'build', id: 1, vid: 'a', empty: true });
  assert.deepEqual(ran, ['none owed'], 'one view still owed');
  wasm.settleWorkerReply({ op: 'build', id: 2, vid: 'c', empty: true });
  assert.deepEqual(ran, ['none owed', 'first two answered']);

  // A worker that never loaded its engine answers with its start error: those views are left to the
  // addon, not to the page's own generation.
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  wasm.afterOwedViews(() => ran.push('dropped'));
  wasm.workerDropped(true);
  assert.deepEqual(ran.at(-1), 'dropped');
  assert.deepEqual(window.calls.done, ['a', 'c', 'a'], 'the forgotten view releases its object');
  wasm.settleWorkerReply({ op: 'build', id: 3, vid: 'a', error: 'Startfehler' });
  assert.deepEqual([window.calls.own, window.calls.done.length], [[], 3]);
  assert.ok(!window.logs.some(([, parts]) => parts.join(' ').includes('Startfehler')));

  // What a worker dropped after its start owes is built on the page's engine copy; a late reply of
  // the worker finds nothing to settle.
  const kept = await wasmWindow({ postMessage: () => {} });
  kept.window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  kept.wasm.workerDropped(false);
  assert.deepEqual([kept.window.calls.shown.map(({ uid }) => uid), kept.window.calls.done], [['a'], ['a']]);
  kept.wasm.settleWorkerReply({ op: 'build', id: 1, vid: 'a', error: 'kaputt' });
  assert.deepEqual([plain(kept.window.calls.own), kept.window.calls.done], [[], ['a']]);
});

test('with a worker, outlines come from its replies; what it fails on or owes when dropped is made in the page', async () => {
  const posted = [];
  const { window, wasm } = await wasmWindow({ postMessage: (message) => posted.push(message) });
  const outlinesOf = (vids) => new Promise((resolve) => window.QUVO3D.async.generateCAGs(DOCUMENT, vids, resolve));
  const first = outlinesOf(['c', 'a', 'c']);
  await settle();
  assert.deepEqual(posted.map(({ op, id, vid, segments }) => [op, id, vid, segments]), [['outline', 1, 'c', 96], ['outline', 2, 'a', 96], ['outline', 3, 'c', 96]]);
  assert.equal(typeof posted[0].jsonStr, 'string');
  const square = { coords: new Float64Array([0, 0, 2, 0, 2, 2, 0, 2]), offsets: new Uint32Array([0, 4]) };
  wasm.settleWorkerReply({ op: 'outline', id: 3, vid: 'c', error: 'kaputt' });
  wasm.settleWorkerReply({ op: 'outline', id: 2, vid: 'a', empty: true });
  wasm.settleWorkerReply({ op: 'outline', id: 1, vid: 'c', rings: square });
  const answered = await first;
  assert.deepEqual(plain(answered.map((entry) => [entry.vid, entry.cag && entry.cag.sides.length])), [['c', 4], ['a', null], ['c', 96]],
    'the rings of the reply, nothing for a solid, and the page\'s own outline after an error');
  assert.ok(answered[0].cag instanceof window.CAG);
  assert.ok(window.logs.some(([level, parts]) => level === 'warn' && parts.join(' ') === '[CSG_maniquvoinapp] worker outline error: kaputt'));

  const owed = outlinesOf(['c']);
  await settle();
  wasm.workerDropped();
  assert.deepEqual(plain((await owed).map((entry) => [entry.vid, entry.cag.sides.length])), [['c', 96]]);
  wasm.settleWorkerReply({ op: 'outline', id: 4, vid: 'c', error: 'zu spaet' });
  assert.ok(!window.logs.some(([, parts]) => parts.join(' ').includes('zu spaet')), 'a late reply of the dropped worker is let go');
});

test('the worker gets a document once per state: a later turn after an edit sends the new one', async () => {
  const posted = [];
  const { window } = await wasmWindow({ postMessage: (message) => posted.push(message) });
  const documentValue = window.JSON.parse(JSON.stringify(DOCUMENT));
  window.QUVO3D.async.generate(documentValue, 'a', 'threem', 32);
  window.QUVO3D.async.generate(documentValue, 'c', 'threem', 32);
  await settle();
  window.QUVO3D.async.generate(documentValue, 'a', 'threem', 32);
  documentValue.objects[0].size = 20;
  documentValue.lastmodify = 1;
  await settle();
  window.QUVO3D.async.generate(documentValue, 'a', 'threem', 32);
  assert.deepEqual(posted.map((message) => typeof message.jsonStr), ['string', 'undefined', 'undefined', 'string'],
    'an unchanged document in a later turn is the text the worker holds');
  assert.equal(JSON.parse(posted[3].jsonStr).objects[0].size, 20);
});

test('a bound of the engine and a vid that is no text reach the user as messages that say so', async () => {
  const { window } = await wasmWindow();
  const documentValue = { vid: 'd', objects: [
    { vid: 'c', type: 'cube', size: 1 },
    { vid: 'g', type: 'rectangularGrid', name: 'Raster', baseObjects: ['c'], grid: { rows: 1000, columns: 1000 } },
    { vid: 7, type: 'cube', size: 1 },
  ] };
  window.QUVO3D.async.generate(documentValue, 'g', 'threem', 32);
  const boxes = [...window.document.querySelectorAll('[role="alert"]')].map((box) => box.textContent);
  assert.deepEqual(boxes, ['CSG_maniquvo: Objekt konnte nicht erzeugt werden: "Raster" (g): grid copies: 1000000 is more than the limit of 10000']);
  assert.deepEqual(window.calls.shown, [], 'the view keeps what it showed');

  window.QUVO3D.async.generate(documentValue, 7, 'threem', 32);
  const refusal = 'Die Objekt-ID 7 ist kein Text; die Engine kann das Objekt nicht erzeugen.';
  assert.ok(window.logs.some(([level, parts]) => level === 'error' && parts.join(' ') === '[CSG_maniquvoinapp] generate error: ' + refusal));
  assert.deepEqual(plain(window.calls.own), [['generate', 7, 'threem', 32]], 'the page\'s own generation takes over');
  const list = await new Promise((resolve) => window.QUVO3D.async.generateStlBuffers(documentValue, [7], 64, () => {}, resolve));
  assert.deepEqual(plain(list.map((entry) => [entry.vid, entry.stlBuffer, entry.error])), [[7, null, refusal]]);
  window.QUVO3D.async.generateCAGs(documentValue, [7], () => {});
  assert.ok(window.logs.some(([level, parts]) => level === 'warn' && parts.join(' ') === '[CSG_maniquvoinapp] generateCAGs(7) error: ' + refusal));
});

test('an empty worker reply that a bound ended tells the user; a plain empty one does not', async () => {
  const { window, wasm } = await wasmWindow({ postMessage: () => {} });
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  window.QUVO3D.async.generate(DOCUMENT, 'c', 'threem', 32);
  wasm.settleWorkerReply({ op: 'build', id: 1, vid: 'a', empty: true, failure: '"a/b" (a): grid copies: 20000 is more than the limit of 10000' });
  wasm.settleWorkerReply({ op: 'build', id: 2, vid: 'c', empty: true });
  assert.deepEqual([...window.document.querySelectorAll('[role="alert"]')].map((box) => box.textContent),
    ['CSG_maniquvo: Objekt konnte nicht erzeugt werden: "a/b" (a): grid copies: 20000 is more than the limit of 10000']);
  assert.deepEqual(window.calls.done, ['a', 'c']);
});

test('an export the worker never answers is given up after ten minutes and told; a late answer makes no file', async () => {
  const posted = [];
  const { window, wasm } = await wasmWindow({ postMessage: (message) => posted.push(message) });
  const patience = [];
  const setTimer = window.setTimeout;
  window.setTimeout = (fn, ms, ...rest) => (ms === 10 * 60 * 1000 ? patience.push(fn) : setTimer(fn, ms, ...rest));
  const told = [];
  window.alert = (text) => told.push(text);
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'stl', 64);
  await settle();
  const asked = posted.find((message) => message.op === 'export');
  assert.equal(asked.vid, 'a');
  assert.equal(patience.length, 1, 'the export has its deadline');
  assert.deepEqual(told, []);
  patience[0]();
  assert.deepEqual(told, ['Der Export ist fehlgeschlagen: die Geometrie-Engine hat nach 10 Minuten keine Datei geliefert.']);
  wasm.settleWorkerReply({ op: 'export', id: asked.id, vid: 'a', file: new window.Blob(['solid']) });
  await settle();
  assert.deepEqual(window.calls.downloads, [], 'the late answer finds nothing to settle');
});
