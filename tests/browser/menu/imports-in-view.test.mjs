// What a user sees after bringing a model in or opening another, in Chromium through the main menu:
// an STL, a drawing or a merged project that lies far from the model already open (and at another
// scale) comes into view, the camera framed on the whole model as after Open; and after Open, New or
// a step into or out of a nested project the 2D editor shows only while a flat object of the new
// document is selected, else the 3D view takes its place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { row } from '../panel/panel-page.mjs';
import { objectOf, projectOf, openProject, openMenuEntry, waitFor, ENTRY } from './menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// A closed box of the given corner and edge length, as an ASCII STL.
function boxStl([x0, y0, z0], size) {
  const c = (i) => [x0 + (i & 1 ? size : 0), y0 + (i & 2 ? size : 0), z0 + (i & 4 ? size : 0)];
  const quads = [[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [2, 6, 7, 3], [0, 4, 6, 2], [1, 3, 7, 5]];
  const facets = quads.flatMap(([a, b, cc, d]) => [[a, b, cc], [a, cc, d]]).map((face) =>
    ` facet normal 0 0 0\n  outer loop\n${face.map((i) => `   vertex ${c(i).join(' ')}\n`).join('')}  endloop\n endfacet\n`);
  return `solid box\n${facets.join('')}endsolid box\n`;
}

const SMALL = projectOf([objectOf('cube', 'vidSmall', { name: 'Klein', move: { x: 0, y: 0, z: 0 }, size: { x: 5, y: 5, z: 5, offset: 0 } })]);
const FAR = projectOf([objectOf('cube', 'vidFar', { name: 'Fern', move: { x: 3000, y: 1500, z: 0 }, size: { x: 400, y: 400, z: 400, offset: 0 } })],
  { vid: 'vidFarDocument', name: 'Fern' });
const DRAWING = '<svg xmlns="http://www.w3.org/2000/svg" width="900mm" height="600mm" viewBox="0 0 900 600">' +
  '<rect x="0" y="0" width="900" height="600"/></svg>';

// How the camera frames the meshes of the view once it has come to rest with `count` of them: the
// orbit's target against the middle of their union, the camera's distance against the one at which
// the sphere around the union fills the narrower field of view, 0.9 times as far (worked out here
// apart from the view's code), and the meshes whose middle lies in the picture.
function framing(page, count) {
  return page.evaluate((wanted) => {
    const view = QUVO3D.threem._view;
    const meshes = [...QUVO3D.threem.getObjectMap().values()];
    if (meshes.length < wanted || view.fly.active || QUVO3D.threem._autoFit.isArmed()) return null;
    view.camera.updateMatrixWorld(true);
    const union = new THREE.Box3();
    const shown = [];
    for (const [vid, mesh] of QUVO3D.threem.getObjectMap()) {
      mesh.updateMatrixWorld(true);
      const box = new THREE.Box3().setFromObject(mesh);
      union.union(box);
      const centre = box.getCenter(new THREE.Vector3()).project(view.camera);
      if (Math.abs(centre.x) <= 1 && Math.abs(centre.y) <= 1) shown.push(vid);
    }
    const size = union.getSize(new THREE.Vector3()).length();
    const radius = Math.max(size / 2, 1);
    const vertical = view.camera.fov * Math.PI / 180;
    const horizontal = 2 * Math.atan(Math.tan(vertical / 2) * view.camera.aspect);
    const expected = Math.max(0.9 * radius / Math.sin(Math.min(vertical, horizontal) / 2), view.controls.minDistance);
    return {
      shown,
      targetOff: view.controls.target.distanceTo(union.getCenter(new THREE.Vector3())) / size,
      distance: view.camera.position.distanceTo(view.controls.target) / expected,
    };
  }, count);
}

async function importThrough(page, position, file) {
  const chooser = page.waitForEvent('filechooser');
  await openMenuEntry(page, ENTRY.import);
  await page.click(`#wydropdown li:nth-child(${position})`);
  await (await chooser).setFiles({ mimeType: 'application/octet-stream', ...file });
}

const IMPORTS = [
  ['an STL', (page) => importThrough(page, 1, { name: 'gross.stl', buffer: Buffer.from(boxStl([2500, 1200, 0], 500)) })],
  ['a drawing', (page) => importThrough(page, 3, { name: 'weit.svg', buffer: Buffer.from(DRAWING) })],
  ['a merged project', (page) => importThrough(page, 4, { name: 'fern.zarni', buffer: Buffer.from(JSON.stringify(FAR)) })],
];

// The page as the program serves it, its views built by the geometry engine, opening the project
// from the address fragment.
async function openWithViews(project) {
  const page = await session.newPage();
  page.setDefaultTimeout(120000);
  await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(project) }));
  await page.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(page);
  return page;
}

for (const [what, bringIn] of IMPORTS) {
  test(`${what} brought in far from the open model comes into view, framed with it`, async () => {
    const page = await openWithViews(SMALL);
    await waitFor(async () => (await framing(page, 1)) !== null, 'the small cube framed');
    await bringIn(page);
    let framed = null;
    await waitFor(async () => (framed = await framing(page, 2)) !== null && framed.targetOff < 0.01, 'the camera on the whole model');
    const imported = await page.evaluate(() => QUVO3D.tabs.tab1.file.objects.at(-1).vid);
    assert.ok(framed.shown.includes(imported), 'the new object in the picture');
    assert.ok(Math.abs(framed.distance - 1) < 0.01, `at the distance that shows the whole model (${framed.distance})`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

const editorShown = (page) => page.evaluate(() => ({
  editor: QUVO3D.editor2d.isOpen() && getComputedStyle(document.getElementById('editor2d-canvas')).display !== 'none',
  view: getComputedStyle(document.getElementById('three-container')).display !== 'none',
}));

const NESTED = projectOf([objectOf('cube', 'vidInnerCube', { name: 'Innen' }), objectOf('rectangle', 'vidInnerFlat', { name: 'Innenfläche' })],
  { vid: 'vidNestedDocument', name: 'Innen' });
const WITH_FLAT = projectOf([objectOf('rectangle', 'vidFlat', { name: 'Fläche' }), objectOf('cube', 'vidCube', { name: 'Würfel' }),
  objectOf('includepart', 'vidInclude', { name: 'Innen', attachmentVid: 'vidNested' })],
{ attachments: [{ vid: 'vidNested', filetype: 'quvo', filename: 'innen.zarni', content: NESTED }] });
const CUBE_AND_PARAMETER = projectOf([objectOf('cube', 'vidOther', { name: 'Anderer' }), objectOf('parameter', 'vidP', { name: 'Mass' })],
  { vid: 'vidOtherDocument', name: 'Anderes' });

const ROADS = [
  ['Open', async (page) => {
    const chooser = page.waitForEvent('filechooser');
    await openMenuEntry(page, ENTRY.open);
    await (await chooser).setFiles({ name: 'anderes.zarni', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(CUBE_AND_PARAMETER)) });
    await page.locator('#elementList .item[data-vid="vidOther"]').waitFor();
  }],
  ['New', (page) => openMenuEntry(page, ENTRY.new)],
  ['a step into a nested project', async (page) => {
    await page.click('#attachments-list .attachment-name.is-quvo');
    await page.locator('#elementList .item[data-vid="vidInnerFlat"]').waitFor();
  }],
];

test('after Open, New or a step into a nested project the 3D view shows, until a flat object is selected', async () => {
  for (const [road, take] of ROADS) {
    const page = await openProject(session, WITH_FLAT);
    await row(page, 'vidFlat').locator('.head .title').click();
    assert.deepEqual(await editorShown(page), { editor: true, view: false }, `${road}: the selected flat object shows in the 2D editor`);
    await take(page);
    assert.deepEqual(await editorShown(page), { editor: false, view: true }, `${road}: the 3D view shows the new document`);
    if (road === 'a step into a nested project') {
      await row(page, 'vidInnerFlat').locator('.head .title').click();
      assert.deepEqual(await editorShown(page), { editor: true, view: false }, 'a flat object of the nested project opens the editor');
      await page.click('#docnav-bar .docnav-back-btn');
      assert.deepEqual(await editorShown(page), { editor: false, view: true }, 'and the step back out closes it');
    }
    assert.deepEqual(page.errors, [], road);
    await page.close();
  }
});
