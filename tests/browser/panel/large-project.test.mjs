// A project of 20,000 objects opened through the page's own road (the address names the file) in
// Chromium: every object gets its row, closed rows carry their heads alone, and the page then works
// as usual with mouse and keyboard: a click opens a row with all its fields, typed digits commit,
// and a parameter's edit reaches the formula of a row that was never opened, whose body then shows
// the stored formula. A long list is made over several tasks, in order, and whole at once when the
// user presses a key before it is done, so that the keys walk the whole list: End reaches its end,
// and Tab leaves the list and comes back at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field, storedObject, recordTraffic } from './panel-page.mjs';
import { pressUntil, expectFocus } from '../../support/keyboard.mjs';

const COUNT = 20000;

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

function largeProject() {
  const cube = objectOf('cube', 'vidTemplate');
  const objects = [objectOf('parameter', 'vidP', { name: 'Breite', value: { value: 5, min: 0, max: 100 } }),
    objectOf('cube', 'vidF', { name: 'Formel', size: { ...cube.size, x: '={{vidP}}*2' } })];
  for (let i = objects.length; i < COUNT; i++) {
    objects.push({ ...JSON.parse(JSON.stringify(cube)), vid: 'vidC' + i, name: 'Würfel ' + i, move: { x: (i % 100) * 12, y: Math.floor(i / 100) * 12, z: 0 } });
  }
  return projectOf(objects);
}

test('20,000 objects open with a row each; a row opens by click, takes typed digits, and a parameter edit reaches unopened formulas', async () => {
  const page = await openProject(session, largeProject());
  await page.waitForFunction((count) => document.querySelectorAll('#elementList > .item').length === count, COUNT, { timeout: 120000 });
  const bodies = await page.evaluate(() => document.querySelectorAll('#elementList .item .body-inner').length);
  assert.equal(bodies, 0, 'closed rows carry their heads alone');

  const last = 'vidC' + (COUNT - 1);
  await row(page, last).locator('.head .title').click();
  assert.equal(await row(page, last).getAttribute('class'), 'item active');
  assert.equal(await row(page, last).locator('.icon-row .i-btn.marked').getAttribute('data-sub'), 'size', 'the size opens first');
  const sizeX = field(page, last, 'size.x');
  await sizeX.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('37');
  assert.equal((await storedObject(page, last)).size.x, 37);

  const traffic = await recordTraffic(page);
  await row(page, 'vidP').locator('.head .title').click();
  const value = field(page, 'vidP', 'value.value');
  await value.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('8');
  assert.equal((await storedObject(page, 'vidP')).value.value, 8);
  const changes = await traffic.changes();
  assert.deepEqual(changes.filter((change) => change.vid === 'vidF'), [{ vid: 'vidF', key: 'size.x', value: '={{vidP}}*2' }],
    'the unopened formula is committed again');
  assert.equal(await page.evaluate(() => QUVO3D.panel.object.hasRowBody(document.querySelector('#elementList .item[data-vid="vidF"]'))), false);

  await row(page, 'vidF').locator('.head .title').click();
  assert.equal(await field(page, 'vidF', 'size.x').getAttribute('data-value'), '={{vidP}}*2');

  // Shift+Tab after the click reaches the clicked row; Home and End reach the list's ends.
  await page.keyboard.press('Shift+Tab');
  await expectFocus(page, '#elementList .item[data-vid="vidF"]', 'the clicked row');
  await page.keyboard.press('End');
  await expectFocus(page, '#elementList .item[data-vid="vidP"]', 'the oldest object\'s row');
  await page.keyboard.press('Home');
  await expectFocus(page, `#elementList .item[data-vid="${last}"]`, 'the newest object\'s row');
  // Tab leaves the list at once and Shift+Tab comes back to its stop.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement !== document.body && !document.activeElement.closest('#elementList')), true);
  await page.keyboard.press('Shift+Tab');
  await expectFocus(page, `#elementList .item[data-vid="${last}"]`, 'the newest object\'s row');
  assert.deepEqual(page.errors, []);
  await page.close();
});

const rowVids = (page) => page.$$eval('#elementList > .item', (rows) => rows.map((item) => item.getAttribute('data-vid')));

test('a long list is made over several tasks, in order, and whole at once when a key is pressed', async () => {
  const objects = Array.from({ length: 2000 }, (_, i) => objectOf('cube', 'vidL' + i, { name: 'Würfel ' + i }));
  const page = await openProject(session, projectOf(objects), { clock: true });
  const shownOrder = objects.map((object) => object.vid).reverse();
  assert.deepEqual(await rowVids(page), shownOrder, 'newest first, every row');

  // Deleting the top row builds the list again; the page's clock stands still, so no later task runs.
  const top = shownOrder[0];
  await row(page, top).locator('.head .title').click();
  await row(page, top).locator('.icon-row .i-btn[data-sub="X"]').click();
  const remove = row(page, top).locator('.x-action-buttons .x-action-btn.delete-btn');
  await remove.click();
  await remove.click();
  const partial = await rowVids(page);
  assert.ok(partial.length < shownOrder.length - 1, 'the top of the list comes first');
  assert.deepEqual(partial, shownOrder.slice(1, 1 + partial.length));
  await page.keyboard.press('Shift');
  assert.deepEqual(await rowVids(page), shownOrder.slice(1), 'a key makes the rest at once');

  const next = shownOrder[1];
  await row(page, next).locator('.head .title').click();
  await row(page, next).locator('.icon-row .i-btn[data-sub="X"]').click();
  await row(page, next).locator('.x-action-buttons .x-action-btn.delete-btn').click();
  await row(page, next).locator('.x-action-buttons .x-action-btn.delete-btn').click();
  await page.clock.runFor(1000);
  assert.deepEqual(await rowVids(page), shownOrder.slice(2), 'the rest comes on its own');

  // The keys walk the whole list while it is still being made: End reaches the oldest object.
  const third = shownOrder[2];
  await row(page, third).locator('.head .title').click();
  await row(page, third).locator('.icon-row .i-btn[data-sub="X"]').click();
  await row(page, third).locator('.x-action-buttons .x-action-btn.delete-btn').click();
  await row(page, third).locator('.x-action-buttons .x-action-btn.delete-btn').click();
  assert.ok((await rowVids(page)).length < shownOrder.length - 3, 'the list is being made');
  await pressUntil(page, '#elementList [role="treeitem"]');
  await page.keyboard.press('End');
  await expectFocus(page, `#elementList .item[data-vid="${shownOrder[shownOrder.length - 1]}"]`, 'the oldest object\'s row');
  await page.keyboard.press('ArrowUp');
  await expectFocus(page, `#elementList .item[data-vid="${shownOrder[shownOrder.length - 2]}"]`);
  assert.deepEqual(page.errors, []);
  await page.close();
});
