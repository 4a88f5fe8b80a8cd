// The row actions in Chromium by mouse and keyboard: delete armed by a first click and done by a
// second one, however much later, with the objects that used the deleted one built again; copy with
// its naming rule, shown as the top row and selected; and the per-object exports from their
// resolution menus, downloaded and read back: SVG by the browser's XML parser, STL by the page's own
// reader, 3MF by lib3mf in strict mode (the test tool read3mf); a text's STL and SVG hold what its
// font fills (admesh's volume and the SVG's even-odd area against fontTools' areas).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import polygonClipping from 'polygon-clipping';
import { openBrowser } from '../../support/browser.mjs';
import { fontAreas } from '../../support/font-areas.mjs';
import { strict3mf } from '../../support/meshfiles.mjs';
import { FONT_FILE } from '../../../tools/make-default-font.mjs';
import { objectOf, projectOf, openProject, row, storedObject, recordTraffic } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const rowVids = (page) => page.$$eval('#elementList > .item', (rows) => rows.map((item) => item.getAttribute('data-vid')));
const action = (page, vid, kind) => row(page, vid).locator(`.x-action-buttons .x-action-btn.${kind}`);

// Opens a row by a click into its head (a row without a name has an empty title to click on).
async function openActions(page, vid) {
  await row(page, vid).locator('.head').click();
  await row(page, vid).locator('.icon-row .i-btn[data-sub="X"]').click();
}

// The model x extent of an object's mesh in the 3D view, once it is there (the scene shows model
// (x, y, z) at (y, z, x)).
async function meshSpanX(page, vid) {
  await page.waitForFunction((id) => QUVO3D.threem.getObject(id), vid, { timeout: 60000 });
  return page.evaluate((id) => {
    const mesh = QUVO3D.threem.getObject(id);
    mesh.updateMatrixWorld(true);
    const box = new THREE.Box3().setFromObject(mesh);
    return [Math.round(box.min.z), Math.round(box.max.z)];
  }, vid);
}

const UNION_PROJECT = projectOf([
  objectOf('cube', 'vidA', { name: 'Links', visible: false, move: { x: 0, y: 0, z: 0 } }),
  objectOf('cube', 'vidB', { name: 'Rechts', visible: false, move: { x: 50, y: 0, z: 0 } }),
  objectOf('union', 'vidU', { name: 'Beide', baseObjects: ['vidA', 'vidB'] }),
  objectOf('cube', 'vidC', { name: 'Allein', move: { x: -80, y: 0, z: 0 } }),
]);

test('delete is armed by the first click and done by the second; the union that used the cube is rebuilt', async () => {
  const page = await openProject(session, UNION_PROJECT, { clock: true });
  const traffic = await recordTraffic(page);
  await openActions(page, 'vidA');
  const labels = await row(page, 'vidA').locator('.x-action-buttons .x-action-btn').allTextContents();
  const profileLabels = await page.evaluate(() => ['actionDelete', 'actionCopy', 'actionExportStl', 'actionExport3mf', 'actionExportSvg']
    .map((key) => QUVO3D.locale.data.paramLabels[key]));
  assert.deepEqual(labels, profileLabels, 'the labels of the loaded language');

  await action(page, 'vidA', 'delete-btn').click();
  assert.equal(await action(page, 'vidA', 'delete-btn').getAttribute('data-aktiv'), 'true');
  assert.equal(await action(page, 'vidA', 'delete-btn').evaluate((a) => getComputedStyle(a).backgroundColor), 'rgb(198, 40, 40)');
  assert.deepEqual(await rowVids(page), ['vidC', 'vidU', 'vidB', 'vidA'], 'nothing is deleted yet');
  assert.deepEqual(await traffic.views(), []);

  await page.clock.fastForward(10 * 60 * 1000);
  await action(page, 'vidA', 'delete-btn').click();
  assert.deepEqual(await rowVids(page), ['vidC', 'vidU', 'vidB']);
  assert.deepEqual(await page.evaluate(() => QUVO3D.tabs.tab1.file.objects.map((o) => o.vid)), ['vidB', 'vidU', 'vidC']);
  assert.deepEqual((await storedObject(page, 'vidU')).baseObjects, ['vidB']);
  assert.equal((await storedObject(page, 'vidB')).visible, false, 'the other operand stays hidden');
  assert.deepEqual(await traffic.views(), ['vidU'], 'only the union is built again');

  await page.clock.resume();
  assert.deepEqual(await meshSpanX(page, 'vidU'), [50, 70], 'the union is the right cube alone');
  assert.equal(await page.evaluate(() => Boolean(QUVO3D.threem.getObject('vidA'))), false, 'the deleted cube has no mesh');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('rebuilding the list disarms delete; deleting a union leaves its operands as they are', async () => {
  const page = await openProject(session, UNION_PROJECT);
  await openActions(page, 'vidC');
  await action(page, 'vidC', 'delete-btn').click();
  assert.equal(await action(page, 'vidC', 'delete-btn').getAttribute('data-aktiv'), 'true');
  // Another part of the page rebuilds the list (as an import or an option reset does).
  await page.evaluate(() => QUVO3D.panel.refresh(QUVO3D.get(document.querySelector('#elementList'))));
  await row(page, 'vidC').locator('.icon-row .i-btn[data-sub="X"]').click();
  await action(page, 'vidC', 'delete-btn').click();
  assert.equal(await action(page, 'vidC', 'delete-btn').getAttribute('data-aktiv'), 'true', 'armed again, not deleted');
  assert.deepEqual(await rowVids(page), ['vidC', 'vidU', 'vidB', 'vidA']);

  await openActions(page, 'vidU');
  await action(page, 'vidU', 'delete-btn').click();
  await action(page, 'vidU', 'delete-btn').click();
  assert.deepEqual(await rowVids(page), ['vidC', 'vidB', 'vidA']);
  assert.deepEqual([(await storedObject(page, 'vidA')).visible, (await storedObject(page, 'vidB')).visible], [false, false]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

const COPY_PROJECT = projectOf([
  objectOf('cube', 'vidB3', { name: 'Box 3', size: { x: 11, y: 12, z: 13, offset: 0 } }),
  objectOf('cube', 'vidB', { name: 'Box' }),
  objectOf('cube', 'vidN', { name: '' }),
  objectOf('sphere', 'vidS', { name: 'Kugel' }),
  objectOf('union', 'vidU', { name: 'Vereinigung', baseObjects: ['vidS'] }),
]);

test('a copy is named by the rule, appended to the document and shown as the active top row', async () => {
  const page = await openProject(session, COPY_PROJECT);
  const traffic = await recordTraffic(page);
  await openActions(page, 'vidB3');
  const before = await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify);
  await action(page, 'vidB3', 'copy-btn').click();

  const objects = await page.evaluate(() => JSON.parse(JSON.stringify(QUVO3D.tabs.tab1.file.objects)));
  assert.equal(objects.length, 6);
  const copy = objects[5];
  assert.equal(copy.name, 'Box 6');
  assert.match(copy.vid, /^vid\d+_[0-9a-z]+$/);
  assert.notEqual(copy.vid, 'vidB3');
  assert.deepEqual(copy.size, { x: 11, y: 12, z: 13, offset: 0 });
  assert.ok(await page.evaluate((stamp) => QUVO3D.tabs.tab1.file.lastmodify > stamp, before));

  assert.equal((await rowVids(page))[0], copy.vid);
  assert.equal(await row(page, copy.vid).locator('.head .title').textContent(), 'Box 6');
  assert.deepEqual(await page.$$eval('#elementList > .item.active, #elementList > .item.lastactive', (rows) => rows.map((r) => r.getAttribute('data-vid'))),
    [copy.vid], 'the other rows are closed');
  assert.equal(await row(page, copy.vid).locator('.icon-row .i-btn[data-sub="size"]').getAttribute('class'), 'i-btn marked');
  assert.equal(await page.evaluate(() => QUVO3D.threem._view.selectedVid), copy.vid);
  assert.ok((await traffic.views()).includes(copy.vid));

  await openActions(page, 'vidN');
  await action(page, 'vidN', 'copy-btn').click();
  await openActions(page, 'vidU');
  await action(page, 'vidU', 'copy-btn').click();
  const names = await page.evaluate(() => QUVO3D.tabs.tab1.file.objects.slice(6).map((o) => [o.name, o.baseObjects]));
  assert.deepEqual(names, [['Object 7', undefined], ['Vereinigung 8', ['vidS']]], 'a copy keeps its references');
  assert.deepEqual(page.errors, []);
  await page.close();
});

const EXPORT_PROJECT = projectOf([
  objectOf('cylinder', 'vidZ', { name: 'Rolle', move: { x: 0, y: 0, z: 0 }, size: { diameter: 10, height: 40, tapering: 0, segments: 0 } }),
  objectOf('circle', 'vidK', { name: 'Scheibe', color: { color: '#ff000080' }, move: { x: 3, y: 4, rotate: 0 }, size: { diameter: 10, segments: 0 } }),
  objectOf('cube', 'vidW', { name: 'Klotz' }),
]);

// Opens an export menu of a row, checks its entries and downloads through the entry of `mp`.
async function exportThrough(page, vid, kind, mp) {
  await action(page, vid, kind).click();
  const menu = action(page, vid, kind).locator('xpath=following-sibling::nav[1]');
  await menu.waitFor({ state: 'visible' });
  const entries = await menu.locator('li').evaluateAll((items) => items.map((li) => [li.textContent, li.getAttribute('data-resolution')]));
  assert.deepEqual(entries, [['2 Multipoints', '64'], ['3 Multipoints', '128'], ['4 Multipoints', '256'],
    ['5 Multipoints', '512'], ['6 Multipoints', '1024'], ['7 Multipoints', '2048']]);
  const download = page.waitForEvent('download', { timeout: 120000 });
  await menu.locator('li', { hasText: `${mp} Multipoints` }).click();
  assert.equal(await menu.isVisible(), false, 'the menu closes');
  const file = await download;
  return { name: file.suggestedFilename(), path: await file.path() };
}

test('an export menu opens below its anchor and closes on a second click or Escape', async () => {
  const page = await openProject(session, EXPORT_PROJECT);
  await openActions(page, 'vidW');
  const menu = row(page, 'vidW').locator('[id="stlexportmenu"]');
  await action(page, 'vidW', 'export-stl-btn').click();
  await menu.waitFor({ state: 'visible' });
  const [anchorBox, menuBox] = [await action(page, 'vidW', 'export-stl-btn').boundingBox(), await menu.boundingBox()];
  assert.ok(menuBox.y >= anchorBox.y + anchorBox.height - 1 || menuBox.y + menuBox.height <= anchorBox.y + 1, 'beside the anchor, not over it');
  await action(page, 'vidW', 'export-stl-btn').click();
  await menu.waitFor({ state: 'hidden' });
  await action(page, 'vidW', 'export-3mf-btn').click();
  await row(page, 'vidW').locator('[id="3mfexportmenu"]').waitFor({ state: 'visible' });
  await page.keyboard.press('Escape');
  await row(page, 'vidW').locator('[id="3mfexportmenu"]').waitFor({ state: 'hidden' });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('STL and 3MF of one object at the chosen resolution, read back by the page and by lib3mf', async () => {
  const page = await openProject(session, EXPORT_PROJECT);
  await openActions(page, 'vidZ');
  const read = async (mp) => {
    const stl = await exportThrough(page, 'vidZ', 'export-stl-btn', mp);
    assert.equal(stl.name, 'Rolle.stl');
    const bytes = fs.readFileSync(stl.path).toString('base64');
    return page.evaluate((data) => {
      const solid = QUVO3D.parseStlBinary(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      const [min, max] = solid.getBounds();
      return { triangles: solid.polygons.length, size: [max.x - min.x, max.y - min.y, max.z - min.z].map((v) => Math.round(v * 1000) / 1000) };
    }, bytes);
  };
  const coarse = await read(2);
  assert.deepEqual(coarse.size, [10, 10, 40], 'the cylinder alone');
  const fine = await read(3);
  assert.ok(fine.triangles > coarse.triangles * 1.8, `${fine.triangles} triangles at 128 segments, ${coarse.triangles} at 64`);

  const threeMf = await exportThrough(page, 'vidZ', 'export-3mf-btn', 2);
  assert.equal(threeMf.name, 'Testprojekt.3mf');
  const model = strict3mf(threeMf.path);
  assert.equal(model.ok, true, model.message);
  assert.equal(model.objects.length, 1);
  const zs = model.objects[0].vertices.map((vertex) => vertex[2]);
  assert.deepEqual([Math.min(...zs), Math.max(...zs)].map(Math.round), [0, 40]);
  assert.ok(model.objects[0].triangles.length >= coarse.triangles - 4, 'the same resolution as the STL');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('SVG of a flat object in millimetres, parsed by the browser; a solid only warns', async () => {
  const page = await openProject(session, EXPORT_PROJECT);
  const warnings = [];
  page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });

  await openActions(page, 'vidW');
  await action(page, 'vidW', 'export-svg-btn').click();
  await row(page, 'vidW').locator('[id="svgexportmenu"] li', { hasText: '2 Multipoints' }).click();
  await row(page, 'vidW').locator('[id="svgexportmenu"]').waitFor({ state: 'hidden' });
  assert.deepEqual(warnings, ['SVG-Export nur für 2D-Objekte verfügbar: cube']);

  // The first download after both exports is the circle's: the cube wrote none.
  await openActions(page, 'vidK');
  const svgFile = await exportThrough(page, 'vidK', 'export-svg-btn', 2);
  assert.equal(svgFile.name, 'Scheibe.svg');
  const text = fs.readFileSync(svgFile.path, 'utf8');
  const svg = await page.evaluate((source) => {
    const xml = new DOMParser().parseFromString(source, 'image/svg+xml');
    const root = xml.documentElement;
    return {
      errors: xml.getElementsByTagName('parsererror').length,
      namespace: root.namespaceURI,
      attributes: [...root.attributes].map((a) => [a.name, a.value]),
      children: [...root.children].map((child) => child.tagName),
      d: root.querySelector('path').getAttribute('d'),
    };
  }, text);
  assert.equal(svg.errors, 0);
  assert.equal(svg.namespace, 'http://www.w3.org/2000/svg');
  assert.deepEqual(svg.attributes, [
    ['xmlns', 'http://www.w3.org/2000/svg'], ['viewBox', '-2.0000 -9.0000 10.0000 10.0000'], ['width', '10.0000mm'],
    ['height', '10.0000mm'], ['fill', '#ff0000'], ['fill-rule', 'evenodd'],
  ]);
  assert.deepEqual(svg.children, ['path']);
  const points = [...svg.d.matchAll(/[ML] ([-\d.]+) ([-\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
  assert.equal(points.length, 65, 'a circle of 64 segments, closed on its first point');
  assert.deepEqual(points[0], points[64]);
  assert.ok(points.every(([x, y]) => Math.abs(Math.hypot(x - 3, y + 4) - 5) < 1e-4), 'centred on (3, -4) in SVG coordinates');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Even-odd area of SVG path data of straight lines, the way the file's fill rule reads it: the
// exclusive or of all its loops, by polygon-clipping.
function evenOddArea(d) {
  const loops = d.split('Z').map((loop) => [...loop.matchAll(/[ML] ([-\d.]+) ([-\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])])).filter((loop) => loop.length >= 3);
  const ringArea = (ring) => Math.abs(ring.reduce((sum, [x, y], i) => sum + x * ring[(i + 1) % ring.length][1] - ring[(i + 1) % ring.length][0] * y, 0)) / 2;
  return polygonClipping.xor(...loops.map((loop) => [loop]))
    .reduce((sum, polygon) => sum + polygon.reduce((inner, ring, k) => inner + (k === 0 ? 1 : -1) * ringArea(ring), 0), 0);
}

test('a text\'s STL and SVG hold its letters with their holes, as the font draws them', async () => {
  const content = 'oaDÖ';
  const fontSize = 10;
  const height = 2;
  const { total } = fontAreas(fs.readFileSync(FONT_FILE), content, fontSize);
  const project = projectOf([objectOf('text', 'vidT', { name: 'Schrift', text: { content, fontSize, lineHeight: 1.2, letterSpacing: 0, align: 'left' }, size: { z: height, offset: 0 } })]);
  const page = await openProject(session, project);
  await openActions(page, 'vidT');

  const stl = await exportThrough(page, 'vidT', 'export-stl-btn', 2);
  const admeshVolume = Number(/Volume\s*:\s*([\d.]+)/.exec(execFileSync('admesh', [stl.path], { encoding: 'utf8' }))[1]);
  assert.ok(Math.abs(admeshVolume - total * height) <= 0.01 * total * height, `admesh reads ${admeshVolume} mm³, the font fills ${total * height}`);

  const svgFile = await exportThrough(page, 'vidT', 'export-svg-btn', 2);
  const d = /<path[^>]* d="([^"]*)"/.exec(fs.readFileSync(svgFile.path, 'utf8'))[1];
  const area = evenOddArea(d);
  assert.ok(Math.abs(area - total) <= 0.01 * total, `the SVG fills ${area} mm², the font ${total}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});
