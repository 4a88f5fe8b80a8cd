// The add menu and the main menu of the top bar, used by mouse and keyboard: the add button opens
// the menu on the first category, the pointer on a category shows its items, a click on an item adds
// the object on top of the list; the main menu opens and closes by its button and by Escape; the
// rename entry makes the name field editable and what is typed names the project. A profile's
// variants reach the document as data, never as code.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, recordTraffic, openDocument, rowVids, MENU_BUTTON, ADD_BUTTON, ENTRY } from './menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([objectOf('cube', 'vidA'), objectOf('sphere', 'vidB')]);

const shownLists = (page) => page.$$eval('.addmenu-submenu', (lists) =>
  lists.filter((list) => list.style.display !== 'none').map((list) => list.getAttribute('data-category')));
const defaultName = (page, type, variant) => page.evaluate(([t, v]) => QUVO3D.locale.getDefaultForType(t, v).name, [type, variant]);
const storedObjects = async (page) => (await openDocument(page)).objects;

test('the add button opens the first category, the pointer switches categories, and an item adds its object on top', async () => {
  const page = await openProject(session, PROJECT);
  const traffic = await recordTraffic(page);
  const addMenu = page.locator('#addmenu');
  assert.equal(await addMenu.isVisible(), false);

  await page.click(ADD_BUTTON);
  assert.equal(await addMenu.isVisible(), true);
  assert.deepEqual(await shownLists(page), ['3d-basis']);
  assert.deepEqual(await page.$$eval('.addmenu-cat', (items) => items.map((item) => item.textContent)),
    [...await page.evaluate(() => QUVO3D.locale.data.addMenu.categories.map((category) => category.label)), 'Cache']);
  assert.deepEqual(await page.$$eval('.addmenu-submenu[data-category="3d-basis"] li', (items) => items.map((item) => item.getAttribute('data-type'))),
    ['cube', 'cylinder', 'sphere', 'triangle', 'cone', 'torus']);

  await page.hover('.addmenu-cat[data-category="modify"]');
  assert.deepEqual(await shownLists(page), ['modify']);
  assert.equal(await page.getAttribute('.addmenu-cat[data-category="modify"]', 'class'), 'addmenu-cat active');
  await page.hover('.addmenu-cat[data-category="3d-basis"]');
  await page.click('.addmenu-submenu[data-category="3d-basis"] li[data-type="cylinder"]');

  const objects = await storedObjects(page);
  assert.equal(objects.length, 3);
  const added = objects[2];
  assert.equal(added.type, 'cylinder');
  assert.equal(added.name, await defaultName(page, 'cylinder') + ' 3');
  assert.match(added.vid, /^vid\d+_[0-9a-z]+$/);
  assert.equal('variant' in added || 'menuLabel' in added, false);
  assert.deepEqual(await rowVids(page), [added.vid, 'vidB', 'vidA'], 'the new row stands on top');
  assert.equal(await page.getAttribute(`#elementList .item[data-vid="${added.vid}"]`, 'class'), 'item active');
  assert.equal(await addMenu.isVisible(), false);
  assert.deepEqual(await traffic.views(), [added.vid], 'its view is requested');

  // A variant of a type: the printer profile of the "Fertigung" category.
  await page.click(ADD_BUTTON);
  await page.hover('.addmenu-cat[data-category="makers"]');
  await page.click('.addmenu-submenu[data-category="makers"] li[data-variant="PETG"]');
  const slicer = (await storedObjects(page))[3];
  assert.equal(slicer.type, 'slicer');
  assert.equal(slicer.name, await defaultName(page, 'slicer', 'PETG') + ' 4');
  assert.equal(slicer.filament.filament_type, '|PLA|*PETG|TPU|ABS|ASA');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a variant holding quotes and script is data: the right default is added and nothing runs', async () => {
  const page = await openProject(session, PROJECT);
  const variant = `Bob's "Teil"');window.__pwned=1;//<img src=x onerror=window.__pwned=2>`;
  await page.evaluate((text) => {
    const defaults = QUVO3D.locale.data.defaults;
    const cube = defaults.find((entry) => entry.type === 'cube');
    defaults.push({ ...JSON.parse(JSON.stringify(cube)), name: 'Bobwürfel', variant: text, menuLabel: 'Bobs Würfel', size: { x: 7, y: 7, z: 7, offset: 0 } });
    QUVO3D.menu.init(QUVO3D.currentCtx);
  }, variant);
  await page.click(ADD_BUTTON);
  const item = page.locator('.addmenu-submenu[data-category="3d-basis"] li', { hasText: 'Bobs Würfel' });
  assert.equal(await item.getAttribute('data-variant'), variant);
  await item.click();
  const added = (await storedObjects(page))[2];
  assert.equal(added.name, 'Bobwürfel 3');
  assert.deepEqual(added.size, { x: 7, y: 7, z: 7, offset: 0 });
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a profile without the first category opens the add menu on its category column alone', async () => {
  const page = await openProject(session, PROJECT);
  await page.evaluate(() => {
    const section = QUVO3D.locale.data.addMenu;
    section.categories = section.categories.filter((category) => category.key !== '3d-basis');
    QUVO3D.menu.init(QUVO3D.currentCtx);
  });
  await page.click(ADD_BUTTON);
  assert.equal(await page.locator('.addmenu-cat').count(), 6, 'the profile\'s other five and the cache\'s');
  assert.deepEqual(await shownLists(page), []);
  await page.hover('.addmenu-cat[data-category="engrave"]');
  assert.deepEqual(await shownLists(page), ['engrave']);
  // The button closes what it opened.
  await page.click(ADD_BUTTON);
  assert.equal(await page.locator('#addmenu').isVisible(), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the main menu opens by its button and closes by Escape; renaming by keyboard names the project', async () => {
  const page = await openProject(session, PROJECT);
  const mainMenu = page.locator('#mainmenu');
  await page.click(MENU_BUTTON);
  assert.equal(await mainMenu.isVisible(), true);
  assert.deepEqual(await page.$$eval('#mainmenu li', (items) => items.slice(0, 7).map((item) => item.getAttribute('onclick'))), [
    'QUVO3D.panel.preview.toggle();', 'QUVO3D.ui.toggleRename();', 'QUVO3D.menu.newFile(this);', 'QUVO3D.menu.openFile(this);',
    'QUVO3D.menu.importMenu(this);', 'QUVO3D.menu.saveAs(this);', 'QUVO3D.menu.exportMenu(this);',
  ]);
  await page.keyboard.press('Escape');
  assert.equal(await mainMenu.isVisible(), false);

  await page.click(MENU_BUTTON);
  const before = await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify);
  await page.click(`#mainmenu > ul > li:nth-child(${ENTRY.rename})`);
  await page.keyboard.type(' <b>2</b>');
  const stored = await page.evaluate(() => ({ ...QUVO3D.tabs.tab1.file }));
  assert.equal(stored.name, 'Testprojekt <b>2</b>');
  assert.ok(stored.lastmodify > before);
  assert.equal(await page.textContent('#appBrand'), 'Testprojekt <b>2</b>');
  assert.equal(await page.locator('#appBrand b').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});
