// The formula editor's keypad in Chromium, by mouse and the page clock: key sequences and what each
// leaves in the field's `data-value` and in the document, parameter entries that append chips and
// replace the chip at the end, the back key's rules (a whole chip at a time, "= 0" after the last
// digit, a quick double press on "= 0" back to a plain number), and the one keypad moving between
// fields and serving the right line after the list is built, and closing once the user has left it
// (a click elsewhere, the focus moved on by the keyboard), so that no later click or key writes into
// the formula.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { openProject, row, storedObject } from './panel-page.mjs';
import {
  HOSTILE_NAME, PROJECT, line, valueInput, keypad, key, parameterEntry, sizeOf, openFormula, press,
} from './formula-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

test('keypad sequences edit the end of the formula and commit every step', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await openFormula(page, 'vidK', 'size.x');
  const formula = () => line(page, 'vidK', 'size.x').getAttribute('data-value');
  assert.equal(await keypad(page).count(), 1);

  const steps = [
    [['7'], '= 7'],
    [['+'], '= 7 +'],
    [['-'], '= 7 -'],
    [['*'], '= 7 *'],
    [['1', '2'], '= 7 * 12'],
    [['.', '5'], '= 7 * 12.5'],
    [['←'], '= 7 * 12.'],
    [['←', '←'], '= 7 * 1'],
    [['←'], '= 7 *'],
    [['←', '←'], '= 0'],
    [['←'], '= 0'],
    [['4', '/', '8'], '= 4 / 8'],
  ];
  for (const [keys, expected] of steps) {
    await press(page, ...keys);
    assert.equal(await formula(), expected, `after ${keys.join(' ')}`);
    assert.equal(await valueInput(page, 'vidK', 'size.x').getAttribute('data-value'), expected);
    assert.equal(await sizeOf(page, 'vidK', 'x'), expected, 'the document holds the formula at once');
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('parameter entries append chips, a second entry replaces the chip, and back removes a whole chip', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await openFormula(page, 'vidK', 'size.x');
  const formula = () => line(page, 'vidK', 'size.x').getAttribute('data-value');
  const numbersHidden = () => keypad(page).locator('.keypad-numbers').evaluate((block) => block.classList.contains('hide-numbers'));
  const paramsShown = () => keypad(page).locator('.keypad-params').isVisible();

  assert.deepEqual(await keypad(page).locator('.keypad-params > span').allTextContents(),
    ['Breite', 'Höhe', 'Doppelt', HOSTILE_NAME, 'Unendlich', 'Zirkel', 'Markup'], 'visible parameters in document order');
  assert.equal(await paramsShown(), true, 'on "= 0" the parameters are offered');

  await page.clock.fastForward(400);
  await parameterEntry(page, 'Breite').click();
  assert.equal(await formula(), '= {{vidP}}', 'a chip takes the place of the empty formula');
  await press(page, '+', '7');
  assert.equal(await paramsShown(), false, 'after a digit no parameter is offered');
  await press(page, '*');
  assert.equal(await paramsShown(), true);
  await parameterEntry(page, 'Höhe').click();
  assert.equal(await formula(), '= {{vidP}} + 7 * {{vidQ}}');
  assert.equal(await sizeOf(page, 'vidK', 'x'), '= {{vidP}} + 7 * {{vidQ}}');
  assert.equal(await numbersHidden(), true, 'after a chip only the back key is shown');
  assert.equal(await key(page, '7').isVisible(), false);
  assert.equal(await key(page, '←').isVisible(), true);

  await page.clock.fastForward(400);
  await parameterEntry(page, 'Doppelt').click();
  assert.equal(await formula(), '= {{vidP}} + 7 * {{vidR}}', 'the chip at the end is replaced');
  assert.deepEqual(await line(page, 'vidK', 'size.x').locator('.expression-param-span').allTextContents(), ['Breite', 'Doppelt']);

  await press(page, '←');
  assert.equal(await formula(), '= {{vidP}} + 7 *', 'back removes the whole chip');
  assert.equal(await numbersHidden(), false);
  await press(page, '←', '←', '←');
  assert.equal(await formula(), '= {{vidP}}', 'blanks never count as the deleted character');
  await press(page, '←');
  assert.equal(await formula(), '= 0', 'removing the last chip leaves the empty formula');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('two quick presses of back on "= 0" make the field a number holding 0; a slow pair does not', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await openFormula(page, 'vidK', 'size.x');
  await press(page, '←');
  await page.clock.fastForward(300);
  await key(page, '←').click();
  assert.equal(await keypad(page).count(), 1, '300 ms apart is no double press');

  await page.clock.fastForward(299);
  await key(page, '←').click();
  assert.equal(await keypad(page).count(), 0, 'the keypad is gone');
  assert.equal(await line(page, 'vidK', 'size.x').count(), 0, 'and the edit line');
  const input = valueInput(page, 'vidK', 'size.x');
  assert.equal(await input.getAttribute('type'), 'number');
  assert.equal(await input.isVisible(), true);
  assert.equal(await input.getAttribute('data-value'), '0');
  assert.strictEqual(await sizeOf(page, 'vidK', 'x'), 0, 'the document holds the number 0');
  const steppers = row(page, 'vidK').locator('.param').filter({ has: page.locator('input[data-key="size.x"]') }).locator('.obj-input-buttons');
  assert.equal(await steppers.isVisible(), true, 'the steppers are back');

  // A quick double press on a formula that is not "= 0" deletes twice instead.
  await line(page, 'vidK', 'size.z').click({ position: { x: 4, y: 4 } });
  await press(page, '+', '2', '5');
  await page.clock.fastForward(400);
  await key(page, '←').click();
  await page.clock.fastForward(100);
  await key(page, '←').click();
  assert.equal(await line(page, 'vidK', 'size.z').getAttribute('data-value'), '= {{vidP}} / 2');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('opening another formula field moves the one keypad there, bound to that field', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await openFormula(page, 'vidK', 'size.x');
  await line(page, 'vidK', 'size.y').click();
  assert.equal(await keypad(page).count(), 1);
  const follows = await keypad(page).evaluate((pad) => pad.previousElementSibling.contains(
    pad.parentNode.querySelector('.expression-edit-div[data-key="size.y"]')));
  assert.equal(follows, true, 'the keypad lies directly after the field it serves');
  await press(page, '*', '3');
  assert.equal(await sizeOf(page, 'vidK', 'y'), '= 1 / 3 * 3');
  assert.equal(await sizeOf(page, 'vidK', 'x'), '= 0', 'the first field is left alone');

  await openFormula(page, 'vidL', 'size.x');
  assert.equal(await keypad(page).count(), 1);
  assert.equal(await keypad(page).getAttribute('data-input-vid'), 'vidL');
  await press(page, '+', '1');
  assert.equal(await sizeOf(page, 'vidL', 'x'), '= 2 + 1');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a row opened after the list is built has the keypad serve its first formula', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  // Rows are built closed; the keypad comes with the first row whose body holds a formula.
  await row(page, 'vidR').locator('.head .title').click();
  assert.equal(await keypad(page).getAttribute('data-input-vid'), 'vidR');
  assert.equal(await keypad(page).isVisible(), true, 'shown once its row is open');
  await press(page, '+', '1');
  assert.equal((await storedObject(page, 'vidR')).value.value, '= {{vidP}} * 2 + 1');
  await press(page, '+');
  await parameterEntry(page, 'Höhe').click();
  assert.equal((await storedObject(page, 'vidR')).value.value, '= {{vidP}} * 2 + 1 + {{vidQ}}');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('deleting a parameter rebuilds the open formula line, its chips and the keypad from the document', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  // The box's depth names "Breite"; the box stays open while the parameter's row is deleted.
  await row(page, 'vidK').locator('.head .title').click();
  await row(page, 'vidK').locator('.i-btn[data-sub="size"]').click();
  // Into the line after its chips: a click on a chip opens the chip's own menu.
  const depth = line(page, 'vidK', 'size.z');
  const box = await depth.boundingBox();
  await depth.click({ position: { x: box.width - 4, y: box.height / 2 } });
  assert.equal(await line(page, 'vidK', 'size.z').locator('.expression-param-span[data-vid="vidP"]').count(), 1);
  await row(page, 'vidP').locator('.head .title').click();
  await row(page, 'vidP').locator('.i-btn[data-sub="X"]').click();
  const remove = row(page, 'vidP').locator('.x-action-buttons .delete-btn');
  await remove.click();
  await remove.click();
  assert.equal(await row(page, 'vidP').count(), 0, 'the row is gone');

  assert.equal(await sizeOf(page, 'vidK', 'z'), '= 5 / 2', 'the value is baked into the formula');
  assert.equal(await line(page, 'vidK', 'size.z').isVisible(), true, 'the box is still open on its sizes');
  assert.equal(await line(page, 'vidK', 'size.z').getAttribute('data-value'), '= 5 / 2');
  assert.equal(await page.locator('#elementList [data-vid="vidP"]').count(), 0, 'no chip or control names the deleted parameter');
  assert.equal(await page.locator('.expression-param-span[data-vid="vidP"], .keypad-params [data-vid="vidP"]').count(), 0);

  // The keypad of the box's line offers only parameters that exist, and its presses write them.
  await line(page, 'vidK', 'size.z').click();
  assert.equal(await keypad(page).getAttribute('data-input-vid'), 'vidK');
  const offered = await keypad(page).locator('.keypad-params > span').allTextContents();
  assert.ok(!offered.includes('Breite') && offered.includes('Höhe'), offered.join(', '));
  await press(page, '+');
  await parameterEntry(page, 'Höhe').click();
  await press(page, '*', '2');
  assert.equal(await sizeOf(page, 'vidK', 'z'), '= 5 / 2 + {{vidQ}} * 2');
  const text = await page.evaluate(() => JSON.stringify(QUVO3D.tabs.tab1.file));
  assert.ok(!text.includes('vidP'), 'the document names the deleted parameter nowhere');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a click elsewhere or the focus moved on closes the keypad; what lay under it takes no key of it', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await openFormula(page, 'vidK', 'size.x');
  await press(page, '1', '2');
  assert.equal(await sizeOf(page, 'vidK', 'x'), '= 12');
  // Where the keys "8" and "4" were: the clicks of the issue that turned a box's X into "= 10084".
  const places = [];
  for (const text of ['8', '4']) {
    const box = await key(page, text).boundingBox();
    places.push({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
  }

  // A click on the project's name in the top bar: the keypad goes. The clicks that follow where its
  // keys were reach what lies there now (the fields below have moved up), not the formula.
  await page.click('#appBrand');
  assert.equal(await keypad(page).count(), 0, 'closed by the click elsewhere');
  for (const place of places) {
    await page.clock.fastForward(400);
    await page.mouse.click(place.x, place.y);
  }
  assert.equal(await sizeOf(page, 'vidK', 'x'), '= 12', 'the clicks where the keys were write nothing into it');

  // A click into another field of the row takes effect at once, below where the keypad was.
  await line(page, 'vidK', 'size.x').click();
  assert.equal(await keypad(page).count(), 1);
  const offset = valueInput(page, 'vidK', 'size.offset');
  await offset.click();
  assert.equal(await keypad(page).count(), 0);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-key')), 'size.offset', 'the field took the click');

  // From the keyboard: Tab out of the keypad and on closes it; the keys then go to where the focus is.
  await line(page, 'vidK', 'size.x').focus();
  await page.keyboard.press('Enter');
  assert.equal(await keypad(page).count(), 1);
  for (let i = 0; i < 40 && (await keypad(page).count()) === 1; i++) await page.keyboard.press('Tab');
  assert.equal(await keypad(page).count(), 0, 'the focus moved on past the keypad');
  await page.keyboard.press('Enter');
  await page.keyboard.press('8');
  assert.equal(await sizeOf(page, 'vidK', 'x'), '= 12');
  assert.deepEqual(page.errors, []);
  await page.close();
});
