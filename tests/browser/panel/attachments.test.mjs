// The attachments panel in Chromium: files dropped on the page (a DataTransfer built in the page, as
// the browser hands a drop over) become attachments, a project, STL or SVG file with the object that
// shows it; the list's names, downloads and the step into a nested project by mouse; the protected
// delete under the page's clock; and the panel's own chooser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, row } from './panel-page.mjs';
import { openProject, openDocument, waitFor, openMenuEntry, ENTRY } from '../menu/menu-page.mjs';
import { tetrahedronStl, pngOfPixels } from './attachment-files.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const NESTED = projectOf([objectOf('cube', 'vidInner', { name: 'Innenwürfel' })], { vid: 'vidNested', name: 'Innen' });
const items = (page) => page.locator('#attachments-list .attachment-item');
const listed = (page) => page.locator('#attachments-list .attachment-name').allTextContents();

// Drops the files on the object list the way the browser delivers a drop: enter, over, drop, each
// with the same transfer; returns whether the header showed the drop while the files hovered.
function dropFiles(page, files) {
  return page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const file of list) {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name, { type: file.type || '' }));
    }
    const target = document.getElementById('elementList');
    const send = (type) => target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    send('dragenter');
    send('dragover');
    const hovered = document.querySelector('.attachments-header').classList.contains('drop-hover');
    const taken = !send('drop');
    return { hovered, taken, after: document.querySelector('.attachments-header').classList.contains('drop-hover') };
  }, files);
}

const fileOf = (name, content, type = '') => ({ name, type, base64: Buffer.from(content).toString('base64') });

test('dropped files become attachments, with the objects that show projects, meshes and drawings', async () => {
  // The page's clock stands still, so every file is read within the same millisecond.
  const page = await openProject(session, projectOf([objectOf('cube', 'vidCube', { name: 'Würfel' })]), { clock: true });
  const stl = tetrahedronStl(10);
  const png = await pngOfPixels(page, 3, 1, [[0, 0, 0, 0], [0, 0, 0, 255], [255, 0, 0, 255]]);
  const drop = await dropFiles(page, [
    fileOf('Haus.ZARNI', JSON.stringify(NESTED)), fileOf('alt.sla', stl), fileOf('Schrift.ttf', 'FONT'),
    fileOf('<b>logo</b>.svg', '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>'),
    { name: 'relief.png', type: 'image/png', base64: png }, fileOf('alt.quvo', JSON.stringify(NESTED)),
    fileOf('kaputt.zarni', '{ kein json'), fileOf('notiz.txt', 'x', 'text/plain'), fileOf('ohne-endung', 'x', 'image/png'),
  ]);
  assert.deepEqual(drop, { hovered: true, taken: true, after: false });
  await waitFor(() => page.evaluate(() => QUVO3D.tabs.tab1.file.attachments.length === 5), 'the dropped files');

  const documentValue = await openDocument(page);
  const byName = (name) => documentValue.attachments.find((attachment) => attachment.filename === name);
  const vids = documentValue.attachments.map((attachment) => attachment.vid);
  assert.equal(new Set(vids).size, 5, `distinct vids within one millisecond: ${vids}`);
  for (const vid of vids) assert.match(vid, /^vid\d+/);
  assert.deepEqual(Object.keys(byName('Schrift.ttf')), ['vid', 'content', 'filetype', 'filename']);
  assert.equal(byName('Schrift.ttf').filetype, 'font/ttf');
  assert.equal(byName('Schrift.ttf').content, Buffer.from('FONT').toString('base64'));
  assert.equal(byName('alt.sla').filetype, 'model/stl', 'a dropped mesh is an STL, whatever its extension');
  assert.deepEqual(byName('Haus.ZARNI').content, NESTED);
  assert.equal(byName('Haus.ZARNI').filetype, 'quvo');
  const picture = byName('relief.png');
  assert.deepEqual([picture.grayWidth, picture.grayHeight], [3, 1]);
  assert.deepEqual([...Buffer.from(picture.grayBase64, 'base64')], [255, 0, 76]);
  assert.ok(!documentValue.attachments.some((attachment) => /quvo|kaputt|notiz|ohne/.test(attachment.filename)));

  const made = documentValue.objects.slice(1);
  const maker = (type) => made.find((item) => item.type === type);
  assert.deepEqual(made.map((item) => item.type).sort(), ['includepart', 'polygons', 'svg']);
  assert.equal(maker('includepart').name, 'Haus.ZARNI');
  assert.equal(maker('includepart').attachmentVid, byName('Haus.ZARNI').vid);
  assert.deepEqual(maker('polygons').attachmentVids, [byName('alt.sla').vid]);
  assert.equal(maker('polygons').name, 'alt.sla');
  assert.equal(maker('svg').svgVid, byName('<b>logo</b>.svg').vid);
  for (const item of made) assert.match(item.color.color, /^#[0-9a-f]{8}$/);
  assert.equal(await row(page, maker('includepart').vid).count(), 1);
  assert.equal(await page.locator('#attachments-list b').count(), 0, 'a file name is shown as text');
  assert.ok((await listed(page)).includes('<b>logo</b>.svg'));
  assert.deepEqual(page.errors, []);

  // The nested project's name steps into it.
  await page.locator('#attachments-list .attachment-name.is-quvo').click();
  assert.equal((await openDocument(page)).vid, 'vidNested');
  assert.equal(await row(page, 'vidInner').count(), 1);
  assert.deepEqual(await listed(page), [], 'the nested project has no attachments of its own');
  assert.equal(await page.locator('#attachments-list .attachment-empty').count(), 1);
  await page.close();
});

// A triangle whose corners lie on one line: no face to show.
function flatStl() {
  const bytes = Buffer.alloc(84 + 50);
  bytes.write('flat mesh made by the test');
  bytes.writeUInt32LE(1, 80);
  [0, 0, 0, 5, 0, 0, 10, 0, 0].forEach((value, i) => bytes.writeFloatLE(value, 84 + 12 + 4 * i));
  return bytes;
}

const noticeLines = (page) => page.evaluate(() => {
  const box = document.getElementById('quvo-notice-box');
  return box ? box.textContent.split('\n') : [];
});

test('a file that would bring nothing is refused with a notice that says why, and the project stays as it was', async () => {
  const page = await openProject(session, projectOf([objectOf('cube', 'vidCube')]));
  const before = JSON.stringify(await openDocument(page));
  const strokes = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20"><path d="M0 0 L10 10 L20 0" fill="none" stroke="black"/>' +
    '<line x1="0" y1="20" x2="20" y2="20" stroke="black"/><polyline points="0,5 5,0 10,5" fill="none" stroke="black"/></svg>';
  await dropFiles(page, [
    fileOf('kaputt.zarni', JSON.stringify(NESTED).slice(0, 30)), fileOf('hallo.stl', 'Hallo, das ist keine STL-Datei.'),
    { name: 'flach.stl', base64: flatStl().toString('base64') }, fileOf('linien.svg', strokes), fileOf('notiz.txt', 'x', 'text/plain'),
  ]);
  const expected = [
    '„kaputt.zarni“ wurde nicht importiert (die Datei ist abgeschnitten oder beschädigt).',
    '„hallo.stl“ wurde nicht importiert (die STL-Datei enthält keine lesbaren Dreiecke).',
    '„flach.stl“ wurde nicht importiert (die STL-Datei enthält keine lesbaren Dreiecke).',
    '„linien.svg“ wurde nicht importiert (die Zeichnung enthält keine geschlossenen Formen, nur offene Pfade oder Linien).',
    '„notiz.txt“ wurde nicht importiert (dieser Dateityp kann nicht importiert werden).',
  ];
  await waitFor(async () => (await noticeLines(page)).length === expected.length, 'the notice of every refused file');
  assert.deepEqual((await noticeLines(page)).sort(), [...expected].sort());
  assert.equal(JSON.stringify(await openDocument(page)), before, 'no attachment and no empty object behind');
  assert.equal(await page.locator('#elementList .item').count(), 1);
  assert.equal(await items(page).count(), 0);

  // The notice closes by its close button; the import menu's entries refuse alike.
  await page.click('#quvo-notice-box .quvo-notice-close');
  for (const [entry, file, line] of [
    [1, { name: 'hallo.stl', buffer: Buffer.from('Hallo') }, expected[1]],
    [3, { name: 'linien.svg', buffer: Buffer.from(strokes) }, expected[3]],
  ]) {
    const chooser = page.waitForEvent('filechooser');
    await openMenuEntry(page, ENTRY.import);
    await page.click(`#wydropdown li:nth-child(${entry})`);
    await (await chooser).setFiles({ ...file, mimeType: 'application/octet-stream' });
    await waitFor(async () => (await noticeLines(page)).includes(line), file.name);
    await page.click('#quvo-notice-box .quvo-notice-close');
  }
  assert.equal(JSON.stringify(await openDocument(page)), before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a font dropped last is listed last; in a profile without an SVG default a drawing is only attached', async () => {
  const page = await openProject(session, projectOf([], {
    attachments: [{ vid: 'vidOld', filetype: 'model/stl', filename: 'alt.stl', content: Buffer.from(tetrahedronStl(5)).toString('base64') }],
  }));
  await page.evaluate(() => { QUVO3D.locale.data.defaults = QUVO3D.locale.data.defaults.filter((entry) => entry.type !== 'svg'); });
  await dropFiles(page, [fileOf('zeichnung.svg', '<svg xmlns="http://www.w3.org/2000/svg"><circle r="4"/></svg>')]);
  await waitFor(() => page.evaluate(() => QUVO3D.tabs.tab1.file.attachments.length === 2), 'the dropped drawing');
  await dropFiles(page, [fileOf('Schrift.otf', 'OTTO')]);
  await waitFor(() => page.evaluate(() => document.querySelectorAll('#attachments-list .attachment-item').length === 3), 'the dropped font');
  assert.deepEqual(await listed(page), ['alt.stl', 'zeichnung.svg', 'Schrift.otf']);
  assert.deepEqual((await openDocument(page)).objects, []);
  assert.equal((await openDocument(page)).attachments[2].filetype, 'font/otf');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a download gives the file back: a nested project as indented JSON, any other as its bytes', async () => {
  const stl = tetrahedronStl(7);
  const page = await openProject(session, projectOf([], {
    attachments: [
      { vid: 'vidMesh', filetype: 'model/stl', filename: 'teil.stl', content: Buffer.from(stl).toString('base64') },
      { vid: 'vidProj', filetype: 'quvo', filename: 'innen.zarni', content: NESTED },
    ],
  }));
  const download = async (index) => {
    const waiting = page.waitForEvent('download');
    await items(page).nth(index).locator('.attachment-download').click();
    const file = await waiting;
    return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
  };
  const mesh = await download(0);
  assert.equal(mesh.name, 'teil.stl');
  assert.equal(mesh.bytes.toString(), stl);
  const project = await download(1);
  assert.equal(project.name, 'innen.zarni');
  assert.equal(project.bytes.toString(), JSON.stringify(NESTED, null, 2));
  assert.deepEqual(page.errors, []);
  await page.close();
});

const THREE_FILES = projectOf([objectOf('polygons', 'vidPoly', { attachmentVids: ['vidB'] })], {
  attachments: ['A', 'B', 'C'].map((letter) => ({ vid: `vid${letter}`, filetype: 'font/ttf', filename: `${letter}.ttf`, content: 'AA==' })),
});

async function pointAtDelete(page, name) {
  const box = await items(page).filter({ hasText: name }).locator('.attachment-delete').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}

const deleteBackground = (page, name) => items(page).filter({ hasText: name }).locator('.attachment-delete').evaluate((x) => x.style.background);

test('the delete needs a hold of one second or three clicks, each within a second of the one before', async () => {
  // A small window: every step of the clock draws the 3D view's frames of that time.
  const page = await openProject(session, THREE_FILES, { clock: true, viewport: { width: 900, height: 600 } });
  await pointAtDelete(page, 'A.ttf');
  await page.mouse.down();
  await page.clock.runFor(900);
  await page.mouse.up();
  assert.deepEqual(await listed(page), ['A.ttf', 'B.ttf', 'C.ttf'], 'a hold of 900 ms is a click');
  assert.match(await deleteBackground(page, 'A.ttf'), /red/);

  // Two clicks, a pause of more than a second, one more click: the count started again.
  await page.mouse.down();
  await page.mouse.up();
  await page.clock.runFor(1001);
  assert.equal(await deleteBackground(page, 'A.ttf'), '', 'the flash ends after a second');
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await listed(page), ['A.ttf', 'B.ttf', 'C.ttf']);
  await page.clock.runFor(999);
  await page.mouse.down();
  await page.mouse.up();
  await page.clock.runFor(999);
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await listed(page), ['B.ttf', 'C.ttf'], 'the third click within a second of the one before deletes');

  // Holding for a second deletes at once, before the release; the object that used it keeps its link.
  await pointAtDelete(page, 'B.ttf');
  await page.mouse.down();
  await page.clock.runFor(999);
  assert.deepEqual(await listed(page), ['B.ttf', 'C.ttf']);
  await page.clock.runFor(1);
  assert.deepEqual(await listed(page), ['C.ttf']);
  await page.mouse.up();
  const documentValue = await openDocument(page);
  assert.deepEqual(documentValue.attachments.map((attachment) => attachment.vid), ['vidC']);
  assert.deepEqual(documentValue.objects[0].attachmentVids, ['vidB']);

  // Leaving the element cancels a hold.
  await pointAtDelete(page, 'C.ttf');
  await page.mouse.down();
  await page.clock.runFor(500);
  await page.mouse.move(5, 5);
  await page.clock.runFor(600);
  await page.mouse.up();
  assert.deepEqual(await listed(page), ['C.ttf']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the panel's own chooser only attaches, of the type the name gives, and takes no project", async () => {
  const page = await openProject(session, projectOf([]));
  // The page's styles keep the add control hidden; a user who shows it can click it.
  await page.addStyleTag({ content: '.attachments-header #attachments-count { display: inline-flex; }' });
  const choose = async (name, content) => {
    const chooser = page.waitForEvent('filechooser');
    await page.locator('#attachments-count').click();
    const fileChooser = await chooser;
    await fileChooser.setFiles({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(content) });
    return fileChooser.element().getAttribute('accept');
  };
  assert.equal(await choose('projekt.zarni', JSON.stringify(NESTED)), '.stl,.sla,.zarni,.ttf,.otf,.svg,.png');
  await choose('alt.sla', tetrahedronStl(3));
  await waitFor(() => page.evaluate(() => QUVO3D.tabs.tab1.file.attachments.length === 1), 'the attachment');
  const documentValue = await openDocument(page);
  assert.deepEqual(documentValue.attachments.map((a) => [a.filename, a.filetype]), [['alt.sla', 'application/sla']]);
  assert.deepEqual(documentValue.objects, [], 'no object is made');
  assert.deepEqual(await listed(page), ['alt.sla']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the import menu\'s "ZARNI" entry takes a ".quvo" file as a nested project', async () => {
  const page = await openProject(session, projectOf([]));
  const chooser = page.waitForEvent('filechooser');
  await openMenuEntry(page, ENTRY.import);
  await page.click('#wydropdown li:has-text("ZARNI")');
  await (await chooser).setFiles({ name: 'Alt.QUVO', mimeType: 'application/octet-stream', buffer: Buffer.from(JSON.stringify(NESTED)) });
  await waitFor(() => page.evaluate(() => QUVO3D.tabs.tab1.file.objects.length === 1), 'the included project');
  const documentValue = await openDocument(page);
  assert.deepEqual(documentValue.attachments.map((a) => [a.filename, a.filetype]), [['Alt.QUVO', 'quvo']]);
  assert.deepEqual([documentValue.objects[0].type, documentValue.objects[0].attachmentVid], ['includepart', documentValue.attachments[0].vid]);
  assert.ok(await row(page, documentValue.objects[0].vid).evaluate((item) => item.classList.contains('active')), 'its row is the active one');
  assert.deepEqual(page.errors, []);
  await page.close();
});

const attack = (n) => `"'><img src=x onerror="window.__pwned=${n}"><script>window.__pwned=${n}</script>')+QUVO3D.x('`;
const EVIL_FONT = `vidF')];window.__pwned=20;//`;
const EVIL_PROJECT = `vidQ"><img src=x onerror=window.__pwned=21>`;

test('file names and vids of hostile attachments stay text in the list and the pickers', async () => {
  const page = await openProject(session, projectOf([
    objectOf('text', 'vidText', { fontVid: '' }),
    objectOf('includepart', 'vidInc', { attachmentVid: null, partvalues: [] }),
  ], {
    attachments: [
      { vid: EVIL_FONT, filetype: 'font/ttf', filename: attack(22), content: 'AA==' },
      { vid: EVIL_PROJECT, filetype: 'quvo', filename: attack(23), content: NESTED },
    ],
  }));
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
  assert.deepEqual(await listed(page), [attack(22), attack(23)]);
  for (const [vid, key, name] of [['vidText', 'fontVid', attack(22)], ['vidInc', 'attachmentVid', attack(23)]]) {
    await row(page, vid).locator('.head .title').click();
    await row(page, vid).locator(`.i-btn[data-sub="${key}"]`).click();
    const item = row(page, vid).locator(`.subpanel[data-sub="${key}"] .attachment-multi-item`);
    assert.equal(await item.locator('.attachment-multi-name').textContent(), name);
    await item.click();
  }
  const stored = (await openDocument(page)).objects;
  assert.equal(stored[0].fontVid, EVIL_FONT);
  assert.equal(stored[1].attachmentVid, EVIL_PROJECT);
  // The nested project's name in the list steps into it by its vid as it is.
  await page.locator('#attachments-list .attachment-name.is-quvo').click();
  assert.equal((await openDocument(page)).vid, 'vidNested');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(dialogs, []);
  await page.close();
});
