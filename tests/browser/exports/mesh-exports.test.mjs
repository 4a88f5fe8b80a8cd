// The OBJ bundle, PLY and AMF exports, used as a user does: the entries clicked in the export menu,
// the downloads taken from the browser and opened in a reader made apart from this program
// (assimp). Every visible object arrives as its own mesh, the model stands upright in each format's
// frame (Y up in OBJ, Z up in PLY and AMF), and names with markup reach the files safely. With the
// geometry engine ready the files hold its triangles at the export's resolution; without it, the
// page's own evaluator's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import JSZip from 'jszip';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { testOutputPath } from '../../support/page.mjs';
import { objectOf, projectOf, openProject, openMenuEntry, collectAlerts, waitFor, ENTRY } from '../menu/menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Two boxes of one red, one of them as wide as the parameter says, and objects that are no meshes.
const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { value: { value: 10, min: 0, max: 20 } }),
  objectOf('cube', 'vidA', { name: 'Teil <A&B>', color: { color: '#FF000080' }, move: { x: 0, y: 0, z: 0 }, size: { x: '={{vidP|0}}', y: 20, z: 30, offset: 0 } }),
  objectOf('cube', 'vidB', { name: 'Deckel', color: { color: '#ff0000' }, move: { x: 100, y: 0, z: 0 }, size: { x: 20, y: 10, z: 5, offset: 0 } }),
  objectOf('sphere', 'vidHidden', { visible: false }),
], { name: 'Mein Teil.zarni' });

async function download(page, label) {
  await openMenuEntry(page, ENTRY.export);
  const started = page.waitForEvent('download');
  await page.click(`#wydropdown li:text-is("${label}")`);
  const file = await started;
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

// What assimp reads from a file: meshes, faces and the bounding box (extent per axis).
function assimpInfo(name, content) {
  const file = testOutputPath(`mesh-export-${name}`);
  fs.writeFileSync(file, content);
  try {
    const report = execFileSync('assimp', ['info', file], { encoding: 'utf8' });
    const number = (label) => Number(new RegExp(`${label}:\\s+(\\d+)`).exec(report)[1]);
    const point = (label) => new RegExp(`${label} point\\s+\\(([^)]*)\\)`).exec(report)[1].trim().split(/\s+/).map(Number);
    return { meshes: number('Meshes'), faces: number('Faces'), min: point('Minimum'), max: point('Maximum') };
  } finally {
    fs.rmSync(file);
  }
}

test('the OBJ bundle holds OBJ, MTL, PLY and AMF, and assimp reads every object upright', async () => {
  const page = await openProject(session, PROJECT);
  await openMenuEntry(page, ENTRY.export);
  assert.deepEqual(await page.$$eval('#wydropdown li', (items) => items.map((item) => item.textContent)),
    ['STL', '3MF', 'HTML', 'App Cache', 'OBJ', 'PLY', 'AMF', 'QR-Code']);
  // Escape steps back one level at a time: the export list, then the main menu.
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#wydropdown').isVisible(), false);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#mainmenu').isVisible(), false);

  const bundle = await download(page, 'OBJ');
  assert.equal(bundle.name, 'Mein_Teil_mesh.zip');
  const zip = await JSZip.loadAsync(bundle.bytes);
  assert.deepEqual(Object.keys(zip.files), ['Mein_Teil.obj', 'Mein_Teil.mtl', 'Mein_Teil.ply', 'Mein_Teil.amf']);
  const texts = {};
  for (const name of Object.keys(zip.files)) texts[name.split('.').pop()] = await zip.file(name).async('string');

  assert.match(texts.obj, /^# QUVO3D OBJ export\n# Vertices: 16\n# Faces: 24\nmtllib Mein_Teil\.mtl\ng Teil__A_B_\n/);
  assert.match(texts.obj, /\ng Deckel\n/);
  assert.equal(texts.obj.match(/^usemtl col_ff0000$/gm).length, 2);
  assert.equal(texts.mtl.match(/^newmtl /gm).length, 1, 'both boxes share one material');
  assert.match(texts.mtl, /\nKd 1\.0000 0\.0000 0\.0000\n/);
  assert.match(texts.amf, /<metadata type="name">Teil &lt;A&amp;B&gt;<\/metadata>/);

  // The first box is 10 wide (the parameter), 20 deep and 30 high; the second lies 100 further on x.
  const obj = assimpInfo('bundle.obj', texts.obj);
  assert.deepEqual([obj.meshes, obj.faces], [2, 24]);
  assert.deepEqual({ min: obj.min, max: obj.max }, { min: [0, 0, -20], max: [120, 30, 0] }, 'OBJ: the height on Y');
  for (const format of ['ply', 'amf']) {
    const read = assimpInfo(`bundle.${format}`, texts[format]);
    assert.equal(read.faces, 24, format);
    assert.deepEqual({ min: read.min, max: read.max }, { min: [0, 0, 0], max: [120, 20, 30] }, `${format}: the height on Z`);
  }
  assert.equal(assimpInfo('bundle-objects.amf', texts.amf).meshes, 2, 'AMF keeps the objects apart');

  // The single files are the bundle's.
  const ply = await download(page, 'PLY');
  assert.deepEqual([ply.name, ply.bytes.toString('utf8')], ['Mein_Teil.ply', texts.ply]);
  const amf = await download(page, 'AMF');
  assert.deepEqual([amf.name, amf.bytes.toString('utf8')], ['Mein_Teil.amf', texts.amf]);
  assert.equal(await page.locator('#mainmenu').isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('without a visible mesh every format alerts and nothing is downloaded', async () => {
  const page = await openProject(session, projectOf([
    objectOf('parameter', 'vidP', { value: { value: 10, min: 0, max: 20 } }),
    objectOf('cube', 'vidA', { visible: false }),
  ]));
  const alerts = collectAlerts(page);
  const downloads = [];
  page.on('download', (file) => downloads.push(file));
  for (const label of ['OBJ', 'PLY', 'AMF']) {
    alerts.length = 0;
    await openMenuEntry(page, ENTRY.export);
    await page.click(`#wydropdown li:text-is("${label}")`);
    await waitFor(async () => alerts.length > 0, 'the alert');
    assert.deepEqual(alerts, ['Der Export ist fehlgeschlagen: Keine sichtbaren 3D-Objekte gefunden.'], label);
  }
  assert.equal(downloads.length, 0);
  await page.close();
});

// The project opened in the whole page, its geometry engine included; `beforeStart(page)` may route
// the page's requests first.
async function openWithEngine(project, beforeStart) {
  const page = await session.newPage();
  page.setDefaultTimeout(120000);
  if (beforeStart) await beforeStart(page);
  await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(project) }));
  await page.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(page);
  return page;
}

// Round parts, whose triangles depend on the resolution and on who builds them.
const ROUND_PROJECT = projectOf([
  objectOf('cylinder', 'vidC', { name: 'Rolle', move: { x: 0, y: 0, z: 0 }, size: { diameter: 10, height: 20 } }),
  objectOf('sphere', 'vidS', { name: 'Ball', move: { x: 30, y: 0, z: 0 }, size: { diameter: 8 } }),
], { name: 'Rund' });
// Exports ask for resolution 64, which the engine builds with three times as many segments.
const EXPORT_SEGMENTS = 3 * 64;

// The triangles of an ASCII PLY file, each as its three corners' "x y z" texts, starting at the
// smallest corner so that the winding is kept; sorted.
function plyTriangles(text) {
  const lines = text.split('\n');
  const vertexCount = Number(/^element vertex (\d+)$/m.exec(text)[1]);
  const faceCount = Number(/^element face (\d+)$/m.exec(text)[1]);
  const start = lines.indexOf('end_header') + 1;
  const corners = lines.slice(start, start + vertexCount).map((line) => line.split(' ').slice(0, 3).map(Number));
  const faces = lines.slice(start + vertexCount, start + vertexCount + faceCount).map((line) => line.split(' ').slice(1).map((index) => corners[Number(index)]));
  return canonicalTriangles(faces);
}

function canonicalTriangles(triangles) {
  return triangles.map((corners) => {
    const texts = corners.map((point) => point.join(' '));
    const first = texts.indexOf([...texts].sort()[0]);
    return [0, 1, 2].map((k) => texts[(first + k) % 3]).join(' | ');
  }).sort();
}

// The engine's own triangles of every object of the open project, built by the page's copy of the
// engine at the export's segments and rounded as the files round.
async function engineTriangles(page) {
  await page.waitForFunction(() => !!QUVO3Daddons.CSG_maniquvoinapp.Module, null, { timeout: 120000 });
  const triangles = await page.evaluate((segments) => {
    const pipeline = new QUVO3Daddons.CSG_maniquvoinapp.Module.QuvoPipeline();
    pipeline.setDefaultCircularSegments(segments);
    const file = QUVO3D.tabs.tab1.file;
    const json = JSON.stringify(file);
    const round = (value) => Math.floor(value * 100000 + 0.5) / 100000 + 0;
    const list = [];
    for (const object of file.objects) {
      const solid = pipeline.build(json, object.vid);
      const mesh = solid.getMesh();
      const flip = solid.volume() < 0;
      const point = (index) => [0, 1, 2].map((k) => round(mesh.vertProperties[index * mesh.numProp + k]));
      for (let t = 0; t < mesh.triVerts.length / 3; t++) {
        const [a, b, c] = [0, 1, 2].map((k) => mesh.triVerts[3 * t + k]);
        list.push(flip ? [point(a), point(c), point(b)] : [point(a), point(b), point(c)]);
      }
      solid.delete();
    }
    pipeline.delete();
    return list;
  }, EXPORT_SEGMENTS);
  return canonicalTriangles(triangles);
}

test('with the engine ready the PLY file holds the engine\'s triangles at the export\'s resolution', async () => {
  const page = await openWithEngine(ROUND_PROJECT);
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'ready');
  const ply = await download(page, 'PLY');
  const written = plyTriangles(ply.bytes.toString('utf8'));
  const expected = await engineTriangles(page);
  assert.ok(expected.length > 2 * EXPORT_SEGMENTS, 'round parts at the export\'s segments');
  assert.equal(written.length, expected.length);
  assert.deepEqual(written, expected);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('without the engine the files come from the page\'s own evaluator', async () => {
  const page = await openWithEngine(ROUND_PROJECT,
    (opened) => opened.route('**/maniquvo.wasm?v=*', (route) => route.fulfill({ status: 404, body: 'nicht da' })));
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'failed');
  const ply = await download(page, 'PLY');
  const text = ply.bytes.toString('utf8');
  // The page's own writer, given no meshes, evaluates every object itself.
  const evaluators = await page.evaluate(async () => {
    const written = await QUVO3D.fileWriters.mesh(QUVO3D.parameter.solveAllObjects(QUVO3D.tabs.tab1.file), { format: 'ply', version: '1.0.0' });
    return written.blob.text();
  });
  assert.equal(text, evaluators);
  await page.close();
});
