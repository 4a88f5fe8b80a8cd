// The row widgets in Chromium, with the mouse and keyboard and the page clock: stepper repeats and
// their timings, label gestures that make a formula, the Choice select, axis pills, the icon
// picker, the toggle switch, G-code areas (which regenerate nothing) and the colour clipboard across
// two rows, whose colour widgets share ids but never each other's values.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field, storedObject, recordTraffic } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const fdm = objectOf('fdm', 'vidF', { name: 'Drucker' });
fdm.gcode.machine_end_gcode = ['M104 S0', 'M140 S0', 'M84'];
fdm.gcode.machine_start_gcode = Array.from({ length: 50 }, (_, i) => `G1 X${i}`);

const PROJECT = projectOf([
  objectOf('cube', 'vidK', { name: 'Rot', color: { color: '#ff000080' }, size: { x: 5, y: 0.1, z: 10, offset: 0 } }),
  objectOf('cube', 'vidL', { name: 'Blau', color: { color: '#0000ffff' }, rotate: { x: 0, y: 0, z: 0 } }),
  objectOf('mirror', 'vidMi', { name: 'Spiegel' }),
  objectOf('parameter', 'vidP', { name: 'Höhe', value: { value: 4, min: 0, max: 9 } }),
  objectOf('merge2d', 'vidM', { name: 'Umriss' }),
  objectOf('svg', 'vidS', { name: 'Bild' }),
  fdm,
]);

async function pressStepper(page, vid, key, text) {
  const button = row(page, vid).locator('.param').filter({ has: page.locator(`[data-key="${key}"]`) })
    .locator('span[data-step]', { hasText: new RegExp(`^${text.replace('+', '\\+')}$`) });
  const box = await button.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
}

const sizeValue = (page, vid, key) => storedObject(page, vid).then((o) => key.split('.').reduce((v, k) => v[k], o));

test('held steppers step at once, repeat 500 ms later at their pace, and stop on release', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await row(page, 'vidK').locator('.head .title').click();

  await pressStepper(page, 'vidK', 'size.x', '+');
  assert.equal(await sizeValue(page, 'vidK', 'size.x'), 6, 'one step at once');
  await page.clock.runFor(599);
  assert.equal(await sizeValue(page, 'vidK', 'size.x'), 6);
  await page.clock.runFor(1);
  assert.equal(await sizeValue(page, 'vidK', 'size.x'), 7, 'the first repeat 600 ms after the press');
  await page.clock.runFor(300);
  assert.equal(await sizeValue(page, 'vidK', 'size.x'), 10, 'then one every 100 ms');
  await page.mouse.up();
  await page.clock.runFor(1000);
  assert.equal(await sizeValue(page, 'vidK', 'size.x'), 10, 'release stops at once');

  await pressStepper(page, 'vidK', 'size.z', '+10');
  assert.equal(await sizeValue(page, 'vidK', 'size.z'), 20);
  await page.clock.runFor(749);
  assert.equal(await sizeValue(page, 'vidK', 'size.z'), 20);
  await page.clock.runFor(1);
  assert.equal(await sizeValue(page, 'vidK', 'size.z'), 30, 'the first ten-step 750 ms after the press');
  await page.clock.runFor(500);
  assert.equal(await sizeValue(page, 'vidK', 'size.z'), 50, 'then one every 250 ms');
  // Leaving the button stops the repeat as a release does.
  await page.mouse.move(5, 5);
  await page.clock.runFor(1000);
  assert.equal(await sizeValue(page, 'vidK', 'size.z'), 50);
  await page.mouse.up();

  await pressStepper(page, 'vidK', 'size.y', '+');
  await page.mouse.up();
  assert.equal(await sizeValue(page, 'vidK', 'size.y'), 1.1, 'steps are added without rounding');

  await row(page, 'vidL').locator('.head .title').click();
  await row(page, 'vidL').locator('.i-btn[data-sub="rotate"]').click();
  await pressStepper(page, 'vidL', 'rotate.z', '+45');
  assert.equal(await sizeValue(page, 'vidL', 'rotate.z'), 45);
  await page.clock.runFor(750);
  assert.equal(await sizeValue(page, 'vidL', 'rotate.z'), 90);
  await page.clock.runFor(250);
  await page.mouse.up();
  assert.equal(await sizeValue(page, 'vidL', 'rotate.z'), 135);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a label held 500 ms turns the number into a formula without committing; 400 ms does nothing', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await row(page, 'vidK').locator('.head .title').click();
  const label = row(page, 'vidK').locator('.param').filter({ has: page.locator('[data-key="size.x"]') }).locator('label');
  const box = await label.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.clock.runFor(400);
  await page.mouse.up();
  await page.clock.runFor(500);
  assert.equal(await field(page, 'vidK', 'size.x').getAttribute('data-value'), '5');

  await page.mouse.down();
  await page.clock.runFor(500);
  await page.mouse.up();
  assert.equal(await field(page, 'vidK', 'size.x').getAttribute('data-value'), '= 5');
  assert.strictEqual((await storedObject(page, 'vidK')).size.x, 5, 'the document holds 5 until the first edit');
  await page.close();
});

test('select, pills, icon picker and toggle commit what they show', async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidM').locator('.head .title').click();
  const mirror = field(page, 'vidM', 'size.mirror');
  await mirror.selectOption({ index: 1 });
  assert.equal((await storedObject(page, 'vidM')).size.mirror, '|none|*x|y', 'the star moves to the chosen entry');

  await row(page, 'vidMi').locator('.head .title').click();
  await row(page, 'vidMi').locator('.i-btn[data-sub="mirror"]').click();
  await row(page, 'vidMi').locator('.axis-pill-btn[data-axis="z"]').click();
  assert.equal((await storedObject(page, 'vidMi')).mirror.axis, 'z');
  assert.deepEqual(await row(page, 'vidMi').locator('.axis-pill-btn.selected').allTextContents(), ['Z']);

  await row(page, 'vidP').locator('.head .title').click();
  await row(page, 'vidP').locator('.i-btn[data-sub="info"]').click();
  await row(page, 'vidP').locator('.icon-option[data-icon="cube"]').click();
  assert.equal((await storedObject(page, 'vidP')).info.icon, 'cube');
  assert.deepEqual(await row(page, 'vidP').locator('.icon-option.selected').evaluateAll((o) => o.map((e) => e.dataset.icon)), ['cube']);
  await row(page, 'vidP').locator('.param').filter({ has: page.locator('[data-key="info.inputstyle"]') }).locator('select').selectOption('slider');
  assert.equal((await storedObject(page, 'vidP')).info.inputstyle, 'slider');

  await row(page, 'vidS').locator('.head .title').click();
  await row(page, 'vidS').locator('.i-btn[data-sub="size"]').click();
  const toggle = row(page, 'vidS').locator('.bool-input-container').filter({ has: page.locator('[data-key="size.keepRatio"]') });
  const before = (await storedObject(page, 'vidS')).size.keepRatio;
  await toggle.locator('.toggle-switch-track').click();
  assert.strictEqual((await storedObject(page, 'vidS')).size.keepRatio, !before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('G-code areas size themselves by their lines and change the document without a regeneration', async () => {
  const page = await openProject(session, PROJECT);
  const traffic = await recordTraffic(page);
  await row(page, 'vidF').locator('.head .title').click();
  await row(page, 'vidF').locator('.i-btn[data-sub="gcode"]').click();
  const end = row(page, 'vidF').locator('textarea[data-key="gcode.machine_end_gcode"]');
  assert.equal(await end.getAttribute('rows'), '8');
  assert.equal(await row(page, 'vidF').locator('textarea[data-key="gcode.machine_start_gcode"]').getAttribute('rows'), '30');
  const stamp = await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify);
  await end.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\nM300');
  assert.deepEqual((await storedObject(page, 'vidF')).gcode.machine_end_gcode, ['M104 S0', 'M140 S0', 'M84', 'M300']);
  assert.notEqual(await page.evaluate(() => QUVO3D.tabs.tab1.file.lastmodify), stamp);
  assert.deepEqual(await traffic.views(), []);
  assert.deepEqual(await traffic.changes(), []);
  await page.close();
});

test("a right click copies one row's colour onto another row's widget, alpha included, and nothing crosses back", async () => {
  const page = await openProject(session, PROJECT);
  await row(page, 'vidL').locator('.head .title').click();
  await row(page, 'vidL').locator('.i-btn[data-sub="color"]').click();
  await row(page, 'vidK').locator('.head .title').click();
  await row(page, 'vidK').locator('.i-btn[data-sub="color"]').click();

  // Both rows are open, each with its own widget; a slider of one moves only its own colour.
  const light = row(page, 'vidL').locator('.colorinput #light');
  const box = await light.boundingBox();
  await page.mouse.click(box.x + box.width * 0.25, box.y + box.height / 2);
  const blue = (await storedObject(page, 'vidL')).color.color;
  assert.notEqual(blue, '#0000ffff');
  assert.equal((await storedObject(page, 'vidK')).color.color, '#ff000080');
  assert.equal(await row(page, 'vidK').locator('.colorinput #hex').inputValue(), '#ff000080');

  await row(page, 'vidK').locator('.head .color-icon').click({ button: 'right' });
  await row(page, 'vidL').locator('.colorinput #hue').click({ button: 'right' });
  assert.equal((await storedObject(page, 'vidL')).color.color, '#ff000080');
  assert.equal(await row(page, 'vidL').locator('.colorinput #hex').inputValue(), '#ff000080');
  assert.equal(await row(page, 'vidL').locator('.colorinput #alpha').inputValue(), '50');
  assert.equal((await storedObject(page, 'vidK')).color.color, '#ff000080');
  assert.deepEqual(page.errors, []);
  await page.close();
});
