// The runs of exports and the files a writer makes in the geometry worker, with the queue's fake
// worker and mock timers: a run's busy notice names the format and goes with the file or the
// failure, a second identical run starts nothing and says so; the mesh formats' files are written
// by the worker (not on the page thread), a writer's failure and a worker that ends under the
// request reach the caller as errors, and the next job starts on a fresh worker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { elementText } from '../../support/page.mjs';
import { openQueue, cube } from './generation-harness.mjs';

const MESH_SCRIPTS = ['export-mesh-formats', 'export-mesh-files'];

async function meshPage(t, options) {
  const page = await openQueue(t, options);
  for (const id of MESH_SCRIPTS) page.window.eval(elementText(id));
  return page;
}

// Runs the page until `count` files or failures have come back: a writer packs on promises that
// outlast the harness's quiet turns.
async function runUntil(page, list, count) {
  for (let turn = 0; turn < 5000 && list.length < count; turn++) {
    await page.run();
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.equal(list.length, count, 'the writer answered');
}

const busyState = (page) => {
  const box = page.window.document.getElementById('quvo-notice-box');
  return box ? [box.getAttribute('aria-busy'), box.getAttribute('data-state')] : null;
};

test('a run shows its format at once, starts its work after the notice, waits for a second click and ends with the file or the failure', async (t) => {
  const page = await meshPage(t);
  const runs = page.Q.async.exports;
  const started = [];
  assert.equal(runs.begin('stl', '_all_', 'STL', '', () => started.push('stl')), true);
  assert.deepEqual([page.notices(), busyState(page), started], [['STL wird erstellt …'], ['true', 'busy'], []], 'the work waits for the notice');
  await page.advance(100);
  assert.deepEqual(started, ['stl']);

  assert.equal(runs.begin('stl', '_all_', 'STL', '', () => started.push('again')), false);
  assert.equal(runs.begin('stl', 'vidA', 'STL', 'Klotz', () => started.push('vidA')), true, 'another object is another export');
  await page.advance(100);
  assert.deepEqual(started, ['stl', 'vidA']);
  assert.deepEqual(page.notices(), ['STL wird erstellt …', 'STL von „Klotz“ wird erstellt …',
    'STL wird noch erstellt; die Datei kommt, sobald sie fertig ist.']);

  runs.ended('stl', '_all_');
  runs.failed('stl', 'vidA', new Error('zu schwer'));
  assert.deepEqual(page.alerts, ['Der Export ist fehlgeschlagen: zu schwer']);
  assert.deepEqual([page.notices(), busyState(page)], [['STL wird noch erstellt; die Datei kommt, sobald sie fertig ist.'], ['false', 'message']]);
  assert.equal(runs.running('stl', '_all_'), false);
  runs.ended('stl', '_all_');
  page.window.document.querySelector('#quvo-notice-box .quvo-notice-close').click();
  assert.equal(busyState(page), null, 'closed once no work is left');

  // Work that throws at once fails its run.
  runs.begin('3mf', '_all_', '3MF', '', () => { throw new Error('kaputt'); });
  await page.advance(100);
  assert.deepEqual([page.alerts[1], busyState(page)], ['Der Export ist fehlgeschlagen: kaputt', null]);
});

test('the mesh formats are written in the geometry worker; failures come back as errors, and the next job gets a fresh worker', async (t) => {
  const page = await meshPage(t);
  const doc = page.open({ name: 'Kiste.zarni', objects: [cube('a', 2, { name: 'Teil' }), cube('b', 3, { move: { x: 10, y: 0, z: 0 } }), cube('h', 1, { visible: false })] });
  const written = [];
  const done = (error, file) => written.push(error ? error.message : file);
  page.Q.async.writeFile(doc, 'mesh', { format: 'obj', version: '1.0.0' }, done);
  await runUntil(page, written, 1);
  const [bundle] = written;
  assert.equal(bundle.name, 'Kiste_mesh.zip');
  const zip = await JSZip.loadAsync(await bundle.blob.arrayBuffer());
  assert.deepEqual(Object.keys(zip.files), ['Kiste.obj', 'Kiste.mtl', 'Kiste.ply', 'Kiste.amf']);
  const ply = await zip.file('Kiste.ply').async('string');
  assert.match(ply, /\nelement face 24\n/, 'the two visible cubes');
  assert.deepEqual(page.posts.map((post) => [post.message.op, post.message.writer, post.message.options.format]), [['write', 'mesh', 'obj']]);

  page.Q.async.writeFile(page.open({ objects: [cube('h', 1, { visible: false })] }), 'mesh', { format: 'ply', version: '1.0.0' }, done);
  await runUntil(page, written, 2);
  assert.equal(written[1], 'Keine sichtbaren 3D-Objekte gefunden.');
  assert.equal(page.workers.length, 2, 'a writer\'s job leaves a fresh worker for the next');

  page.answer = (message) => (message.op === 'write' ? { crash: 'weg' } : 'real');
  page.Q.async.writeFile(doc, 'mesh', { format: 'amf', version: '1.0.0' }, done);
  await runUntil(page, written, 3);
  assert.equal(written[2], 'CSG Worker-Crash: weg');
});

test('without a worker the writer runs in the page', async (t) => {
  const page = await meshPage(t, { workerFacility: false });
  const doc = page.open({ name: 'Kiste', objects: [cube('a')] });
  const written = [];
  page.Q.async.writeFile(doc, 'mesh', { format: 'amf', version: '1.0.0' }, (error, file) => written.push(error || file));
  await runUntil(page, written, 1);
  assert.equal(written[0].name, 'Kiste.amf');
  assert.match(await written[0].blob.text(), /<triangle>/);
});
