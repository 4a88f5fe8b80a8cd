// The main menu's file commands, used as a user does: entries clicked in the menu, files handed to
// the browser's file chooser, downloads taken from the browser. New, open, import (merge), save, and
// the whole project's STL and 3MF exports, read back by programs made apart from this one (admesh,
// lib3mf through the test tool read3mf). Files that are not projects are refused with an alert that
// names the fault in the user's words, and the open project stays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { openBrowser } from '../../support/browser.mjs';
import { REPO_DIR, testOutputPath } from '../../support/page.mjs';
import {
  objectOf, projectOf, openProject, openMenuEntry, openDocument, rowVids, collectAlerts, waitFor, MENU_BUTTON, ENTRY,
} from './menu-page.mjs';

const READ3MF = path.join(process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build'), 'test-tools/read3mf');

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Two boxes apart from each other and a parameter that one of them uses.
const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { value: { value: 10, min: 0, max: 20 } }),
  objectOf('cube', 'vidA', { move: { x: 0, y: 0, z: 0 }, size: { x: '={{vidP|0}}', y: 10, z: 10, offset: 0 } }),
  objectOf('cube', 'vidB', { move: { x: 100, y: 0, z: 0 }, size: { x: 20, y: 10, z: 5, offset: 0 } }),
  objectOf('union', 'vidU', { visible: false, baseObjects: ['vidA'] }),
], { attachments: [{ vid: 'vidFile', content: 'AA==', filetype: 'image/svg+xml', filename: 'a.svg' }] });

async function chooseThrough(page, entry, file, pick = async () => {}) {
  const chooser = page.waitForEvent('filechooser');
  await openMenuEntry(page, entry);
  await pick();
  const fileChooser = await chooser;
  const accept = await fileChooser.element().getAttribute('accept');
  await fileChooser.setFiles({ name: file.name, mimeType: 'application/json', buffer: Buffer.from(file.text) });
  return accept;
}

test('New replaces the project by an empty one with a fresh vid and the time of now', async () => {
  const page = await openProject(session, PROJECT);
  const started = await page.evaluate(() => Date.now());
  await openMenuEntry(page, ENTRY.new);
  const documentValue = await openDocument(page);
  assert.equal(documentValue.name, 'Neues Projekt');
  assert.deepEqual([documentValue.objects, documentValue.attachments], [[], []]);
  assert.match(documentValue.vid, /^vid\d+_[0-9a-z]+$/);
  assert.ok(documentValue.lastmodify >= started);
  assert.equal(await page.textContent('#appBrand'), 'Neues Projekt');
  assert.equal(await page.getAttribute('#appBrand', 'data-vid'), documentValue.vid);
  assert.equal(await page.locator('#elementList .item').count(), 0);
  assert.equal(await page.innerHTML('#attachments-list'), '<div class="attachment-empty"></div>');
  assert.equal(await page.locator('#mainmenu').isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Open reads the chosen project file; what is not a project is refused and the open project stays', async (t) => {
  const page = await openProject(session, projectOf([objectOf('sphere', 'vidOld')]));
  const alerts = collectAlerts(page);
  const file = { ...PROJECT, vid: 'vidOpened', name: 'Geöffnet', objects: [...PROJECT.objects, objectOf('plate', 'vidPlate', { size: { depth: 5, faseBottomOuter: 1 } })] };
  const accept = await chooseThrough(page, ENTRY.open, { name: 'geoeffnet.zarni', text: JSON.stringify(file) });
  assert.equal(accept, '.zarni,.json');
  await waitFor(async () => (await rowVids(page)).length === 5, 'the opened rows');
  assert.deepEqual(await rowVids(page), ['vidPlate', 'vidU', 'vidB', 'vidA', 'vidP']);
  assert.equal(await page.textContent('#appBrand'), 'Geöffnet');
  const opened = await openDocument(page);
  assert.equal(opened.vid, 'vidOpened');
  assert.equal('faseBottomOuter' in opened.objects[4].size, false, 'retired fields are cleaned away');

  // Each fault with the reason the user reads, never the parser's English.
  const saved = JSON.stringify(file, null, 2);
  for (const [name, text, reason] of [
    ['a list', '[]', 'keine Projektdatei'], ['a record without objects', '{}', 'keine Projektdatei'], ['a number', '5', 'keine Projektdatei'],
    ['a save cut short', saved.slice(0, saved.length / 2), 'die Datei ist abgeschnitten oder beschädigt'],
    ['a save whose tail became NUL bytes', saved.slice(0, 200) + '\u0000'.repeat(300), 'die Datei ist abgeschnitten oder beschädigt'],
    ['a picture', '\u0089PNG\r\n\u001a\n\u0000\u0000\u0000\rIHDR', 'keine Textdatei'],
    ['a mesh file', 'solid teil\nendsolid teil\n', 'keine Projektdatei'],
    ['an empty file', '', 'die Datei ist leer'],
  ]) {
    await t.test(name, async () => {
      await page.evaluate(() => { window.openBefore = QUVO3D.tabs.tab1; });
      alerts.length = 0;
      await chooseThrough(page, ENTRY.open, { name: 'kaputt.zarni', text });
      await waitFor(async () => alerts.length > 0, 'the alert');
      assert.deepEqual(alerts, [`Fehler beim Öffnen der Datei: ${reason}`]);
      assert.equal(await page.evaluate(() => window.openBefore === QUVO3D.tabs.tab1), true);
      assert.equal((await rowVids(page)).length, 5);
      assert.equal(await page.textContent('#appBrand'), 'Geöffnet');
    });
  }
  assert.ok(page.errors.every((error) => error.startsWith('Failed to open file:')), page.errors.join('\n'));
  await page.close();
});

test('Save downloads the root project as its file, also from inside a nested project', async () => {
  const nested = projectOf([objectOf('cube', 'vidInner')], { vid: 'vidNested', name: 'Innen' });
  const project = projectOf([objectOf('includepart', 'vidI', { attachmentVid: 'vidQ' })], {
    name: 'Außen', attachments: [{ vid: 'vidQ', filename: 'innen.zarni', filetype: 'quvo', content: nested }],
  });
  const page = await openProject(session, project);
  const saved = async () => {
    const download = page.waitForEvent('download');
    await openMenuEntry(page, ENTRY.save);
    const file = await download;
    return { name: file.suggestedFilename(), text: fs.readFileSync(await file.path(), 'utf8') };
  };
  const first = await saved();
  assert.equal(first.name, 'Außen.zarni');
  assert.equal(first.text, JSON.stringify(await openDocument(page), null, 2));
  assert.equal(await page.locator('#mainmenu').isVisible(), false);

  await page.evaluate(() => QUVO3D.docnav.enter(document.getElementById('elementList'), 'vidQ'));
  assert.equal((await openDocument(page)).vid, 'vidNested');
  // Rename the nested project by keyboard; the root file carries the change inside.
  await page.click(MENU_BUTTON);
  await page.click(`#mainmenu > ul > li:nth-child(${ENTRY.rename})`);
  await page.keyboard.press('End');
  await page.keyboard.type('raum');
  // The rename entry leaves the menu open.
  await page.keyboard.press('Escape');
  const inside = await saved();
  assert.equal(inside.name, 'Außen.zarni');
  const root = JSON.parse(inside.text);
  // Inside, the name field shows the attachment's file name, and what is typed is appended to it.
  assert.equal(root.attachments[0].content.name, 'innen.zarniraum');
  assert.equal(inside.text, await page.evaluate(() => JSON.stringify(QUVO3D.docnav.getRootFile(), null, 2)));

  await page.evaluate(() => { QUVO3D.docnav.getRootFile().name = ''; });
  assert.equal((await saved()).name, 'zarni3d.zarni');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Import merges a project file under fresh vids; a file that is not a project changes nothing', async () => {
  const page = await openProject(session, PROJECT);
  const alerts = collectAlerts(page);
  // The QR scan follows the core's entries where the browser offers a camera.
  await page.waitForFunction(() => QUVO3Daddons.scan_qr.status === 'ready');
  const scanEntry = (await page.evaluate(() => QUVO3Daddons.scan_qr.hasCamera)) ? ['QUVO3D.menu.importQR(this);'] : [];
  const importEntry = async () => {
    assert.deepEqual(await page.$$eval('#wydropdown li', (items) => items.map((item) => item.getAttribute('onclick'))), [
      "QUVO3D.menu.importAs(this, 'stl');", "QUVO3D.menu.importAs(this, 'zarni');", "QUVO3D.menu.importAs(this, 'svg');",
      'QUVO3D.menu.importFile(this);', ...scanEntry,
    ]);
    await page.click('#wydropdown li:nth-child(4)');
  };
  const accept = await chooseThrough(page, ENTRY.import, { name: 'selbst.zarni', text: JSON.stringify(PROJECT) }, importEntry);
  assert.equal(accept, '.zarni,.json');
  await waitFor(async () => (await rowVids(page)).length === 8, 'the merged rows');
  const merged = await openDocument(page);
  assert.deepEqual(merged.objects.slice(0, 4), PROJECT.objects, 'the objects already there keep their vids');
  const [p, a, b, u] = merged.objects.slice(4);
  const original = new Set(PROJECT.objects.map((object) => object.vid));
  assert.ok([p, a, b, u].every((object) => !original.has(object.vid)));
  assert.equal(a.size.x, `={{${p.vid}|0}}`);
  assert.deepEqual(u.baseObjects, [a.vid]);
  assert.equal(merged.attachments.length, 2);
  assert.notEqual(merged.attachments[1].vid, 'vidFile');
  assert.equal(merged.lastmodify, PROJECT.lastmodify, 'a merge does not stamp the document');
  assert.deepEqual(await rowVids(page), [u.vid, b.vid, a.vid, p.vid, 'vidU', 'vidB', 'vidA', 'vidP']);

  await page.evaluate(() => { window.importBefore = JSON.stringify(QUVO3D.tabs.tab1.file); });
  for (const [text, reason] of [['{"objects": 5}', 'keine Projektdatei'], [JSON.stringify(PROJECT).slice(0, 50), 'die Datei ist abgeschnitten oder beschädigt']]) {
    alerts.length = 0;
    await chooseThrough(page, ENTRY.import, { name: 'kaputt.zarni', text }, () => page.click('#wydropdown li:nth-child(4)'));
    await waitFor(async () => alerts.length > 0, 'the alert');
    assert.deepEqual(alerts, [`Fehler beim Importieren der Datei: ${reason}`]);
    assert.equal(await page.evaluate(() => window.importBefore === JSON.stringify(QUVO3D.tabs.tab1.file)), true);
    assert.equal((await rowVids(page)).length, 8);
  }

  // A project of attachments alone brings them.
  alerts.length = 0;
  const drawings = { attachments: [{ vid: 'vidFile', content: 'PHN2Zy8+', filetype: 'image/svg+xml', filename: 'nur-anhang.svg' }] };
  await chooseThrough(page, ENTRY.import, { name: 'anhang.zarni', text: JSON.stringify(drawings) }, () => page.click('#wydropdown li:nth-child(4)'));
  await waitFor(async () => (await page.locator('#attachments-list .attachment-name', { hasText: 'nur-anhang.svg' }).count()) === 1, 'the listed attachment');
  const withAttachment = await openDocument(page);
  assert.equal(withAttachment.attachments.length, 3);
  assert.equal(withAttachment.objects.length, 8);
  assert.deepEqual(alerts, [], 'no alert for the attachments-only file');
  assert.ok(page.errors.every((error) => error.startsWith('Failed to import file:')), page.errors.join('\n'));
  await page.close();
});

async function exported(page, label) {
  await openMenuEntry(page, ENTRY.export);
  assert.deepEqual(await page.$$eval('#wydropdown li', (items) => items.map((item) => item.textContent)), ['STL', '3MF', 'HTML', 'App Cache', 'OBJ', 'PLY', 'AMF', 'QR-Code']);
  const download = page.waitForEvent('download');
  await page.click(`#wydropdown li:has-text("${label}")`);
  const file = await download;
  const target = testOutputPath(`menu-export-${file.suggestedFilename()}`);
  await file.saveAs(target);
  return { name: file.suggestedFilename(), path: target };
}

test('STL and 3MF export the whole project, and independent readers accept the files', async () => {
  const page = await openProject(session, PROJECT);
  const stl = await exported(page, 'STL');
  assert.equal(stl.name, 'Testprojekt.stl');
  const report = execFileSync('admesh', [stl.path], { encoding: 'utf8' });
  assert.match(report, /File type\s+: Binary STL file/);
  assert.match(report, /Number of facets\s+:\s+24\s+24/, 'both boxes, twelve triangles each');
  // 10 × 10 × 10 and 20 × 10 × 5: the first box's width is the parameter's value.
  assert.match(report, /Volume\s+:\s+2000\.0000/);
  assert.match(report, /Number of parts\s+:\s+2\b/);

  const threeMf = await exported(page, '3MF');
  assert.equal(threeMf.name, 'Testprojekt.3mf');
  const model = JSON.parse(execFileSync(READ3MF, [threeMf.path, '--strict'], { encoding: 'utf8' }));
  assert.equal(model.ok, true, model.message);
  const triangles = model.objects.reduce((sum, object) => sum + object.triangles.length, 0);
  assert.equal(triangles, 24);
  const xs = model.objects.flatMap((object) => object.vertices.map((vertex) => vertex[0]));
  assert.equal(Math.max(...xs) - Math.min(...xs) > 100, true, 'both boxes are in the package');
  assert.deepEqual(page.errors, []);
  fs.rmSync(stl.path);
  fs.rmSync(threeMf.path);
  await page.close();
});
