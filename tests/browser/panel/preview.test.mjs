// The preview mode in Chromium, used with the mouse, keyboard and touch: the main menu's entry
// swaps the object list for the important parameters, hides the objects' meshes and shows the
// whole project as one mesh; slider, text and number inputs change only the private copy, and all
// inputs of one animation frame make one request; leaving restores the meshes' visibilities, the
// document's values and the fragment. The download button saves a low-resolution STL.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject } from './panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const HOSTILE_NAME = '<img src=x onerror="window.injected=1">';
const parameter = (vid, name, isimportant, inputstyle, value, color) =>
  objectOf('parameter', vid, { name, value, color: { color }, info: { icon: 'cube', inputstyle, isimportant } });

const PROJECT = projectOf([
  parameter('vidWidth', 'Breite', 2, 'slider', { value: 20, min: 5, max: 40 }, '#ff0000ff'),
  parameter('vidHeight', 'Höhe', 5, 'number', { value: 10, min: 0, max: 0 }, '#00ff00ff'),
  parameter('vidHidden', 'Unwichtig', 0, 'slider', { value: 1, min: 0, max: 0 }, '#0000ffff'),
  parameter('vidLabel', HOSTILE_NAME, 2, 'text', { value: 3, min: 0, max: 0 }, '#ffff00ff'),
  objectOf('cube', 'vidBox', { name: 'Kiste', size: { x: '={{vidWidth}}', y: '={{vidHeight}}', z: 10, offset: 0 } }),
  objectOf('sphere', 'vidBall', { name: 'Kugel' }),
]);

// The main menu's first entry, as a user opens it; Escape then closes the menu.
async function clickPreviewEntry(page) {
  await page.locator('#menubar button[title="Menü"]').click();
  await page.locator('#mainmenu li').first().click();
  await page.keyboard.press('Escape');
}

// Shows the views of both solids and waits for their meshes.
async function showSolids(page) {
  await page.evaluate(() => {
    const file = QUVO3D.tabs.tab1.file;
    ['vidBox', 'vidBall'].forEach((vid) => QUVO3D.async.requestView(file, vid, 32));
  });
  await page.waitForFunction(() => QUVO3D.threem.getObject('vidBox') && QUVO3D.threem.getObject('vidBall'), null, { timeout: 60000 });
}

function recordPreviewRequests(page) {
  return page.evaluate(() => {
    window.previewRequests = [];
    const kept = QUVO3D.async.requestView;
    QUVO3D.async.requestView = function (file, vid, resolution) {
      if (vid === '_all_') window.previewRequests.push(JSON.parse(JSON.stringify({ file, resolution })));
      return kept.apply(this, arguments);
    };
  });
}

// The visibility of each object's mesh, without the preview's own.
const visibilities = (page) => page.evaluate(() => Object.fromEntries([...QUVO3D.threem.getObjectMap()]
  .filter(([vid]) => vid !== '_preview_').map(([vid, mesh]) => [vid, mesh.visible])));
const parameterValue = (file, vid) => file.objects.find((item) => item.vid === vid).value.value;

test('entering lists the important parameters and hides the objects; leaving gives everything back', async () => {
  const page = await openProject(session, PROJECT);
  await showSolids(page);
  await page.evaluate(() => QUVO3D.threem.setObjectVisibility('vidBall', false));
  await recordPreviewRequests(page);
  await page.evaluate(() => QUVO3D.threem.selectObject('vidBox'));
  const moveButton = page.locator('button', { hasText: '\u2725' });
  assert.equal(await moveButton.isVisible(), true, 'the move overlay shows for the selection');

  await clickPreviewEntry(page);
  assert.equal(await page.evaluate(() => QUVO3D.panel.preview.isActive), true);
  assert.equal(await page.locator('#elementList').isVisible(), false);
  assert.equal(await page.locator('#attachments-panel').isVisible(), false);
  const items = page.locator('#preview-list .preview-item');
  assert.deepEqual(await items.evaluateAll((nodes) => nodes.map((node) => node.dataset.vid)), ['vidHeight', 'vidWidth', 'vidLabel']);
  assert.deepEqual(await page.locator('#preview-list .preview-name').allTextContents(), ['Höhe', 'Breite', HOSTILE_NAME],
    'names show as text');
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.equal(await page.locator('#preview-list .preview-icon svg').count(), 3);
  const slider = page.locator('.preview-item[data-vid="vidWidth"] input[type="range"]');
  assert.deepEqual(await slider.evaluate((input) => [input.min, input.max, input.step, input.value]), ['5', '40', '0.1', '20']);
  assert.equal(await page.locator('.preview-item[data-vid="vidLabel"] input[type="text"]').inputValue(), '3');
  assert.equal(await page.locator('.preview-item[data-vid="vidHeight"] input.obj-input').inputValue(), '10');
  assert.equal(await page.locator('#preview-list .preview-download-btn').textContent(), 'Download low STL');

  assert.deepEqual(await visibilities(page), { vidBox: false, vidBall: false });
  assert.equal(await page.evaluate(() => QUVO3D.panel.preview.mostImportantColor), '#00ff00ff');
  assert.equal(await page.evaluate(() => window.location.hash), '#url=fixture.zarni&preview');
  assert.equal(await page.locator('#opt-reset-row').evaluate((rowElement) => rowElement.style.display), 'none');
  assert.equal(await moveButton.isVisible(), false, 'and hides in the preview');
  const requests = await page.evaluate(() => window.previewRequests);
  assert.equal(requests.length, 1);
  assert.equal(requests[0].resolution, 32);
  await page.waitForFunction(() => QUVO3D.threem.getObject('_preview_'), null, { timeout: 60000 });

  // Typing into the text field and stepping the number field change only the copy.
  await page.locator('.preview-item[data-vid="vidLabel"] input[type="text"]').fill('');
  await page.locator('.preview-item[data-vid="vidLabel"] input[type="text"]').click();
  await page.keyboard.type('7.5');
  const stepper = page.locator('.preview-item[data-vid="vidHeight"] .obj-input-buttons span', { hasText: '+' });
  await stepper.click();
  await page.locator('.preview-item[data-vid="vidHeight"] .obj-input-buttons-left span', { hasText: '-0.1' }).click();
  const copy = await page.evaluate(() => QUVO3D.panel.preview.previewFile);
  assert.equal(parameterValue(copy, 'vidLabel'), 7.5);
  assert.equal(parameterValue(copy, 'vidHeight'), 10.9);

  await clickPreviewEntry(page);
  assert.equal(await page.evaluate(() => QUVO3D.panel.preview.isActive), false);
  assert.equal(await page.evaluate(() => QUVO3D.panel.preview.previewFile), null);
  // The copy's builds asked for by the edits above may end after leaving: none brings the preview back.
  await page.waitForFunction(() => QUVO3D.async.viewQueue.inFlight.size === 0 && QUVO3D.async.viewQueue.pending.size === 0, null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => QUVO3D.threem.getObject('_preview_') === undefined), true);
  assert.deepEqual(await visibilities(page), { vidBox: true, vidBall: false }, 'hidden stays hidden, shown is shown');
  assert.equal(await page.locator('#elementList').isVisible(), true);
  assert.equal(await page.locator('#preview-list').isVisible(), false);
  assert.equal(await page.evaluate(() => window.location.hash), '#url=fixture.zarni');
  assert.equal(await page.locator('#opt-reset-row').evaluate((rowElement) => rowElement.style.display), '');
  const stored = await page.evaluate(() => QUVO3D.tabs.tab1.file);
  assert.deepEqual([parameterValue(stored, 'vidLabel'), parameterValue(stored, 'vidHeight')], [3, 10], 'the document kept its values');
  let downloads = 0;
  page.on('download', () => { downloads++; });
  await page.evaluate(() => QUVO3D.panel.preview.downloadPreviewFile());
  await page.waitForTimeout(500);
  assert.equal(downloads, 0, 'without a copy there is nothing to download');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('ten slider inputs within one frame make one request with the latest value', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  await clickPreviewEntry(page);
  await page.clock.runFor(100);
  await recordPreviewRequests(page);
  const slider = page.locator('.preview-item[data-vid="vidWidth"] input[type="range"]');
  await slider.focus();
  for (let press = 0; press < 10; press++) await page.keyboard.press('ArrowRight');
  assert.deepEqual(await page.evaluate(() => window.previewRequests.length), 0, 'nothing before the frame');
  assert.equal(parameterValue(await page.evaluate(() => QUVO3D.panel.preview.previewFile), 'vidWidth'), 21);
  await page.clock.runFor(50);
  const requests = await page.evaluate(() => window.previewRequests);
  assert.equal(requests.length, 1);
  assert.equal(parameterValue(requests[0].file, 'vidWidth'), 21);

  // A mouse drag along the slider: many inputs, one request per frame at most.
  await slider.evaluate((input) => { window.sliderInputs = 0; input.addEventListener('input', () => window.sliderInputs++); });
  await slider.scrollIntoViewIfNeeded();
  const box = await slider.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  for (let step = 1; step <= 10; step++) await page.mouse.move(box.x + box.width / 2 + step * 8, box.y + box.height / 2);
  await page.mouse.up();
  const inputs = await page.evaluate(() => window.sliderInputs);
  assert.ok(inputs > 1, `the drag made many inputs, not ${inputs}`);
  await page.clock.runFor(50);
  const dragged = await page.evaluate(() => window.previewRequests);
  assert.equal(dragged.length, 2);
  assert.ok(parameterValue(dragged[1].file, 'vidWidth') > 21);
  assert.equal(parameterValue(dragged[1].file, 'vidWidth'), Number(await slider.inputValue()));
  assert.equal(parameterValue(await page.evaluate(() => QUVO3D.tabs.tab1.file), 'vidWidth'), 20);

  // A held "+0.1" steps at once and repeats every 250 ms from 500 ms on; "+" every 100 ms.
  const height = page.locator('.preview-item[data-vid="vidHeight"] input.obj-input');
  const hold = async (text, ms) => {
    const button = await page.locator('.preview-item[data-vid="vidHeight"] span', { hasText: new RegExp(`^\\${text}$`) }).boundingBox();
    await page.mouse.move(button.x + button.width / 2, button.y + button.height / 2);
    await page.mouse.down();
    await page.clock.runFor(ms);
    await page.mouse.up();
  };
  await hold('+0.1', 1100);
  assert.ok(Math.abs(Number(await height.inputValue()) - 10.3) < 1e-9, 'one step and two repeats');
  await hold('+', 850);
  assert.ok(Math.abs(Number(await height.inputValue()) - 14.3) < 1e-9, 'one step and three repeats');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the download button saves the whole copy as preview.stl; a tap on the entry works as a click', async () => {
  const page = await openProject(session, PROJECT, { context: { hasTouch: true } });
  await page.locator('#menubar button[title="Menü"]').tap();
  await page.locator('#mainmenu li').first().tap();
  assert.equal(await page.evaluate(() => QUVO3D.panel.preview.isActive), true);
  // The menu stays open over the panel until the user closes it with its button.
  await page.locator('#menubar button[title="Menü"]').tap();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 60000 }),
    page.locator('#preview-list .preview-download-btn').tap(),
  ]);
  assert.equal(download.suggestedFilename(), 'preview.stl');
  const bytes = fs.readFileSync(await download.path());
  const triangles = bytes.readUInt32LE(80);
  assert.ok(triangles > 12, 'both solids are in it');
  assert.equal(bytes.length, 84 + 50 * triangles);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('an address with the preview marker starts in the mode with the top bar\'s buttons hidden', async () => {
  const page = await openProject(session, PROJECT, { fragment: '&preview' });
  assert.equal(await page.evaluate(() => QUVO3D.panel.preview.isActive), true);
  assert.equal(await page.locator('#preview-list .preview-item').count(), 3);
  assert.equal(await page.locator('#menubar button:visible').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});
