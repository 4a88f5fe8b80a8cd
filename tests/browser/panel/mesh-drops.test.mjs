// Files dropped with the pointer onto the 3D view, on the geometry engine's road as the program runs
// it: an STL written with one four-cornered facet shows as the closed cube it is (1000 mm³, as admesh
// reads it); an STL that the engine cannot use (a cube without its floor) says why, in the notice
// and in its row, in the language the user has chosen; a drawing of filled paths without a closepath shows the area that SVG fills; and
// a drawing of stroked lines alone is refused with that reason.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { objectOf, projectOf, row } from './panel-page.mjs';
import { openLanguageList, shownTexts } from '../locale/switch-page.mjs';
import { dropOnView } from '../../support/drop.mjs';

let session;
let page;
before(async () => {
  session = await openBrowser();
  page = await session.newPage();
  const project = projectOf([objectOf('cube', 'vidCube', { name: 'Würfel', move: { x: -40, y: 0, z: 0 } })]);
  await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(project) }));
  await page.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(page);
  await page.waitForFunction(() => {
    const record = window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp;
    return record && record.status === 'ready' && QUVO3D.threem && QUVO3D.threem.getObject('vidCube');
  }, null, { timeout: 120000 });
});
after(async () => session && session.close());

// A cube of 10 mm as ASCII STL; `facets` picks and shapes its faces (each a list of corners).
const corner = (i, j, k) => [10 * i, 10 * j, 10 * k];
const CUBE_FACES = [
  [corner(0, 0, 0), corner(0, 1, 0), corner(1, 1, 0), corner(1, 0, 0)],
  [corner(0, 0, 1), corner(1, 0, 1), corner(1, 1, 1), corner(0, 1, 1)],
  [corner(0, 0, 0), corner(1, 0, 0), corner(1, 0, 1), corner(0, 0, 1)],
  [corner(0, 1, 0), corner(0, 1, 1), corner(1, 1, 1), corner(1, 1, 0)],
  [corner(0, 0, 0), corner(0, 0, 1), corner(0, 1, 1), corner(0, 1, 0)],
  [corner(1, 0, 0), corner(1, 1, 0), corner(1, 1, 1), corner(1, 0, 1)],
];
const halves = ([a, b, c, d]) => [[a, b, c], [a, c, d]];
function asciiStl(facets) {
  return 'solid test\n' + facets.map((facet) => ' facet normal 0 0 0\n  outer loop\n' +
    facet.map((c) => `   vertex ${c.join(' ')}\n`).join('') + '  endloop\n endfacet\n').join('') + 'endsolid test\n';
}
const quadFloor = asciiStl([CUBE_FACES[0], ...CUBE_FACES.slice(1).flatMap(halves)]);
const noFloor = asciiStl(CUBE_FACES.slice(1).flatMap(halves));

const vidNamed = (name) => page.evaluate((wanted) => (QUVO3D.tabs.tab1.file.objects.find((o) => o.name === wanted) || {}).vid, name);
const notice = () => page.evaluate(() => (document.getElementById('quvo-notice-box') || {}).textContent || '');
const buildMark = (vid) => row(page, vid).evaluate((item) => ({ kind: item.dataset.build || null, text: (item.querySelector(':scope > .build-mark') || {}).textContent || '' }));

// The volume the view's mesh of the object encloses and its extent, from its triangles.
const viewFacts = (vid) => page.evaluate((id) => {
  const mesh = QUVO3D.threem.getObject(id);
  if (!mesh) return null;
  const p = mesh.geometry.getAttribute('position').array;
  let volume = 0;
  for (let i = 0; i < p.length; i += 9) {
    volume += (p[i] * (p[i + 4] * p[i + 8] - p[i + 5] * p[i + 7]) - p[i + 1] * (p[i + 3] * p[i + 8] - p[i + 5] * p[i + 6]) +
      p[i + 2] * (p[i + 3] * p[i + 7] - p[i + 4] * p[i + 6])) / 6;
  }
  mesh.geometry.computeBoundingBox();
  const { min, max } = mesh.geometry.boundingBox;
  return { volume: Math.abs(volume), size: [max.x - min.x, max.y - min.y, max.z - min.z].map((v) => Math.round(v * 1000) / 1000) };
}, vid);

test('a four-cornered facet\'s STL shows as its cube; one the engine cannot use says why', async () => {
  await dropOnView(page, [{ name: 'viereck.stl', text: quadFloor }, { name: 'offen.stl', text: noFloor }]);
  await page.waitForFunction(() => QUVO3D.tabs.tab1.file.objects.length === 3);
  const quad = await vidNamed('viereck.stl');
  const open = await vidNamed('offen.stl');
  await page.waitForFunction((id) => Boolean(QUVO3D.threem.getObject(id)), quad, { timeout: 120000 });
  const facts = await viewFacts(quad);
  assert.deepEqual(facts.size, [10, 10, 10]);
  assert.ok(Math.abs(facts.volume - 1000) < 1e-3, `the view's cube holds ${facts.volume} mm³`);
  assert.deepEqual(await buildMark(quad), { kind: null, text: '' });

  const reason = 'STL-Datei „offen.stl“: das Netz ist nicht geschlossen';
  await page.waitForFunction((id) => {
    const item = [...document.querySelectorAll('#elementList > .item')].find((node) => node.dataset.vid === id);
    return item && item.dataset.build === 'failed';
  }, open, { timeout: 120000 });
  assert.match((await buildMark(open)).text, new RegExp(reason));
  assert.match(await notice(), new RegExp('Objekt konnte nicht erzeugt werden: .*' + reason));
  assert.equal(await viewFacts(open), null, 'nothing of it in the view');
  assert.ok(page.errors.every((line) => line.includes(reason)), `only the refusal on the console: ${page.errors}`);
  page.errors.length = 0;
  await page.click('#quvo-notice-box .quvo-notice-close');
});

test('a drawing of filled paths without a closepath shows their area; one of strokes alone is refused and says so', async () => {
  const menu = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M3 6h18v2H3M3 11h18v2H3M3 16h18v2H3"/></svg>';
  const strokes = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="currentColor">' +
    '<path d="M3 6h18M3 12h18M3 18h18"/><polyline points="3,3 12,9 21,3"/></svg>';
  await dropOnView(page, [{ name: 'menu.svg', text: menu }, { name: 'striche.svg', text: strokes }]);
  await page.waitForFunction(() => QUVO3D.tabs.tab1.file.objects.some((o) => o.name === 'menu.svg'));
  const vid = await vidNamed('menu.svg');
  await page.evaluate((id) => {
    const object = QUVO3D.tabs.tab1.file.objects.find((o) => o.vid === id);
    object.size = { ...object.size, x: 24, y: 24, z: 2, keepRatio: true };
    QUVO3D.async.requestView(QUVO3D.tabs.tab1.file, id, 32);
  }, vid);
  await page.waitForFunction((id) => {
    const mesh = QUVO3D.threem.getObject(id);
    if (!mesh) return false;
    mesh.geometry.computeBoundingBox();
    return Math.abs(mesh.geometry.boundingBox.max.z - mesh.geometry.boundingBox.min.z - 2) < 1e-6;
  }, vid, { timeout: 120000 });
  const facts = await viewFacts(vid);
  // Three bars of 18 by 2 mm, 2 mm high; the bars span 18 by 12 mm of the drawing.
  assert.ok(Math.abs(facts.volume - 3 * 36 * 2) < 1e-3, `three bars hold ${facts.volume} mm³`);
  assert.deepEqual(facts.size.slice(0, 2), [18, 12]);

  await page.waitForFunction(() => /striche\.svg/.test((document.getElementById('quvo-notice-box') || {}).textContent || ''));
  assert.match(await notice(), /„striche\.svg“ wurde nicht importiert \(die Zeichnung enthält keine geschlossenen Formen, nur offene Pfade oder Linien\)\./);
  assert.equal(await vidNamed('striche.svg'), undefined);
  assert.deepEqual(page.errors, []);
});

test('with English chosen, the engine\'s reason for an STL it cannot use is English', async () => {
  const list = await openLanguageList(page);
  await page.locator('#wydropdown li').nth(list.findIndex((text) => text.endsWith('English'))).click();
  await shownTexts(page, 'en-en');
  await dropOnView(page, [{ name: 'open.stl', text: noFloor }]);
  await page.waitForFunction(() => QUVO3D.tabs.tab1.file.objects.some((o) => o.name === 'open.stl'));
  const open = await vidNamed('open.stl');
  await page.waitForFunction((id) => {
    const item = [...document.querySelectorAll('#elementList > .item')].find((node) => node.dataset.vid === id);
    return item && item.dataset.build === 'failed';
  }, open, { timeout: 120000 });
  const reason = `"open.stl" (${open}): STL file “open.stl”: the mesh is not closed (it has open edges, or edges with more than two triangles)`;
  assert.equal((await buildMark(open)).text, `⚠ Not made: ${reason}`);
  await page.waitForFunction(() => /Object could not be made/.test((document.getElementById('quvo-notice-box') || {}).textContent || ''));
  assert.ok((await notice()).split('\n').includes(`Object could not be made: ${reason}`), await notice());
  page.errors.length = 0;
});
