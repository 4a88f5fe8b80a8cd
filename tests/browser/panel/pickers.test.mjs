// The reference pickers in Chromium by mouse and keyboard: a boolean's operand list offers solids
// (no outline), choosing hides the operand and rebuilds the boolean, removing shows it again (and
// builds the view of one hidden since the project opened); a single reference gives the previous
// choice back; a plate's inner cut carries a depth rounded to 0.001; a list with nothing to offer
// says which kinds of object it takes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, storedObject, recordTraffic } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([
  objectOf('cube', 'vidJ', { name: 'Sichtbar' }),
  objectOf('cube', 'vidK', { name: 'Versteckt', visible: false }),
  objectOf('rectangle', 'vidR', { name: 'Rechteck' }),
  objectOf('circle', 'vidC', { name: 'Kreis' }),
  objectOf('plate', 'vidP', { name: 'Platte' }),
  objectOf('subtract', 'vidS', { name: 'Abzug', baseObjects: [], subtractObjects: [] }),
]);

const bars = (page, vid, key) => row(page, vid).locator(`.subpanel[data-sub="${key}"] .objbar`);
const barNames = (page, vid, key) => bars(page, vid, key).evaluateAll(
  (list) => list.map((bar) => (bar.dataset.chosen === 'true' ? '*' : '') + bar.querySelector('.objbar-center').textContent));
const bar = (page, vid, key, name) => bars(page, vid, key).filter({ hasText: name });
const eye = (page, vid) => row(page, vid).locator('.head .visibility-icon').getAttribute('data-visible');

test('choosing an operand hides it and rebuilds the boolean; removing it shows it again', async () => {
  const page = await openProject(session, PROJECT);
  const traffic = await recordTraffic(page);
  await row(page, 'vidS').locator('.head .title').click();
  assert.deepEqual(await barNames(page, 'vidS', 'baseObjects'), ['Platte', 'Versteckt', 'Sichtbar'], 'solids only, newest first');

  await bar(page, 'vidS', 'baseObjects', 'Sichtbar').click();
  assert.deepEqual((await storedObject(page, 'vidS')).baseObjects, ['vidJ']);
  assert.equal((await storedObject(page, 'vidJ')).visible, false);
  assert.equal(await eye(page, 'vidJ'), 'false');
  assert.deepEqual(await barNames(page, 'vidS', 'baseObjects'), ['*Sichtbar', 'Platte', 'Versteckt']);
  assert.ok((await traffic.views()).includes('vidS'));

  await row(page, 'vidS').locator('.i-btn[data-sub="subtractObjects"]').click();
  await bar(page, 'vidS', 'subtractObjects', 'Versteckt').click();
  await bar(page, 'vidS', 'subtractObjects', 'Platte').click();
  assert.deepEqual(await barNames(page, 'vidS', 'subtractObjects'), ['*Platte', '*Versteckt', 'Sichtbar'], 'the last chosen on top');
  await traffic.clear();
  await bar(page, 'vidS', 'subtractObjects', 'Versteckt').click();
  assert.deepEqual((await storedObject(page, 'vidS')).subtractObjects, ['vidP']);
  assert.equal((await storedObject(page, 'vidK')).visible, true);
  assert.equal(await eye(page, 'vidK'), 'true');
  assert.ok((await traffic.views()).includes('vidK'), 'an object hidden since the start gets its view');
  await page.waitForFunction(() => QUVO3D.threem.getObject('vidK') && QUVO3D.threem.getObject('vidK').visible, null, { timeout: 30000 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a single reference gives the previous choice back; a plate's inner cut carries a rounded depth", async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidP').locator('.head .title').click();
  await row(page, 'vidP').locator('.i-btn[data-sub="outershell"]').click();
  assert.deepEqual(await barNames(page, 'vidP', 'outershell'), ['Kreis', 'Rechteck']);
  await bar(page, 'vidP', 'outershell', 'Rechteck').click();
  await bar(page, 'vidP', 'outershell', 'Kreis').click();
  assert.equal((await storedObject(page, 'vidP')).outershell, 'vidC');
  assert.equal((await storedObject(page, 'vidR')).visible, true, 'the first choice is shown again');
  assert.equal((await storedObject(page, 'vidC')).visible, false);
  assert.deepEqual(await barNames(page, 'vidP', 'outershell'), ['*Kreis', 'Rechteck']);

  await row(page, 'vidP').locator('.i-btn[data-sub="innercuts"]').click();
  const stamp = await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify);
  await bar(page, 'vidP', 'innercuts', 'Rechteck').click();
  assert.deepEqual((await storedObject(page, 'vidP')).innercuts, [{ vid: 'vidR', depth: 0 }]);
  assert.notEqual(await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify), stamp);
  const depth = row(page, 'vidP').locator('input[data-cutvid="vidR"]');
  await depth.click();
  await page.keyboard.press('Control+A');
  // Pasted whole: typed key by key the field would round at the fourth decimal already.
  await page.keyboard.insertText('1.23456');
  assert.deepEqual((await storedObject(page, 'vidP')).innercuts, [{ vid: 'vidR', depth: 1.235 }]);
  assert.equal(await depth.inputValue(), '1.235');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  assert.deepEqual((await storedObject(page, 'vidP')).innercuts, [{ vid: 'vidR', depth: 0 }]);
  assert.equal((await storedObject(page, 'vidR')).visible, true, 'a cut keeps its own visibility');
  await bar(page, 'vidP', 'innercuts', 'Rechteck').click();
  assert.deepEqual((await storedObject(page, 'vidP')).innercuts, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a list with nothing to offer says which kinds of object it takes', async () => {
  // A child's first try: a subtraction over flat shapes only. The 2D union's lists take them.
  const page = await openProject(session, projectOf([
    objectOf('rectangle', 'vidR', { name: 'Anhänger' }),
    objectOf('circle', 'vidC', { name: 'Loch' }),
    objectOf('subtract', 'vidS', { name: 'Abzug', baseObjects: [], subtractObjects: [] }),
    objectOf('merge2d', 'vidM', { name: 'Umriss' }),
  ]));
  const emptyLine = (vid, key) => row(page, vid).locator(`.subpanel[data-sub="${key}"] .objlist-empty`).textContent();
  const bodies = 'Nichts zur Auswahl: hier passen nur Körper, Texte und SVG-Bilder; flache Formen verbindet „2D-Vereinigung“, ' +
    'und „Platte“ macht aus ihnen einen Körper.';
  await row(page, 'vidS').locator('.head .title').click();
  assert.equal(await emptyLine('vidS', 'baseObjects'), bodies);
  await row(page, 'vidS').locator('.i-btn[data-sub="subtractObjects"]').click();
  assert.equal(await emptyLine('vidS', 'subtractObjects'), bodies);
  assert.equal(await bars(page, 'vidS', 'subtractObjects').count(), 0);

  // The road the line names: the 2D union's list offers both shapes.
  await row(page, 'vidM').locator('.head .title').click();
  await row(page, 'vidM').locator('.i-btn[data-sub="subtract"]').click();
  assert.deepEqual(await barNames(page, 'vidM', 'subtract'), ['Loch', 'Anhänger']);

  assert.deepEqual(page.errors, []);
  await page.close();

  // A reference of one kind names that kind.
  const printer = await openProject(session, projectOf([objectOf('fdm', 'vidD', { name: 'Drucker', slicer: '' })]));
  await row(printer, 'vidD').locator('.head .title').click();
  await row(printer, 'vidD').locator('.i-btn[data-sub="slicer"]').click();
  assert.equal(await row(printer, 'vidD').locator('.subpanel[data-sub="slicer"] .objlist-empty').textContent(),
    'Nichts zur Auswahl: diese Liste nimmt nur „Slicer-Einstellungen“.');
  assert.deepEqual(printer.errors, []);
  await printer.close();
});
