// The formula editor's line in Chromium, by mouse and keyboard: the chip menu that renames a chip,
// formulas typed into the line, and the label's result popup with its formula clipboard; names and
// formulas that carry markup stay text throughout.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { openProject, row, storedObject } from './panel-page.mjs';
import {
  HOSTILE_NAME, MARKUP_FORMULA, PROJECT, line, keypad, sizeOf, openFormula,
} from './formula-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

test('a chip opens a menu of the other parameters; a choice renames the chip and commits', async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidR').locator('.head .title').click();
  const ownLine = row(page, 'vidR').locator('.expression-edit-div[data-key="value.value"]');
  await ownLine.click();
  assert.deepEqual(await keypad(page).locator('.keypad-params > span').allTextContents(), ['Breite', 'Höhe', HOSTILE_NAME, 'Unendlich', 'Zirkel', 'Markup'],
    "a parameter's own formula offers no chip of itself, nor hidden parameters");

  await ownLine.locator('.expression-param-span').click();
  const menu = page.locator('.expression-context-menu');
  assert.equal(await menu.count(), 1);
  assert.deepEqual((await menu.locator(':scope > div').allTextContents()).slice(1), ['Breite', 'Höhe', HOSTILE_NAME, 'Unendlich', 'Zirkel', 'Markup']);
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
    // What the solver cannot compute is shown as the text it returns.
    ['vidM', 'value.value', MARKUP_FORMULA.slice(2)],
  ];
  for (const [vid, key, shown] of cases) {
    if (!(await label(vid, key).isVisible())) {
      await row(page, vid).locator('.head .title').click();
      if (key.startsWith('size.')) await row(page, vid).locator('.i-btn[data-sub="size"]').click();
    }
    await label(vid, key).click();
    assert.equal(await popup.count(), 1, 'one popup at a time');
    assert.equal(await result.textContent(), shown, `${vid} ${key}`);
    assert.ok((await popup.textContent()).endsWith(` = ${shown}`), `${vid} ${key}: ${await popup.textContent()}`);
  }
  assert.equal(await row(page, 'vidM').locator('.expression-edit-div').textContent(), MARKUP_FORMULA, 'a formula is shown as text');
  assert.equal(await page.locator('#elementList img, .expression-result-menu img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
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
