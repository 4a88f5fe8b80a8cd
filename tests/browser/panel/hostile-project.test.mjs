// A project whose vids, names, keys, values and colours carry markup and script opens and is edited
// through the panel without running any of it: every text stays text, in the rows, their fields and
// their handlers, and a colour that is no colour never reaches a style.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, storedObject } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const attack = (n) => `"'><img src=x onerror="window.__pwned=${n}"><script>window.__pwned=${n}</script>')+QUVO3D.x('`;
const EVIL_VID = `vid"><img src=x onerror=window.__pwned=1>'`;
const EVIL_PARAMETER = `vidP')];window.__pwned=2;//`;

const PROJECT = projectOf([
  objectOf('parameter', EVIL_PARAMETER, { name: attack(3), value: { value: 4, min: 0, max: 10 } }),
  objectOf('cube', EVIL_VID, {
    name: attack(4),
    [attack(5)]: 'plain',
    color: { color: `#fff;background:url(javascript:window.__pwned=6)"><img src=x onerror=window.__pwned=6>` },
    size: { x: 10, y: attack(7), z: `={{${EVIL_PARAMETER}}}*2`, offset: '|*<img src=x onerror=window.__pwned=8>|b' },
  }),
  objectOf('union', 'vidU', { name: attack(9), baseObjects: [EVIL_VID] }),
], { name: attack(10) });

test('a hostile project opens, and its rows are opened and edited, without running any of it', async () => {
  const page = await openProject(session, PROJECT);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });

  const rows = page.locator('#elementList .item');
  assert.equal(await rows.count(), 3);
  for (let i = 0; i < 3; i++) {
    const item = rows.nth(i);
    await item.locator('.head .title').click();
    const buttons = item.locator('.icon-row .i-btn');
    for (let b = 0; b < await buttons.count(); b++) await buttons.nth(b).click();
  }
  const cube = row(page, EVIL_VID);
  assert.equal(await cube.count(), 1, 'the row carries the vid as it is');
  assert.equal(await cube.locator('.head .title').textContent(), attack(4));
  assert.equal(await cube.locator('.head .color-icon').evaluate((chip) => chip.style.background), 'transparent');

  await cube.locator('.head .title').click();
  await cube.locator('.head .edit-icon').click();
  await page.keyboard.type('X');
  assert.equal((await storedObject(page, EVIL_VID)).name, attack(4) + 'X');
  await cube.locator('.i-btn[data-sub="size"]').click();
  const sizeX = cube.locator('input[data-key="size.x"]');
  await sizeX.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('12');
  assert.strictEqual((await storedObject(page, EVIL_VID)).size.x, 12);
  await cube.locator('select[data-key="size.offset"]').selectOption({ index: 1 });

  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(dialogs, []);
  assert.equal(await page.locator('#elementList img, #elementList script').count(), 0, 'no markup of the document became elements');
  assert.deepEqual(page.errors, []);
  await page.close();
});
