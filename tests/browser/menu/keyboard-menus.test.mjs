// The menus used with the keyboard alone in Chromium (no mouse after the page has loaded): a menu
// button opens its menu on Enter or Space with the focus on the first (or chosen) entry, the arrows
// walk the entries, Enter acts and Escape closes and gives the focus back to the button; the main
// menu with its renaming and its submenus ("Import ▶", "Export ▶", the language list, the recent
// files), which → or Enter opens and ← or Escape close back to their entry; the add menu's
// categories, whose items → or Enter reach and ← or Escape leave; and the options menu of the
// bottom bar with its buttons and drop-down lists.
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

test('the main menu\'s submenus open on → and Enter and close on ← and Escape back to their entry', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, MENU_BUTTON);
  await page.keyboard.press('Enter');
  // Import, export, the recent files (an addon's) and the language list (another addon's).
  const entries = ['importMenu', 'exportMenu', 'UI_rememberfile', 'LANG_switch'].map((call) => `#mainmenu li[onclick*="${call}"]`);
  assert.equal(await page.locator('#mainmenu li[aria-haspopup="menu"]').count(), entries.length, 'the entries that open a submenu say so');
  for (const entry of entries) {
    await pressUntil(page, entry, { key: 'ArrowDown', limit: 12 });
    await page.keyboard.press('ArrowRight');
    await expectFocus(page, '#wydropdown li:first-child', `the first entry of the submenu of ${entry}`);
    assert.equal(await page.getAttribute(entry, 'aria-expanded'), 'true');
    await page.keyboard.press('ArrowLeft');
    await page.locator('#wydropdown').waitFor({ state: 'hidden' });
    await page.waitForFunction((selector) => document.activeElement.matches(selector), entry);
  }
  // Enter opens "Export ▶" too; Escape closes it alone, and the next Escape the main menu.
  await pressUntil(page, '#mainmenu li[onclick*="exportMenu"]', { key: 'ArrowDown', limit: 12 });
  await page.keyboard.press('Enter');
  await expectFocus(page, '#wydropdown li:first-child');
  assert.equal(await entryText(page), 'STL');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Escape');
  await page.locator('#wydropdown').waitFor({ state: 'hidden' });
  await page.waitForFunction(() => document.activeElement.matches('#mainmenu li[onclick*="exportMenu"]'));
  assert.equal(await page.locator('#mainmenu').isVisible(), true, 'the main menu stays open');
  await page.keyboard.press('Escape');
  await page.locator('#mainmenu').waitFor({ state: 'hidden' });
  await page.waitForFunction((selector) => document.activeElement.matches(selector), MENU_BUTTON);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the add menu: ↓ and ↑ walk its categories, → and Enter move into one, ← and Escape come back', async () => {
  const page = await openProject(session, PROJECT);
  await pressUntil(page, ADD_BUTTON);
  await page.keyboard.press('Enter');
  await expectFocus(page, '.addmenu-cat.active[data-category="3d-basis"]', 'the category shown at opening');
  assert.equal(await page.getAttribute('.addmenu-cat[data-category="3d-basis"]', 'aria-haspopup'), 'menu');
  await page.keyboard.press('ArrowDown');
  const second = await page.evaluate(() => document.activeElement.getAttribute('data-category'));
  assert.equal(await page.evaluate(() => QUVO3D.menu.activeCategory), second, 'reaching a category shows it');
  await page.keyboard.press('ArrowLeft');
  await expectFocus(page, `.addmenu-cat[data-category="${second}"]`, '← on a category stays on it');
  await page.keyboard.press('ArrowRight');
  await expectFocus(page, `.addmenu-submenu[data-category="${second}"] li:first-child`, 'the first item of the category');
  await page.keyboard.press('ArrowUp');
  await expectFocus(page, `.addmenu-submenu[data-category="${second}"] li:last-child`, 'the list goes round');
  await page.keyboard.press('ArrowLeft');
  await expectFocus(page, `.addmenu-cat[data-category="${second}"]`, '← goes back to the category');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowDown');
  await expectFocus(page, '.addmenu-submenu[data-category="3d-basis"] li:nth-child(2)', 'the second item of the first category');
  await page.keyboard.press('Escape');
  await expectFocus(page, '.addmenu-cat[data-category="3d-basis"]', 'Escape in the items goes back to the category');
  assert.equal(await page.locator('#addmenu').isVisible(), true, 'and the menu stays open');
  await page.keyboard.press('ArrowRight');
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
