// The OBJ bundle, PLY and AMF exports, used as a user does: the entries clicked in the export menu,
// the downloads taken from the browser and opened in a reader made apart from this program
// (assimp). Every visible object arrives as its own mesh, the model stands upright in each format's
// frame (Y up in OBJ, Z up in PLY and AMF), and names with markup reach the files safely.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import JSZip from 'jszip';
import { openBrowser } from '../../support/browser.mjs';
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
