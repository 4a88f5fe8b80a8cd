// The object panel in Chromium, used with the mouse and keyboard: the rows of an opened project,
// newest first; clicking a head selects the row and opens its most useful sub-panel; typed values
// commit on every key and rebuild the object's mesh; an edited operand rebuilds the boolean built
// from it; a parameter's edit re-commits the formulas that name it; a copy-mode change rebuilds the
// row with the fields of the new mode; the eye hides an object.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field, storedObject, recordTraffic } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { name: 'Breite', value: { value: 20, min: 0, max: 100 } }),
  objectOf('cube', 'vidA', { name: 'Formelwürfel', size: { x: '={{vidP}}', y: 10, z: 10, offset: 0 } }),
  objectOf('cube', 'vidB', { name: 'Verdeckt', visible: false, size: { x: 10, y: 10, z: 10, offset: 0 } }),
  objectOf('union', 'vidU', { name: 'Vereinigung', baseObjects: ['vidB'] }),
  objectOf('merge2d', 'vidM', { name: 'Umriss' }),
  objectOf('cube', 'vidC', { name: 'Tippwürfel', size: { x: 10, y: 10, z: 10, offset: 0 } }),
]);

// The extents of an object's view mesh in model axes (the scene shows model (x, y, z) at (y, z, x)).
function meshSize(page, vid) {
  return page.evaluate((id) => {
    const mesh = QUVO3D.threem.getObject(id);
    if (!mesh) return null;
    mesh.updateMatrixWorld(true);
    const box = new THREE.Box3().setFromObject(mesh);
    const size = box.getSize(new THREE.Vector3());
    return { x: Math.round(size.z * 1000) / 1000, y: Math.round(size.x * 1000) / 1000, z: Math.round(size.y * 1000) / 1000 };
  }, vid);
}

async function waitForMeshSize(page, vid, axis, value) {
  await page.waitForFunction(({ id, axis, value }) => {
    const mesh = QUVO3D.threem.getObject(id);
    if (!mesh) return false;
    mesh.updateMatrixWorld(true);
    const size = new THREE.Box3().setFromObject(mesh).getSize(new THREE.Vector3());
    const byAxis = { x: size.z, y: size.x, z: size.y };
    return Math.abs(byAxis[axis] - value) < 0.01;
  }, { id: vid, axis, value }, { timeout: 30000 });
}

const openSub = (page, vid) => row(page, vid).locator('.icon-row .i-btn.marked').getAttribute('data-sub');
const visibleSubs = (page, vid) => row(page, vid).locator('.sub-params > .subpanel').evaluateAll(
  (subs) => subs.filter((sub) => sub.style.display !== 'none').map((sub) => sub.getAttribute('data-sub')));

test('rows list the newest object first; a head click selects the row and opens its priority sub-panel', async () => {
  const page = await openProject(session, PROJECT);
  const titles = await page.locator('#elementList .item .head .title').allTextContents();
  assert.deepEqual(titles, ['Tippwürfel', 'Umriss', 'Vereinigung', 'Verdeckt', 'Formelwürfel', 'Breite']);

  await row(page, 'vidA').locator('.head .title').click();
  assert.equal(await openSub(page, 'vidA'), 'size');
  assert.deepEqual(await visibleSubs(page, 'vidA'), ['size']);

  await row(page, 'vidU').locator('.head .title').click();
  assert.equal(await openSub(page, 'vidU'), 'baseObjects');
  const marks = await page.locator('#elementList .item').evaluateAll((rows) => rows.map((r) => [r.dataset.vid, r.className]));
  assert.deepEqual(marks.filter(([, name]) => /active/.test(name)), [['vidU', 'item active'], ['vidA', 'item lastactive']]);

  await row(page, 'vidP').locator('.head .title').click();
  assert.equal(await openSub(page, 'vidP'), 'value');
  await row(page, 'vidP').locator('.i-btn[data-sub="color"]').click();
  assert.deepEqual(await visibleSubs(page, 'vidP'), ['color'], 'one sub-panel of a row is open at a time');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('typing 1, 2, 3 into a cleared size field commits three times and rebuilds the mesh; clearing commits nothing', async () => {
  const page = await openProject(session, PROJECT);
  const traffic = await recordTraffic(page);
  const stampBefore = (await storedObject(page, 'vidC')).lastmodify;
  await row(page, 'vidC').locator('.head .title').click();
  const sizeY = field(page, 'vidC', 'size.y');
  await sizeY.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  assert.deepEqual(await traffic.changes(), [], 'a cleared number field sends no change');
  assert.equal((await storedObject(page, 'vidC')).size.y, 10, 'and keeps the stored value');

  const documentStamps = [];
  for (const key of ['1', '2', '3']) {
    await page.keyboard.press(key);
    documentStamps.push(await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify));
    await page.waitForTimeout(2);
  }
  assert.deepEqual((await traffic.changes()).map((c) => c.value), ['1', '12', '123']);
  assert.equal(new Set(documentStamps).size, 3, 'each commit stamps the document');
  const stored = await storedObject(page, 'vidC');
  assert.strictEqual(stored.size.y, 123);
  assert.equal(stored.lastmodify, stampBefore, "an edit leaves the object's own stamp");
  await waitForMeshSize(page, 'vidC', 'y', 123);
  assert.deepEqual(await meshSize(page, 'vidC'), { x: 10, y: 123, z: 10 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('letters or an emptied number field commit nothing, are marked while unreadable, and show the model\'s number once left', async () => {
  const page = await openProject(session, projectOf([objectOf('cube', 'vidT', { size: { x: 10, y: 10, z: '12mm', offset: 0 } })]));
  const traffic = await recordTraffic(page);
  await row(page, 'vidT').locator('.head .title').click();
  const state = (key) => field(page, 'vidT', key).evaluate((input) => ({
    value: input.value,
    invalid: input.getAttribute('aria-invalid'),
    note: input.getAttribute('aria-describedby') ? document.getElementById(input.getAttribute('aria-describedby')).textContent : null,
  }));
  const cases = [
    ['letters', 'size.x', ['Control+A', 'e', 'e'], { value: '', invalid: 'true', note: 'Keine lesbare Zahl. Es gilt weiterhin 10.' }, '10'],
    ['emptied', 'size.y', ['Control+A', 'Backspace'], { value: '', invalid: null, note: null }, '10'],
    // A stored text that the field cannot show reads as the evaluator reads it.
    ['stored text', 'size.z', [], { value: '', invalid: null, note: null }, '12'],
  ];
  for (const [name, key, keys, typed, left] of cases) {
    await field(page, 'vidT', key).click();
    for (const press of keys) await page.keyboard.press(press);
    assert.deepEqual(await state(key), typed, name);
    await page.keyboard.press('Tab');
    assert.deepEqual(await state(key), { value: left, invalid: null, note: null }, `${name}, once left`);
  }
  const stored = await storedObject(page, 'vidT');
  assert.deepEqual([stored.size.x, stored.size.y, stored.size.z], [10, 10, '12mm'], 'nothing was committed');
  assert.deepEqual(await traffic.changes(), []);

  // A readable number typed after the letters commits and clears the mark.
  await field(page, 'vidT', 'size.x').click();
  for (const press of ['Control+A', 'e', 'Control+A', '3']) await page.keyboard.press(press);
  assert.equal((await state('size.x')).invalid, null);
  await page.keyboard.press('Tab');
  assert.equal((await storedObject(page, 'vidT')).size.x, 3);
  assert.equal((await state('size.x')).value, '3');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a typed text that is no number is refused whole: nothing of it is stored, and Tab or Enter shows the value in use', async () => {
  const page = await openProject(session, projectOf([
    objectOf('text', 'vidT', { name: 'Schrift' }),
    objectOf('parameter', 'vidP', { name: 'Breite', value: { value: 7, min: 0, max: 20 } }),
    objectOf('plate', 'vidL', { name: 'Platte' }),
  ]));
  const fields = [['font size', 'vidT', 'text', 'text.fontSize', 10], ['parameter value', 'vidP', 'value', 'value.value', 7],
    ['plate height', 'vidL', 'size', 'size.depth', 3]];
  const stored = async (vid, key) => key.split('.').reduce((node, part) => node[part], await storedObject(page, vid));
  for (const [name, vid, sub, key, value] of fields) {
    await row(page, vid).locator('.head .title').click();
    const button = row(page, vid).locator(`.icon-row .i-btn[data-sub="${sub}"]`);
    if (!(await button.evaluate((element) => element.classList.contains('marked')))) await button.click();
    const input = field(page, vid, key);
    for (const typed of ['1x5', 'abc', '']) {
      await input.click();
      await page.keyboard.press('ControlOrMeta+a');
      if (typed === '') await page.keyboard.press('Backspace');
      else await page.keyboard.type(typed);
      const what = `${name}, "${typed}"`;
      assert.strictEqual(await stored(vid, key), value, `${what}: nothing of it is stored`);
      assert.equal(await input.getAttribute('aria-invalid'), typed === '' ? null : 'true', what);
      await page.keyboard.press(typed === 'abc' ? 'Enter' : 'Tab');
      assert.equal(await input.inputValue(), String(value), `${what}: the field shows the value in use`);
      assert.strictEqual(await stored(vid, key), value, what);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a stepper on a hidden operand rebuilds the boolean built from it", async () => {
  const page = await openProject(session, PROJECT);
  const traffic = await recordTraffic(page);
  await row(page, 'vidB').locator('.head .title').click();
  await row(page, 'vidB').locator('.subpanel[data-sub="size"] .param').filter({ has: page.locator('[data-key="size.z"]') })
    .locator('.obj-input-buttons span', { hasText: '+' }).click();
  assert.strictEqual((await storedObject(page, 'vidB')).size.z, 11);
  assert.ok((await traffic.views()).includes('vidU'), 'the union is requested');
  await waitForMeshSize(page, 'vidU', 'z', 11);
  assert.notEqual(await page.evaluate(() => QUVO3D.threem.getObject('vidB')?.visible), true, 'the hidden operand itself is not shown');
  await page.close();
});

test("a parameter's new value re-commits the formula that names it before its own change", async () => {
  const page = await openProject(session, PROJECT);
  const traffic = await recordTraffic(page);
  await row(page, 'vidP').locator('.head .title').click();
  const value = field(page, 'vidP', 'value.value');
  await value.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('30');
  const changes = await traffic.changes();
  assert.deepEqual(changes.slice(-2), [
    { vid: 'vidA', key: 'size.x', value: '={{vidP}}' },
    { vid: 'vidP', key: 'value.value', value: '30' },
  ]);
  assert.deepEqual((await storedObject(page, 'vidP')).value, { value: 30, min: 0, max: 100 });
  await waitForMeshSize(page, 'vidA', 'x', 30);
  await page.close();
});

test('choosing another copy mode rebuilds the row with the fields of that mode', async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidM').locator('.head .title').click();
  const keys = () => row(page, 'vidM').locator('.subpanel[data-sub="size"] [data-key]').evaluateAll(
    (fields) => fields.map((f) => f.getAttribute('data-key')).filter((k) => k.startsWith('size.copies')));
  assert.deepEqual(await keys(), ['size.copies']);
  const select = field(page, 'vidM', 'size.copies');
  await select.selectOption({ label: await page.evaluate(() => QUVO3D.panel.object.getDropdownLabel('size.copies', 'grid')) });
  assert.equal((await storedObject(page, 'vidM')).size.copies, '|none|radial|*grid|hex');
  assert.deepEqual(await keys(), ['size.copies', 'size.copiesRows', 'size.copiesColumns', 'size.copiesX', 'size.copiesY']);
  assert.equal(await openSub(page, 'vidM'), 'size');
  assert.match(await row(page, 'vidM').getAttribute('class'), /\bactive\b/);
  await page.close();
});

test('the eye hides an object: the stored visibility, the closed eye and the mesh follow', async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidC').locator('.head .title').click();
  await page.keyboard.press('Escape');
  await field(page, 'vidC', 'size.x').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('12');
  await waitForMeshSize(page, 'vidC', 'x', 12);
  await row(page, 'vidC').locator('.head .visibility-icon').click();
  assert.equal((await storedObject(page, 'vidC')).visible, false);
  assert.equal(await row(page, 'vidC').locator('.visibility-icon').getAttribute('data-visible'), 'false');
  assert.equal(await row(page, 'vidC').locator('.visibility-icon .icon-mark').getAttribute('data-icon'), 'eyeShut', 'the eye is closed');
  assert.equal(await page.evaluate(() => QUVO3D.threem.getObject('vidC').visible), false);
  await row(page, 'vidC').locator('.head .type-icon').click();
  assert.equal((await storedObject(page, 'vidC')).visible, true, 'the type icon toggles through the eye');
  assert.match(await row(page, 'vidC').getAttribute('class'), /\bactive\b/, 'the parts of the head leave the row open');
  await page.close();
});

test('a click on a closed row\'s colour chip selects the row and opens its colour', async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidC').locator('.head .color-icon').click();
  assert.match(await row(page, 'vidC').getAttribute('class'), /\bactive\b/);
  assert.equal(await openSub(page, 'vidC'), 'color');
  assert.deepEqual(page.errors, []);
  await page.close();
});
