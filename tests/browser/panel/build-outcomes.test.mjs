// What the view shows after an edit is what the files hold, on the page's own road, driven by the
// keyboard: a value that empties a subtraction takes its shape out of the view, marks its row and
// is named when the whole project is exported; a value beyond a bound of the evaluator marks the
// row with the reason and tells the user in the notice; an object built far away from the camera
// says so in its row; and editing a hidden operand leaves no request of it waiting in the queue. The
// last case takes the geometry engine's road, where an empty result used to leave the old shape.
// Parameters and settings records make no body by nature and carry no mark on any road.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field, storedObject, recordTraffic } from './panel-page.mjs';
import { openMenuEntry, ENTRY, ADD_BUTTON } from '../menu/menu-page.mjs';

const PROJECT = projectOf([
  objectOf('cube', 'vidB', { name: 'Block', visible: false }),
  objectOf('cylinder', 'vidZ', { name: 'Bohrung', visible: false, size: { diameter: 1, height: 40, tapering: 0, segments: 0 } }),
  objectOf('subtract', 'vidS', { name: 'Abzug', baseObjects: ['vidB'], subtractObjects: ['vidZ'] }),
  objectOf('cylinder', 'vidF', { name: 'Fern', move: { x: 80, y: 0, z: 0 } }),
]);

let session;
let page;
before(async () => {
  session = await openBrowser();
  page = await openProject(session, PROJECT);
  await page.evaluate(() => ['vidS', 'vidF'].forEach((vid) => QUVO3D.async.requestView(QUVO3D.tabs.tab1.file, vid, 32)));
  await page.waitForFunction(() => QUVO3D.threem.getObject('vidS') && QUVO3D.threem.getObject('vidF'), null, { timeout: 120000 });
});
after(async () => session && session.close());

const hasMesh = (vid) => page.evaluate((id) => Boolean(QUVO3D.threem.getObject(id)), vid);
const buildMark = (vid) => row(page, vid).evaluate((item) => ({ kind: item.dataset.build || null, text: (item.querySelector(':scope > .build-mark') || {}).textContent || null }));
const notice = () => page.evaluate(() => (document.getElementById('quvo-notice-box') || {}).textContent || '');
const waitForMark = (vid, kind) => page.waitForFunction(({ id, wanted }) => {
  const item = [...document.querySelectorAll('#elementList > .item')].find((node) => node.dataset.vid === id);
  return item && (item.dataset.build || null) === wanted;
}, { id: vid, wanted: kind }, { timeout: 120000 });

// Opens the row's sub-panel, puts the caret into the field and types the value as a user does.
async function typeInto(vid, key, text) {
  if (!(await row(page, vid).evaluate((item) => item.classList.contains('active')))) await row(page, vid).locator('.head .title').click();
  await row(page, vid).locator(`.icon-row .i-btn[data-sub="${key.split('.')[0]}"]`).click();
  const input = field(page, vid, key);
  await input.click();
  await page.keyboard.press('ControlOrMeta+a');
  await page.keyboard.type(text);
}

test('a hole that swallows the block empties the subtraction: no stale shape, a marked row, a named gap in the export', async () => {
  const waiting = [];
  page.on('console', (message) => { if (/Stall-Guard/.test(message.text())) waiting.push(message.text()); });
  await typeInto('vidZ', 'size.diameter', '1e9');
  assert.equal((await storedObject(page, 'vidZ')).size.diameter, '1e9');
  await waitForMark('vidS', 'empty');
  assert.equal(await hasMesh('vidS'), false, 'the old block with its small hole is gone from the view');
  assert.match((await buildMark('vidS')).text, /^⚠ Leer: /);
  assert.equal(await page.evaluate(() => QUVO3D.async.viewQueue.inFlight.has('vidZ')), false,
    'the hidden operand\'s own request was answered at once');

  await openMenuEntry(page, ENTRY.export);
  const download = page.waitForEvent('download', { timeout: 120000 });
  await page.click('#wydropdown li:has-text("STL")');
  await download.then((file) => file.delete());
  assert.match(await notice(), /Im Export fehlen: „Abzug“ \(leer\)/);

  // A diameter the block survives brings its shape back and clears the mark.
  await typeInto('vidZ', 'size.diameter', '2');
  await page.waitForFunction(() => QUVO3D.threem.getObject('vidS'), null, { timeout: 120000 });
  assert.deepEqual(await buildMark('vidS'), { kind: null, text: null });
  assert.deepEqual(waiting, [], 'no request waited for the stall guard');
});

test('a count beyond the evaluator\'s bound marks the row with the reason and names the object in the notice', async () => {
  // Escape dismisses the notices of the test before.
  await page.keyboard.press('Escape');
  await typeInto('vidZ', 'size.segments', '20000');
  await waitForMark('vidS', 'failed');
  assert.equal(await hasMesh('vidS'), false, 'the view keeps no shape that no file holds');
  assert.match((await buildMark('vidS')).text, /Nicht erzeugt: .*20000 segments exceed the limit/);
  assert.match(await notice(), /Objekt „Abzug“ konnte nicht erzeugt werden: .*exceed the limit/);
  await typeInto('vidZ', 'size.segments', '0');
  await page.waitForFunction(() => QUVO3D.threem.getObject('vidS'), null, { timeout: 120000 });
  assert.equal((await buildMark('vidS')).kind, null);
  // The failure was written to the console too, as it should be.
  assert.ok(page.errors.length > 0 && page.errors.every((text) => /20000 segments exceed the limit/.test(text)), page.errors.join('\n'));
  page.errors.length = 0;
});

test('an object built where the camera does not look says so in its row, until the camera sees it', async () => {
  await typeInto('vidF', 'move.x', '1e5');
  await waitForMark('vidF', 'outside');
  assert.match((await buildMark('vidF')).text, /Nicht im Blick: /);
  await typeInto('vidF', 'move.x', '80');
  await waitForMark('vidF', null);
  assert.deepEqual(page.errors, []);
});

test('on the engine\'s road too, the emptied subtraction leaves the view and the hidden operand\'s request is answered at once', async () => {
  const enginePage = await session.newPage();
  enginePage.errors = [];
  enginePage.on('pageerror', (error) => enginePage.errors.push(String(error)));
  await enginePage.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(PROJECT) }));
  await enginePage.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(enginePage);
  await enginePage.waitForFunction(() => {
    const record = window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp;
    return record && record.status === 'ready' && QUVO3D.threem && QUVO3D.threem.getObject('vidS');
  }, null, { timeout: 120000 });
  page = enginePage;
  const waiting = [];
  page.on('console', (message) => { if (/Stall-Guard/.test(message.text())) waiting.push(message.text()); });
  await typeInto('vidZ', 'size.diameter', '1e9');
  await waitForMark('vidS', 'empty');
  assert.equal(await hasMesh('vidS'), false, 'no block with a small hole stays in the view');
  assert.deepEqual(await page.evaluate(() => [...QUVO3D.async.viewQueue.inFlight]), [], 'nothing waits for an answer');
  assert.deepEqual(waiting, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a parameter or a settings record carries no mark, added, edited or opened', async () => {
  const marks = (target) => target.$$eval('#elementList > .item', (rows) => rows
    .filter((item) => item.dataset.build || item.querySelector(':scope > .build-mark'))
    .map((item) => item.querySelector('.head .title').textContent));
  const settled = (target) => target.waitForFunction(() => QUVO3D.async.viewQueue.inFlight.size === 0 && QUVO3D.async.viewQueue.pending.size === 0,
    null, { timeout: 120000 });

  // Added from the add menu, each gets its view asked for and answered empty.
  const added = await openProject(session, projectOf([objectOf('cube', 'vidW', { name: 'Würfel' })]));
  const traffic = await recordTraffic(added);
  for (const [category, item] of [['einfuegung', 'li[data-type="parameter"]'], ['makers', 'li[data-type="slicer"]']]) {
    await added.click(ADD_BUTTON);
    await added.hover(`.addmenu-cat[data-category="${category}"]`);
    await added.click(`.addmenu-submenu[data-category="${category}"] ${item}`);
  }
  const objects = await added.evaluate(() => QUVO3D.tabs.tab1.file.objects.map((item) => ({ vid: item.vid, type: item.type })));
  const [parameter, slicer] = objects.slice(1);
  assert.deepEqual([parameter.type, slicer.type], ['parameter', 'slicer']);
  assert.deepEqual(await traffic.views(), [parameter.vid, slicer.vid]);
  await settled(added);
  // An edit of the slicer asks for its view again.
  await row(added, slicer.vid).locator('.head .title').click();
  await row(added, slicer.vid).locator('.icon-row .i-btn[data-sub="slicing"]').click();
  await field(added, slicer.vid, 'slicing.wall_loops').click();
  await added.keyboard.press('ControlOrMeta+a');
  await added.keyboard.type('3');
  assert.equal((await storedObject(added, slicer.vid)).slicing.wall_loops, 3);
  await settled(added);
  assert.deepEqual(await marks(added), []);
  assert.deepEqual(added.errors, []);
  await added.close();

  // Opened at the start, on the geometry engine's road.
  const opened = await session.newPage();
  const records = projectOf([objectOf('parameter', 'vidP'), objectOf('slicer', 'vidL'), objectOf('fdm', 'vidD'), objectOf('factory', 'vidF'),
    objectOf('cube', 'vidC', { name: 'Leerer Würfel', size: { x: 0, y: 0, z: 0, offset: 0 } })]);
  await opened.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(records) }));
  await opened.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(opened);
  await opened.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' && QUVO3D.threem && QUVO3D.threem.getObject('vidC'), null, { timeout: 120000 });
  await settled(opened);
  assert.deepEqual(await marks(opened), [], 'records and a tiny box that does make a body');
  await opened.close();
});
