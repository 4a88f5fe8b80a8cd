// The attachment pickers of rows in Chromium by mouse and keyboard: an STL upload through a mesh
// row makes a new object once the page's preparation hook is done; the STL list chooses several;
// the font list offers the newest first, clears on a second click and stores an uploaded ".otf" as
// such; choosing an included project shows its important parameters as part values, whose edits
// change the included solid; a project upload that is no JSON and a mesh without a triangle are
// refused with the reason.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, row, storedObject, recordTraffic } from './panel-page.mjs';
import { openProject, openDocument, collectAlerts, waitFor } from '../menu/menu-page.mjs';
import { tetrahedronStl } from './attachment-files.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const base64 = (text) => Buffer.from(text).toString('base64');
// A real font, so that the text objects that use one build without complaint.
const FONT = fs.readFileSync(new URL('../../../third_party/dejavu/DejaVuSans-Bold-subset.ttf', import.meta.url));
const pickerItems = (page, vid, key) => row(page, vid).locator(`.subpanel[data-sub="${key}"] .attachment-multi-item`);
const pickerNames = (page, vid, key) => pickerItems(page, vid, key).evaluateAll(
  (list) => list.map((item) => (item.classList.contains('selected') ? '*' : '') + item.querySelector('.attachment-multi-name').textContent));

async function openPicker(page, vid, key) {
  if (!(await row(page, vid).locator('.body').isVisible())) await row(page, vid).locator('.head .title').click();
  await row(page, vid).locator(`.i-btn[data-sub="${key}"]`).click();
}

async function upload(page, vid, key, file) {
  const chooser = page.waitForEvent('filechooser');
  await row(page, vid).locator(`.subpanel[data-sub="${key}"] .attachment-multi-upload`).click();
  const fileChooser = await chooser;
  await fileChooser.setFiles({ name: file.name, mimeType: 'application/octet-stream', buffer: Buffer.from(file.content) });
  return fileChooser.element().getAttribute('accept');
}

// The extent of a view mesh along the model's x axis (the view's z axis).
const modelWidth = (page, vid) => page.evaluate((id) => {
  const mesh = QUVO3D.threem.getObject(id);
  if (!mesh) return null;
  const box = new THREE.Box3().setFromObject(mesh);
  return Math.round((box.max.z - box.min.z) * 1000) / 1000;
}, vid);

test('an STL upload through a mesh row makes a new object once prepared and leaves the row alone', async () => {
  const page = await openProject(session, projectOf([objectOf('polygons', 'vidPoly', { name: 'Alt', attachmentVids: ['vidOld'] })], {
    attachments: [{ vid: 'vidOld', filetype: 'model/stl', filename: 'alt.stl', content: base64(tetrahedronStl(5)) }],
  }));
  const traffic = await recordTraffic(page);
  // A preparation hook that holds the part until the test lets it go and then replaces its mesh, as
  // the reduction of a large mesh does.
  await page.evaluate((reduced) => {
    window.prepared = [];
    QUVO3D.prepareStlAttachment = (attachment) => new Promise((resolve) => {
      window.prepared.push(attachment.filename);
      window.releasePreparation = () => {
        attachment.content = reduced;
        resolve(attachment);
      };
    });
  }, base64(tetrahedronStl(8)));
  await openPicker(page, 'vidPoly', 'attachmentVids');
  assert.deepEqual(await pickerNames(page, 'vidPoly', 'attachmentVids'), ['*alt.stl']);
  // A file without a triangle to show is refused before the preparation sees it.
  await upload(page, 'vidPoly', 'attachmentVids', { name: 'leer.stl', content: 'solid leer\nendsolid leer\n' });
  await waitFor(() => page.evaluate(() => (document.getElementById('quvo-notice-box') || {}).textContent ===
    '„leer.stl“ wurde nicht importiert (die STL-Datei enthält keine lesbaren Dreiecke).'), 'the notice');
  assert.deepEqual([await page.evaluate(() => window.prepared.length), (await openDocument(page)).attachments.length], [0, 1]);
  assert.equal(await upload(page, 'vidPoly', 'attachmentVids', { name: 'neu.stl', content: tetrahedronStl(10) }), '.stl');
  await waitFor(() => page.evaluate(() => window.prepared.length === 1), 'the preparation hook');
  assert.equal((await openDocument(page)).attachments.length, 1, 'nothing is stored before the preparation is done');
  await page.evaluate(() => window.releasePreparation());
  await waitFor(() => page.evaluate(() => QUVO3D.tabs.tab1.file.objects.length === 2), 'the new object');

  const documentValue = await openDocument(page);
  const part = documentValue.attachments[1];
  assert.deepEqual([part.filename, part.filetype, part.content], ['neu.stl', 'model/stl', base64(tetrahedronStl(8))]);
  const made = documentValue.objects[1];
  assert.equal(made.type, 'polygons');
  assert.equal(made.name, 'neu.stl');
  assert.deepEqual(made.attachmentVids, [part.vid]);
  assert.match(made.color.color, /^#[0-9a-f]{8}$/);
  assert.deepEqual((await storedObject(page, 'vidPoly')).attachmentVids, ['vidOld'], 'the starting row keeps its mesh');
  assert.ok((await traffic.views()).includes(made.vid));
  await waitFor(() => page.evaluate((vid) => QUVO3D.threem.getObject(vid) !== undefined && QUVO3D.threem.getObject(vid) !== null, made.vid), "the new object's view");
  assert.equal(await modelWidth(page, made.vid), 8, 'the view shows the prepared mesh');

  // The list chooses several; a second click takes one out again.
  await traffic.clear();
  await openPicker(page, 'vidPoly', 'attachmentVids');
  assert.deepEqual(await pickerNames(page, 'vidPoly', 'attachmentVids'), ['neu.stl', '*alt.stl'], 'newest first');
  await pickerItems(page, 'vidPoly', 'attachmentVids').filter({ hasText: 'neu.stl' }).click();
  await pickerItems(page, 'vidPoly', 'attachmentVids').filter({ hasText: 'alt.stl' }).click();
  assert.deepEqual((await storedObject(page, 'vidPoly')).attachmentVids, [part.vid]);
  assert.deepEqual(await pickerNames(page, 'vidPoly', 'attachmentVids'), ['*neu.stl', 'alt.stl']);
  assert.deepEqual((await traffic.changes()).map((change) => [change.key, change.value]),
    [['attachmentVids', ['vidOld', part.vid]], ['attachmentVids', [part.vid]]]);
  assert.ok((await traffic.views()).includes('vidPoly'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the font list offers the newest first, clears on a second click and keeps an uploaded OTF as such', async () => {
  const page = await openProject(session, projectOf([objectOf('text', 'vidText', { fontVid: '' })], {
    attachments: [
      { vid: 'vidTtf', filetype: 'font/ttf', filename: 'erste.ttf', content: FONT.toString('base64') },
      { vid: 'vidPic', filetype: 'image/png', filename: 'bild.png', content: 'AA==' },
      { vid: 'vidOtf', filetype: 'font/otf', filename: 'zweite.otf', content: FONT.toString('base64') },
    ],
  }));
  await openPicker(page, 'vidText', 'fontVid');
  assert.deepEqual(await pickerNames(page, 'vidText', 'fontVid'), ['zweite.otf', 'erste.ttf']);
  await pickerItems(page, 'vidText', 'fontVid').filter({ hasText: 'erste.ttf' }).click();
  assert.equal((await storedObject(page, 'vidText')).fontVid, 'vidTtf');
  await openPicker(page, 'vidText', 'fontVid');
  assert.deepEqual(await pickerNames(page, 'vidText', 'fontVid'), ['zweite.otf', '*erste.ttf']);
  await pickerItems(page, 'vidText', 'fontVid').filter({ hasText: 'erste.ttf' }).click();
  assert.equal((await storedObject(page, 'vidText')).fontVid, '');

  await openPicker(page, 'vidText', 'fontVid');
  assert.equal(await upload(page, 'vidText', 'fontVid', { name: 'Dritte.OTF', content: FONT }), '.ttf,.otf');
  await waitFor(() => page.evaluate(() => QUVO3D.tabs.tab1.file.attachments.length === 4), 'the uploaded font');
  const added = (await openDocument(page)).attachments[3];
  assert.deepEqual([added.filename, added.filetype, added.content], ['Dritte.OTF', 'font/otf', FONT.toString('base64')]);
  assert.equal((await storedObject(page, 'vidText')).fontVid, added.vid);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A project whose box is as wide as its parameter "Breite"; three parameters rank above none.
const NESTED = projectOf([
  objectOf('parameter', 'vidHoehe', { name: 'Höhe', value: { value: 4, min: 0, max: 50 }, info: { isimportant: 1 } }),
  objectOf('parameter', 'vidBreite', { name: 'Breite', value: { value: 10, min: 0, max: 50 }, info: { isimportant: 3 } }),
  objectOf('parameter', 'vidNichts', { name: 'Nebensache', value: { value: 1, min: 0, max: 5 }, info: { isimportant: 0 } }),
  objectOf('parameter', 'vidTiefe', { name: 'Tiefe', value: { value: 6, min: 0, max: 50 }, info: { isimportant: 2 } }),
  objectOf('cube', 'vidBox', { move: { x: 0, y: 0, z: 0 }, size: { x: '={{vidBreite}}', y: '={{vidTiefe}}', z: '={{vidHoehe}}', offset: 0 } }),
], { vid: 'vidNested', name: 'Innen' });

test("the part values of an included project show its important parameters and change its solid", async () => {
  const page = await openProject(session, projectOf([objectOf('includepart', 'vidInc', { name: 'Teil', attachmentVid: null, partvalues: [] })], {
    attachments: [{ vid: 'vidQ', filetype: 'quvo', filename: 'innen.zarni', content: NESTED }],
  }));
  const traffic = await recordTraffic(page);
  await openPicker(page, 'vidInc', 'partvalues');
  assert.equal(await row(page, 'vidInc').locator('.subpanel[data-sub="partvalues"]').innerText(), 'Kein QUVO ausgewählt');
  await openPicker(page, 'vidInc', 'attachmentVid');
  await pickerItems(page, 'vidInc', 'attachmentVid').filter({ hasText: 'innen.zarni' }).click();
  let stored = await storedObject(page, 'vidInc');
  assert.equal(stored.attachmentVid, 'vidQ');
  assert.deepEqual(stored.partvalueVids, ['vidBreite', 'vidTiefe', 'vidHoehe'], 'most important first');
  assert.deepEqual(stored.partvalues, [null, null, null]);
  assert.deepEqual((await traffic.changes()).map((change) => change.key), ['attachmentVid', 'partvalues']);
  await waitFor(() => page.evaluate(() => QUVO3D.threem.getObject('vidInc') !== undefined && QUVO3D.threem.getObject('vidInc') !== null), "the included part's view");
  assert.equal(await modelWidth(page, 'vidInc'), 10);

  await openPicker(page, 'vidInc', 'partvalues');
  const fields = row(page, 'vidInc').locator('.subpanel[data-sub="partvalues"] input');
  assert.deepEqual(await fields.evaluateAll((list) => list.map((input) => [input.closest('.param').querySelector('label').textContent, input.value])),
    [['Breite', '10'], ['Tiefe', '6'], ['Höhe', '4']], 'prefilled with the parameters\' own values');

  await traffic.clear();
  await fields.first().click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  assert.deepEqual((await storedObject(page, 'vidInc')).partvalues, [null, null, null], 'a cleared field commits nothing');
  await page.keyboard.type('7');
  stored = await storedObject(page, 'vidInc');
  assert.deepEqual(stored.partvalues, [7, null, null]);
  assert.deepEqual(stored.partvalueVids, ['vidBreite', 'vidTiefe', 'vidHoehe']);
  assert.ok((await traffic.views()).includes('vidInc'));
  await waitFor(async () => (await modelWidth(page, 'vidInc')) === 7, 'the narrower included part');

  // Choosing the chosen project again lets it go with its part values.
  await openPicker(page, 'vidInc', 'attachmentVid');
  assert.deepEqual(await pickerNames(page, 'vidInc', 'attachmentVid'), ['*innen.zarni']);
  await pickerItems(page, 'vidInc', 'attachmentVid').filter({ hasText: 'innen.zarni' }).click();
  stored = await storedObject(page, 'vidInc');
  assert.deepEqual([stored.attachmentVid, stored.partvalues, stored.partvalueVids], [null, [], []]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a project upload through the picker is chosen with its part values, one that is no JSON is refused', async () => {
  const page = await openProject(session, projectOf([objectOf('includepart', 'vidInc', { name: 'Teil', attachmentVid: null, partvalues: [] })]));
  const alerts = collectAlerts(page);
  await openPicker(page, 'vidInc', 'attachmentVid');
  assert.equal(await upload(page, 'vidInc', 'attachmentVid', { name: 'kaputt.zarni', content: '{ kein json' }), '.zarni');
  await waitFor(async () => alerts.length > 0, 'the alert');
  assert.equal(alerts.length, 1);
  assert.equal(alerts[0], 'Error loading file: die Datei ist abgeschnitten oder beschädigt');
  assert.deepEqual((await openDocument(page)).attachments, []);
  assert.equal((await storedObject(page, 'vidInc')).attachmentVid, null);
  assert.ok(page.errors.length === 1 && page.errors[0].startsWith('Error loading QUVO file:'), String(page.errors));

  await openPicker(page, 'vidInc', 'attachmentVid');
  await upload(page, 'vidInc', 'attachmentVid', { name: 'innen.zarni', content: JSON.stringify(NESTED) });
  await waitFor(() => page.evaluate(() => QUVO3D.tabs.tab1.file.attachments.length === 1), 'the attachment');
  const stored = await storedObject(page, 'vidInc');
  assert.equal(stored.attachmentVid, (await openDocument(page)).attachments[0].vid);
  assert.deepEqual(stored.partvalueVids, ['vidBreite', 'vidTiefe', 'vidHoehe']);
  // The part values open by themselves a moment later.
  await row(page, 'vidInc').locator('.subpanel[data-sub="partvalues"] input').first().waitFor({ state: 'visible' });
  assert.equal(await row(page, 'vidInc').locator('.subpanel[data-sub="partvalues"] input').count(), 3);
  await page.close();
});
