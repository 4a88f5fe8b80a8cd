// Exports as a user starts them, with the geometry engine in place as a plain browser has it: the
// entries of the export menu and of a row's export menus clicked. Each export's file is written in
// a worker (the engine worker for STL and 3MF, the page's geometry worker for the mesh formats from
// the meshes the engine worker built, the
// STL file worker around the answer of the desktop's geometry tool), never by the page's own writers; a busy notice names the format at once and goes with the file; a
// second click while the file is made starts nothing and says so; a failure is told and ends the
// notice. The files themselves are read back by admesh and by a ZIP reader.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import JSZip from 'jszip';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { testOutputPath } from '../../support/page.mjs';
import { objectOf, projectOf, row } from '../panel/panel-page.mjs';
import { openMenuEntry, collectAlerts, waitFor, ENTRY } from '../menu/menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([
  objectOf('cube', 'vidA', { name: 'Klotz', move: { x: 0, y: 0, z: 0 }, size: { x: 10, y: 10, z: 10, offset: 0 } }),
  objectOf('cube', 'vidB', { name: 'Deckel', move: { x: 100, y: 0, z: 0 }, size: { x: 20, y: 10, z: 5, offset: 0 } }),
  objectOf('sphere', 'vidHidden', { name: 'Versteckt', visible: false }),
]);

// Runs in the page before its scripts: notes every export and file request posted to a worker, and
// holds them back while `exportGate.hold` is set, until `exportGate.release()`.
function watchExportRequests() {
  window.exportPosts = [];
  window.exportGate = { hold: false, held: [] };
  exportGate.release = () => {
    exportGate.hold = false;
    exportGate.held.splice(0).forEach((send) => send());
  };
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && (message.op === 'export' || message.op === 'write')) {
      exportPosts.push({ op: message.op, aim: message.aim || message.options.format, vid: message.vid || '_all_' });
      if (exportGate.hold) {
        exportGate.held.push(() => post.call(this, message, ...rest));
        return undefined;
      }
    }
    return post.call(this, message, ...rest);
  };
}

// Counts the calls of the page's own file writers from now on: none may write on the page thread.
const countPageWriters = (page) => page.evaluate(() => {
  window.pageWrites = [];
  const watch = (owner, name, label) => {
    const original = owner[name];
    owner[name] = function () {
      pageWrites.push(label);
      return original.apply(this, arguments);
    };
  };
  watch(QUVO3D.engineResults, 'stlFromManifold', 'engine STL');
  watch(QUVO3D.engineResults, 'stlBytes', 'engine STL bytes');
  watch(QUVO3D.fileWriters, 'mesh', 'mesh files');
  watch(QUVO3D.meshFormats, 'buildMesh', 'mesh formats');
  watch(QUVO3D['3mf'], 'exportCSG', 'page 3MF');
  watch(QUVO3D.watertight, 'stl', 'page STL');
});

async function openEnginePage() {
  const page = await session.newPage();
  page.setDefaultTimeout(120000);
  await page.addInitScript(watchExportRequests);
  await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(PROJECT) }));
  await page.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(page);
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' && !!QUVO3Daddons.CSG_maniquvoinapp.worker, null, { timeout: 120000 });
  await countPageWriters(page);
  return page;
}

const notice = (page) => page.evaluate(() => {
  const box = document.getElementById('quvo-notice-box');
  return box ? { text: box.textContent, busy: box.getAttribute('aria-busy'), state: box.getAttribute('data-state') } : null;
});

async function clickExportEntry(page, label) {
  await openMenuEntry(page, ENTRY.export);
  await page.click(`#wydropdown li:text-is("${label}")`);
}

// Starts an export held in the worker's queue, checks its notice, lets it go on and returns its
// saved file once the notice has gone.
async function heldExport(page, start, text) {
  await page.evaluate(() => { exportGate.hold = true; });
  const held = await page.evaluate(() => exportPosts.length);
  await start();
  await page.waitForFunction((count) => exportPosts.length === count + 1 && exportGate.held.length === 1, held);
  assert.deepEqual(await notice(page), { text, busy: 'true', state: 'busy' });
  const download = page.waitForEvent('download');
  await page.evaluate(() => exportGate.release());
  const file = await saved(download);
  await waitFor(async () => (await notice(page)) === null, `the end of the notice "${text}"`);
  return file;
}

async function saved(download) {
  const file = await download;
  const target = testOutputPath(`export-runs-${file.suggestedFilename()}`);
  await file.saveAs(target);
  return { name: file.suggestedFilename(), path: target };
}

test('whole-project exports are written in a worker behind a busy notice that names the format; a second click waits', async () => {
  const page = await openEnginePage();
  const alerts = collectAlerts(page);

  // STL, held in the worker's queue: the notice shows and a second click starts nothing.
  await page.evaluate(() => { exportGate.hold = true; });
  await clickExportEntry(page, 'STL');
  await page.waitForFunction(() => exportGate.held.length === 1);
  assert.deepEqual(await notice(page), { text: 'STL wird erstellt …', busy: 'true', state: 'busy' });
  await clickExportEntry(page, 'STL');
  await page.waitForFunction(() => /noch erstellt/.test(document.getElementById('quvo-notice-box').textContent));
  assert.equal((await notice(page)).busy, 'true');
  const stlDownload = page.waitForEvent('download');
  await page.evaluate(() => exportGate.release());
  const stl = await saved(stlDownload);
  assert.equal(stl.name, 'Testprojekt.stl');
  const report = execFileSync('admesh', [stl.path], { encoding: 'utf8' });
  assert.match(report, /Number of facets\s+:\s+24\s+24/, 'both visible boxes, twelve triangles each');
  assert.match(report, /Number of parts\s+:\s+2\b/);
  fs.rmSync(stl.path);
  await waitFor(async () => (await notice(page)) === null || (await notice(page)).busy === 'false', 'the end of the busy notice');
  assert.doesNotMatch((await notice(page)) ? (await notice(page)).text : '', /wird erstellt/);
  // The word that the file is still being made goes by itself, or at once by Escape.
  await page.keyboard.press('Escape');

  // 3MF, and the mesh formats of the page's geometry worker, one after another.
  const threeMf = await heldExport(page, () => clickExportEntry(page, '3MF'), '3MF wird erstellt …');
  assert.equal(threeMf.name, 'Testprojekt.3mf');
  const zip = await JSZip.loadAsync(fs.readFileSync(threeMf.path));
  assert.deepEqual(Object.keys(zip.files), ['[Content_Types].xml', '_rels/.rels', '3D/3dmodel.model']);
  const model = await zip.file('3D/3dmodel.model').async('string');
  assert.equal((model.match(/<object /g) || []).length, 2, 'one object per visible box');
  fs.rmSync(threeMf.path);

  for (const [label, name] of [['OBJ', 'Testprojekt_mesh.zip'], ['PLY', 'Testprojekt.ply'], ['AMF', 'Testprojekt.amf']]) {
    const file = await heldExport(page, () => clickExportEntry(page, label), `${label} wird erstellt …`);
    assert.equal(file.name, name);
    fs.rmSync(file.path);
  }

  assert.deepEqual(await page.evaluate(() => exportPosts), [
    { op: 'export', aim: 'stl', vid: '_all_' },
    { op: 'export', aim: '3mf', vid: '_all_' },
    { op: 'export', aim: 'meshes', vid: '_all_' },
    { op: 'write', aim: 'obj', vid: '_all_' },
    { op: 'export', aim: 'meshes', vid: '_all_' },
    { op: 'write', aim: 'ply', vid: '_all_' },
    { op: 'export', aim: 'meshes', vid: '_all_' },
    { op: 'write', aim: 'amf', vid: '_all_' },
  ], 'one request per export (the mesh formats: the engine\'s meshes, then the file), the second STL click none');
  assert.deepEqual(await page.evaluate(() => pageWrites), [], 'nothing written on the page thread');
  assert.deepEqual(alerts, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a row\'s export is named with its object; a hidden object\'s export fails with a message and ends its notice', async () => {
  const page = await openEnginePage();
  const alerts = collectAlerts(page);
  const exportFrom = async (vid, kind) => {
    await row(page, vid).locator('.head').click();
    await row(page, vid).locator('.icon-row .i-btn[data-sub="X"]').click();
    await row(page, vid).locator(`.x-action-buttons .x-action-btn.${kind}`).click();
    await row(page, vid).locator(`.x-action-buttons .x-action-btn.${kind} + nav li`, { hasText: '2 Multipoints' }).click();
  };

  const file = await heldExport(page, () => exportFrom('vidA', 'export-3mf-btn'), '3MF von „Klotz“ wird erstellt …');
  assert.equal(file.name, 'Klotz.3mf');
  const model = await (await JSZip.loadAsync(fs.readFileSync(file.path))).file('3D/3dmodel.model').async('string');
  assert.equal((model.match(/<triangle /g) || []).length, 12);
  fs.rmSync(file.path);

  await exportFrom('vidHidden', 'export-stl-btn');
  await waitFor(async () => alerts.length > 0, 'the failure\'s message');
  assert.deepEqual(alerts, ['Der Export ist fehlgeschlagen: Das Objekt ist ausgeblendet; ausgeblendete Objekte werden nicht exportiert.']);
  await waitFor(async () => (await notice(page)) === null, 'the end of the failed export\'s notice');
  assert.deepEqual(await page.evaluate(() => exportPosts), [{ op: 'export', aim: '3mf', vid: 'vidA' }]);
  assert.deepEqual(await page.evaluate(() => pageWrites), []);
  await page.context().close();
});

// Runs in the page before its scripts: a stand-in of the desktop shell whose geometry tool answers
// every build with one triangle pair of a 10 by 10 square, as base64 like the tool's answers.
function standInShell() {
  const base64 = (array) => btoa(String.fromCharCode(...new Uint8Array(array.buffer)));
  const square = JSON.stringify({ numTri: 2, numProp: 3, flipWinding: false,
    vp: base64(new Float32Array([0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0])), tv: base64(new Uint32Array([0, 1, 2, 0, 2, 3])) });
  window.__RAVIK__ = {
    core: {
      invoke(command) {
        if (command === 'maniquvo_probe') return Promise.resolve('{"ok":true}');
        if (command === 'maniquvo_run') return Promise.resolve(square);
        return Promise.reject(new Error('kein solcher Befehl'));
      },
    },
  };
  // The tool's answer for an STL export is handed to a worker, which writes the file.
  const post = Worker.prototype.postMessage;
  window.stlFilePosts = 0;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && typeof message.answerText === 'string') stlFilePosts++;
    return post.call(this, message, ...rest);
  };
}

test('with the desktop\'s geometry tool the STL is written in a worker from the tool\'s answer, behind the same notice', async () => {
  const page = await session.newPage();
  page.setDefaultTimeout(120000);
  await page.addInitScript(standInShell);
  await page.goto(session.url + 'index.html');
  await waitForStart(page);
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' && QUVO3Daddons.CSG_maniquvoinapp.native);
  await countPageWriters(page);
  const download = page.waitForEvent('download');
  await clickExportEntry(page, 'STL');
  const file = await saved(download);
  const bytes = fs.readFileSync(file.path);
  fs.rmSync(file.path);
  assert.deepEqual([bytes.length, bytes.readUInt32LE(80)], [84 + 2 * 50, 2]);
  assert.equal(await page.evaluate(() => stlFilePosts), 1);
  assert.deepEqual(await page.evaluate(() => pageWrites), []);
  await waitFor(async () => (await notice(page)) === null, 'the end of the notice');
  await page.context().close();
});
