// A project of 20,000 objects opened through the page's own road (the address names the file) in
// Chromium: every object gets its row, closed rows carry their heads alone, and the page then works
// as usual with mouse and keyboard: a click opens a row with all its fields, typed digits commit,
// and a parameter's edit reaches the formula of a row that was never opened, whose body then shows
// the stored formula.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field, storedObject, recordTraffic } from './panel-page.mjs';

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
  assert.deepEqual(page.errors, []);
  await page.close();
});
