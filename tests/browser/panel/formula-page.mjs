// The project and the helpers of the formula editor's browser tests: parameters with plain, hidden,
// formula, unsolvable and markup-carrying values, and two boxes whose sizes are formulas; locators of
// a field's edit line, value input and the one keypad; and key presses on the page's clock.
import { objectOf, projectOf, row, storedObject } from './panel-page.mjs';

export const HOSTILE_NAME = '<img src=x onerror="window.__pwned=1">Tiefe';
export const MARKUP_FORMULA = '= 3 <img src=x onerror="window.__pwned=2"> &amp;';

export const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { name: 'Breite', value: { value: 5, min: 0, max: 50 } }),
  objectOf('parameter', 'vidQ', { name: 'Höhe', value: { value: 3, min: 0, max: 50 } }),
  objectOf('parameter', 'vidH', { name: 'Versteckt', visible: false, value: { value: 1, min: 0, max: 9 } }),
  objectOf('parameter', 'vidR', { name: 'Doppelt', value: { value: '= {{vidP}} * 2', min: 0, max: 99 } }),
  objectOf('parameter', 'vidX', { name: HOSTILE_NAME, value: { value: 2, min: 0, max: 9 } }),
  objectOf('cube', 'vidK', { name: 'Kiste', size: { x: '= 0', y: '= 1 / 3', z: '= {{vidP}} / 2', offset: 0 } }),
  objectOf('parameter', 'vidI', { name: 'Unendlich', value: { value: '= 1 / 0', min: 0, max: 9 } }),
  objectOf('parameter', 'vidZ', { name: 'Zirkel', value: { value: '= {{vidZ}} + 1', min: 0, max: 9 } }),
  objectOf('parameter', 'vidM', { name: 'Markup', value: { value: MARKUP_FORMULA, min: 0, max: 9 } }),
  objectOf('cube', 'vidL', { name: 'Leiste', size: { x: '= 2', y: '= {{vidR}} + 1', z: 10, offset: 0 } }),
]);

export const line = (page, vid, key) => row(page, vid).locator(`.expression-edit-div[data-key="${key}"]`);
export const valueInput = (page, vid, key) => row(page, vid).locator(`input.obj-input[data-key="${key}"]`);
export const keypad = (page) => page.locator('.expression-keypad');
export const key = (page, text) => keypad(page).locator('.keypad-numbers .keypad-row > div, .keypad-operators > div').getByText(text, { exact: true });
export const parameterEntry = (page, name) => keypad(page).locator('.keypad-params > span').getByText(name, { exact: true });
export const sizeOf = (page, vid, key) => storedObject(page, vid).then((o) => o.size[key]);

export async function openFormula(page, vid, key) {
  await row(page, vid).locator('.head .title').click();
  await row(page, vid).locator('.i-btn[data-sub="size"]').click();
  await line(page, vid, key).click();
}

// Presses keys slowly: the page clock moves on between presses, so no two count as a double press.
export async function press(page, ...texts) {
  for (const text of texts) {
    await page.clock.fastForward(400);
    await key(page, text).click();
  }
}

