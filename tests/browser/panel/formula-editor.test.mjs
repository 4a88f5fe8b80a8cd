// The formula editor in Chromium, by mouse and keyboard: keypad sequences and what each leaves in the
// field's `data-value` and in the document, parameter chips and their menu, the back key's rules
// (a whole chip at a time, "= 0" after the last digit, a quick double press on "= 0" back to a plain
// number), the one keypad moving between fields, the result popup with its formula clipboard, and a
// parameter whose name carries markup staying text throughout.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, storedObject } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const HOSTILE_NAME = '<img src=x onerror="window.__pwned=1">Tiefe';

const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { name: 'Breite', value: { value: 5, min: 0, max: 50 } }),
  objectOf('parameter', 'vidQ', { name: 'Höhe', value: { value: 3, min: 0, max: 50 } }),
  objectOf('parameter', 'vidH', { name: 'Versteckt', visible: false, value: { value: 1, min: 0, max: 9 } }),
  objectOf('parameter', 'vidR', { name: 'Doppelt', value: { value: '= {{vidP}} * 2', min: 0, max: 99 } }),
  objectOf('parameter', 'vidX', { name: HOSTILE_NAME, value: { value: 2, min: 0, max: 9 } }),
  objectOf('cube', 'vidK', { name: 'Kiste', size: { x: '= 0', y: '= 1 / 3', z: '= {{vidP}} / 2', offset: 0 } }),
  objectOf('parameter', 'vidI', { name: 'Unendlich', value: { value: '= 1 / 0', min: 0, max: 9 } }),
  objectOf('parameter', 'vidZ', { name: 'Zirkel', value: { value: '= {{vidZ}} + 1', min: 0, max: 9 } }),
  objectOf('cube', 'vidL', { name: 'Leiste', size: { x: '= 2', y: '= {{vidR}} + 1', z: 10, offset: 0 } }),
]);

const line = (page, vid, key) => row(page, vid).locator(`.expression-edit-div[data-key="${key}"]`);
const valueInput = (page, vid, key) => row(page, vid).locator(`input.obj-input[data-key="${key}"]`);
const keypad = (page) => page.locator('.expression-keypad');
const key = (page, text) => keypad(page).locator('.keypad-numbers .keypad-row > div, .keypad-operators > div').getByText(text, { exact: true });
const parameterEntry = (page, name) => keypad(page).locator('.keypad-params > span').getByText(name, { exact: true });
const sizeOf = (page, vid, key) => storedObject(page, vid).then((o) => o.size[key]);

async function openFormula(page, vid, key) {
  await row(page, vid).locator('.head .title').click();
  await row(page, vid).locator('.i-btn[data-sub="size"]').click();
  await line(page, vid, key).click();
}

// Presses keys slowly: the page clock moves on between presses, so no two count as a double press.
async function press(page, ...texts) {
  for (const text of texts) {
    await page.clock.fastForward(400);
    await key(page, text).click();
  }
}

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
    ['Breite', 'Höhe', 'Doppelt', HOSTILE_NAME, 'Unendlich', 'Zirkel'], 'visible parameters in document order');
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

test('a chip opens a menu of the other parameters; a choice renames the chip and commits', async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidR').locator('.head .title').click();
  const ownLine = row(page, 'vidR').locator('.expression-edit-div[data-key="value.value"]');
  await ownLine.click();
  assert.deepEqual(await keypad(page).locator('.keypad-params > span').allTextContents(), ['Breite', 'Höhe', HOSTILE_NAME, 'Unendlich', 'Zirkel'],
    "a parameter's own formula offers no chip of itself, nor hidden parameters");

  await ownLine.locator('.expression-param-span').click();
  const menu = page.locator('.expression-context-menu');
  assert.equal(await menu.count(), 1);
  assert.deepEqual((await menu.locator(':scope > div').allTextContents()).slice(1), ['Breite', 'Höhe', HOSTILE_NAME, 'Unendlich', 'Zirkel']);
  await page.keyboard.press('Escape');
  assert.equal(await menu.count(), 0, 'Escape closes the menu');

  await ownLine.locator('.expression-param-span').click();
  await ownLine.locator('.expression-param-span').click();
  assert.equal(await menu.count(), 1, 'a second click replaces the menu');
  await page.mouse.click(5, 5);
  assert.equal(await menu.count(), 0, 'a click elsewhere closes it');

  await ownLine.locator('.expression-param-span').click();
  await menu.getByText(HOSTILE_NAME, { exact: true }).click();
  assert.equal(await menu.count(), 0);
  assert.equal(await ownLine.getAttribute('data-value'), '= {{vidX}} * 2');
  assert.deepEqual((await storedObject(page, 'vidR')).value.value, '= {{vidX}} * 2');
  assert.equal(await ownLine.locator('.expression-param-span').textContent(), HOSTILE_NAME, 'the name is text');
  assert.equal(await page.locator('#elementList img, .expression-keypad img, .expression-context-menu img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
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

test('typed formulas: a double click makes the line editable, Enter ends the edit without a line break', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await openFormula(page, 'vidK', 'size.z');
  const edit = line(page, 'vidK', 'size.z');
  await edit.dblclick();
  assert.equal(await edit.getAttribute('contenteditable'), 'true');
  await page.keyboard.press('End');
  await page.keyboard.type(' + 1 < 2 & 3');
  assert.equal(await sizeOf(page, 'vidK', 'z'), '= {{vidP}} / 2 + 1 < 2 & 3', 'typed characters are stored as typed');
  await page.keyboard.press('Enter');
  assert.equal(await edit.evaluate((element) => element === document.activeElement), false, 'Enter leaves the line');
  assert.equal(await edit.locator('br, div').count(), 0, 'no line break');
  assert.equal(await sizeOf(page, 'vidK', 'z'), '= {{vidP}} / 2 + 1 < 2 & 3');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the label shows the result for three seconds; results copy formulas into fields reading "= 0"', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await row(page, 'vidK').locator('.head .title').click();
  await row(page, 'vidK').locator('.i-btn[data-sub="size"]').click();
  const label = (vid, key) => row(page, vid).locator('.param').filter({ has: page.locator(`.expression-edit-div[data-key="${key}"]`) }).locator('label');
  const popup = page.locator('.expression-result-menu');
  const result = popup.locator('.expression-result-value');

  const cases = [
    ['vidK', 'size.y', '0.3333'], ['vidK', 'size.z', '2.5'], ['vidL', 'size.y', '11'],
    // Unsolvable: no finite number, and a parameter naming itself.
    ['vidI', 'value.value', '-'], ['vidZ', 'value.value', '-'],
  ];
  for (const [vid, key, shown] of cases) {
    if (!(await label(vid, key).isVisible())) {
      await row(page, vid).locator('.head .title').click();
      if (key.startsWith('size.')) await row(page, vid).locator('.i-btn[data-sub="size"]').click();
    }
    await label(vid, key).click();
    assert.equal(await popup.count(), 1, 'one popup at a time');
    assert.equal(await result.textContent(), shown, `${vid} ${key}`);
    assert.match(await popup.textContent(), new RegExp(` = ${shown.replace('.', '\\.')}$`));
  }
  await page.clock.fastForward(2999);
  assert.equal(await popup.count(), 1);
  await page.clock.fastForward(1);
  assert.equal(await popup.count(), 0, 'gone after 3000 ms');

  // Copy the formula of size.z of the box, paste it into its "= 0" field.
  await row(page, 'vidK').locator('.head .title').click();
  await row(page, 'vidK').locator('.i-btn[data-sub="size"]').click();
  await label('vidK', 'size.z').click();
  await result.click();
  assert.equal(await page.evaluate(() => QUVO3D.panel.object.expressionClipboard), '= {{vidP}} / 2');
  await label('vidK', 'size.x').click();
  assert.equal(await result.textContent(), '0');
  await result.click();
  assert.equal(await sizeOf(page, 'vidK', 'x'), '= {{vidP}} / 2', 'pasted and committed');
  assert.deepEqual(await line(page, 'vidK', 'size.x').locator('.expression-param-span').allTextContents(), ['Breite']);
  assert.equal(await result.textContent(), '2.5', 'the popup shows the new result');
  // A field with a formula of its own copies rather than takes the paste.
  await label('vidK', 'size.y').click();
  await result.click();
  assert.equal(await sizeOf(page, 'vidK', 'y'), '= 1 / 3');
  assert.equal(await page.evaluate(() => QUVO3D.panel.object.expressionClipboard), '= 1 / 3');
  assert.deepEqual(page.errors, []);
  await page.close();
});
