// The menus used with the keyboard alone in Chromium (no mouse after the page has loaded): a menu
// button opens its menu on Enter or Space with the focus on the first (or chosen) entry, the arrows
// walk the entries, Enter acts and Escape closes and gives the focus back to the button; the main
// menu with its import and export sub-menus and its renaming, the add menu's two columns, and the
// options menu of the bottom bar with its buttons and drop-down lists.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { pressUntil, expectFocus } from '../../support/keyboard.mjs';
import { objectOf, projectOf, openProject, openDocument, MENU_BUTTON, ADD_BUTTON } from './menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([objectOf('cube', 'vidA', { name: 'Klotz' })]);
const SETTINGS_LINK = '#bottombar a[onclick*="toggleOptMenu"]';
const entryText = (page) => page.evaluate(() => document.activeElement.textContent.trim());

test('the main menu: Enter opens it on its first entry, the arrows walk it, Escape gives the focus back, Tab leaves it', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, MENU_BUTTON);
  await page.keyboard.press('Enter');
  await expectFocus(page, '#mainmenu li:first-child', 'the first entry');
  assert.equal(await page.getAttribute(MENU_BUTTON, 'aria-expanded'), 'true');
  assert.equal(await page.getAttribute('#mainmenu li:first-child', 'role'), 'menuitem');
  await page.keyboard.press('ArrowDown');
  await expectFocus(page, '#mainmenu li:nth-child(2)');
  await page.keyboard.press('End');
  const last = await page.evaluate(() => document.querySelectorAll('#mainmenu li').length);
  await expectFocus(page, `#mainmenu li:nth-child(${last})`, 'the last entry (an addon\'s)');
  await page.keyboard.press('ArrowDown');
  await expectFocus(page, '#mainmenu li:first-child', 'the first entry again');
  await page.keyboard.press('Escape');
  await page.locator('#mainmenu').waitFor({ state: 'hidden' });
  await page.waitForFunction((selector) => document.activeElement.matches(selector), MENU_BUTTON);
  assert.equal(await page.getAttribute(MENU_BUTTON, 'aria-expanded'), 'false');

  // Tab leaves an open menu for the next control and closes it.
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await expectFocus(page, ADD_BUTTON, 'the control after the menu');
  await page.locator('#mainmenu').waitFor({ state: 'hidden' });
  await page.keyboard.press('Shift+Tab');

  // Renaming: the entry makes the name editable, Enter ends it and keeps the typed name.
  await page.keyboard.press(' ');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expectFocus(page, '#appBrand', 'the document name');
  await page.keyboard.type(' neu');
  await page.keyboard.press('Enter');
  assert.equal((await openDocument(page)).name, 'Testprojekt neu');
  assert.equal(await page.getAttribute('#appBrand', 'contenteditable'), 'false');
  await expectFocus(page, MENU_BUTTON);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the export and import sub-menus open from their entries; an entry acts on Enter', async () => {
  const page = await openProject(session, PROJECT);
  // File choosers go to the test from the start: asked for only just before the key, a busy browser
  // may open its own chooser before it hands them over.
  const chooser = new Promise((resolve) => page.once('filechooser', resolve));
  await pressUntil(page, MENU_BUTTON);
  await page.keyboard.press('Enter');
  await pressUntil(page, '#mainmenu li[onclick*="exportMenu"]', { key: 'ArrowDown', limit: 8 });
  await page.keyboard.press('Enter');
  await expectFocus(page, '#wydropdown li:first-child', 'the export menu\'s first entry');
  assert.equal(await entryText(page), 'STL');
  await pressUntil(page, '#wydropdown li[onclick*="exportHTML"]', { key: 'ArrowDown', limit: 4 });
  const download = page.waitForEvent('download');
  await page.keyboard.press('Enter');
  assert.match((await download).suggestedFilename(), /\.html$/);
  // The entry's click closed both menus, as a click of the mouse does: the focus is back on the button.
  await page.locator('#mainmenu').waitFor({ state: 'hidden' });
  await expectFocus(page, MENU_BUTTON);

  await page.keyboard.press('Enter');
  await pressUntil(page, '#mainmenu li[onclick*="importMenu"]', { key: 'ArrowDown', limit: 8 });
  await page.keyboard.press('Enter');
  await expectFocus(page, '#wydropdown li:first-child', 'the import menu\'s first entry');
  await page.keyboard.press('Enter');
  assert.equal(await (await chooser).element().getAttribute('accept'), '.stl,.sla');
  await page.keyboard.press('Escape');
  await page.locator('#mainmenu').waitFor({ state: 'hidden' });
  await page.waitForFunction((selector) => document.activeElement.matches(selector), MENU_BUTTON);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the add menu: the arrows walk its categories and, to their left, the shown category\'s items', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, ADD_BUTTON);
  await page.keyboard.press('Enter');
  await expectFocus(page, '.addmenu-cat.active[data-category="3d-basis"]', 'the category shown at opening');
  await page.keyboard.press('ArrowDown');
  const second = await page.evaluate(() => document.activeElement.getAttribute('data-category'));
  assert.equal(await page.evaluate(() => QUVO3D.menu.activeCategory), second, 'reaching a category shows it');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowLeft');
  await expectFocus(page, '.addmenu-submenu[data-category="3d-basis"] li', 'an item of the category');
  const type = await page.evaluate(() => document.activeElement.getAttribute('data-type'));
  await page.keyboard.press('Enter');
  const objects = (await openDocument(page)).objects;
  assert.equal(objects.length, 2);
  assert.equal(objects[1].type, type);
  await page.locator('#addmenu').waitFor({ state: 'hidden' });
  await expectFocus(page, ADD_BUTTON, 'the add button');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the options menu: its controls take Tab, Enter and the arrows; Escape closes it', async () => {
  const page = await openProject(session, PROJECT, { fragment: '&theme=light' });
  await pressUntil(page, SETTINGS_LINK);
  await page.keyboard.press('Enter');
  await expectFocus(page, '#opt-reset-row button', 'the first control');
  await pressUntil(page, '#opt-theme-btn');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => QUVO3D.ui.getTheme()), 'gray');
  await page.keyboard.press(' ');
  assert.equal(await page.evaluate(() => QUVO3D.ui.getTheme()), 'dark');
  await pressUntil(page, '#opt-render-mode', { key: 'Shift+Tab', limit: 6 });
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => QUVO3D.threem.getRenderMode()), 'matcap', 'the list changes its choice');
  assert.equal(await page.locator('#opt-dropdown').isVisible(), true);
  await page.keyboard.press('Escape');
  await page.locator('#opt-dropdown').waitFor({ state: 'hidden' });
  await page.waitForFunction((selector) => document.activeElement.matches(selector), SETTINGS_LINK);


  // The bottom bar's brand is the theme button.
  await pressUntil(page, '#theme-toggle-btn', { key: 'Shift+Tab', limit: 6 });
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => QUVO3D.ui.getTheme()), 'light');
  assert.deepEqual(page.errors, []);
  await page.close();
});
