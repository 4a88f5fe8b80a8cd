// What the panel accepts and offers as attachments: the file type of a name, the drop filter, what
// each attachment field's picker lists (fitting types only, newest first) and stores on upload, the
// vids of new attachments, and the grey map of pictures.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['quvo-utils', 'quvo-panel-fields', 'quvo-panel-attachmentrules', 'quvo-panel-graymap']);
const { attachments } = QUVO3D.panel;
const { offeredAttachments, uploadFiletype, attachmentPickerEntry } = QUVO3D.panel.object;

test('the file type of a name comes from the text after its last dot, in any letter case', () => {
  const cases = [
    ['teil.stl', 'model/stl'], ['TEIL.STL', 'model/stl'], ['alt.sla', 'application/sla'], ['haus.Zarni', 'quvo'],
    ['schrift.ttf', 'font/ttf'], ['schrift.OTF', 'font/otf'], ['logo.svg', 'image/svg+xml'], ['bild.png', 'image/png'],
    ['archiv.stl.zip', null], ['projekt.quvo', null], ['stl', null], ['.png', 'image/png'], ['', null], [undefined, null],
    ['constructor', null], ['x.constructor', null], ['x.__proto__', null],
  ];
  for (const [name, type] of cases) assert.equal(attachments.filetypeForName(name), type, String(name));
});

test('the drop filter takes a known extension or a known MIME type', () => {
  const cases = [
    [{ name: 'teil.STL', type: '' }, true], [{ name: 'projekt.zarni', type: '' }, true],
    [{ name: 'projekt.quvo', type: '' }, false], [{ name: 'notiz.txt', type: 'text/plain' }, false],
    [{ name: 'ohne-endung', type: 'image/png' }, true], [{ name: 'ohne-endung', type: '' }, false],
    [{ name: 'x.jpg', type: 'model/stl' }, true], [{ name: '.svg', type: '' }, true], [null, false],
  ];
  for (const [file, taken] of cases) assert.equal(attachments.isAllowedFile(file), taken, JSON.stringify(file));
});

const DOC = {
  attachments: [
    { vid: 'stlA', filetype: 'model/stl' }, { vid: 'ttf', filetype: 'font/ttf' }, { vid: 'sla', filetype: 'application/sla' },
    { vid: 'otf', filetype: 'font/otf' }, { vid: 'proj', filetype: 'quvo' }, null, { vid: 'svg', filetype: 'image/svg+xml' },
    { vid: 'png', filetype: 'image/png' }, { vid: 'stlB', filetype: 'model/stl' }, 'kaputt',
  ],
};

test("each attachment field's picker lists the fitting attachments, newest first", () => {
  const offered = (key) => offeredAttachments(DOC, key).map((attachment) => attachment.vid);
  assert.deepEqual(offered('attachmentVids'), ['stlB', 'stlA'], 'only "model/stl": a chosen ".sla" file is no mesh of a polygons object');
  assert.deepEqual(offered('fontVid'), ['otf', 'ttf']);
  assert.deepEqual(offered('attachmentVid'), ['proj']);
  assert.deepEqual(offered('svgVid'), ['svg']);
  assert.deepEqual(offered('imageVid'), ['png']);
  for (const key of ['baseObjects', 'constructor', '__proto__']) {
    assert.deepEqual(offered(key), [], key);
    assert.equal(attachmentPickerEntry(key), null, key);
  }
  assert.deepEqual(offeredAttachments({}, 'fontVid'), []);
  assert.deepEqual(offeredAttachments(null, 'fontVid'), []);
  assert.deepEqual(['attachmentVids', 'attachmentVid', 'fontVid', 'svgVid', 'imageVid'].map((key) => attachmentPickerEntry(key).accept),
    ['.stl', '.zarni', '.ttf,.otf', '.svg', '.png']);
});

test("an upload stores the field's first type unless the name gives another type the field offers", () => {
  const cases = [
    ['fontVid', 'a.otf', 'font/otf'], ['fontVid', 'a.ttf', 'font/ttf'], ['fontVid', 'a.png', 'font/ttf'], ['fontVid', 'a', 'font/ttf'],
    ['imageVid', 'b.PNG', 'image/png'], ['svgVid', 'c.svg', 'image/svg+xml'], ['baseObjects', 'c.svg', null],
  ];
  for (const [key, name, type] of cases) assert.equal(uploadFiletype(key, name), type, `${key} ${name}`);
});

test('new attachments made within one millisecond keep distinct vids that start with "vid"', () => {
  const documentValue = { attachments: [{ vid: 'vid5000' }], objects: [{ vid: 'vid5000_1' }] };
  const first = attachments.newAttachmentVid(documentValue, 5000);
  const second = attachments.newAttachmentVid(documentValue, 5000);
  assert.deepEqual([first, second], ['vid5000_2', 'vid5000_3'], "neither the document's nor one handed out before");
  const elsewhere = [attachments.newAttachmentVid({}, 5000), attachments.newAttachmentVid({}, 5000)];
  assert.deepEqual(elsewhere, ['vid5000', 'vid5000_1'], 'another document may take the vids that only the first one holds');
  assert.equal(attachments.newAttachmentVid({}, 5001), 'vid5001');
  const record = attachments.newAttachment({}, 'QUJD', 'font/ttf', 'a.ttf');
  assert.deepEqual(Object.keys(record), ['vid', 'content', 'filetype', 'filename']);
  assert.match(record.vid, /^vid\d+(_\d+)?$/);
});

// RGBA bytes of pixels given as [r, g, b, a].
const rgba = (pixels) => Uint8Array.from(pixels.flat());

test('a grey value is the luma composed over white', () => {
  const cases = [
    [[0, 0, 0, 0], 255], [[0, 0, 0, 255], 0], [[255, 0, 0, 255], 76], [[0, 255, 0, 255], 150], [[0, 0, 255, 255], 29],
    [[255, 255, 255, 255], 255], [[0, 0, 0, 128], 127], [[255, 0, 0, 0], 255], [[100, 100, 100, 255], 100],
  ];
  for (const [pixel, grey] of cases) assert.equal(attachments.grayBytes(rgba([pixel]), 1, 1)[0], grey, JSON.stringify(pixel));
});

test('the grey map runs in rows from the top left and is stored as standard base64, also past one slice', () => {
  const map = attachments.grayMap(rgba([[0, 0, 0, 255], [255, 0, 0, 255], [0, 0, 0, 0], [0, 0, 255, 255], [9, 9, 9, 255], [0, 0, 0, 255]]), 3, 2);
  assert.deepEqual(Object.keys(map), ['grayWidth', 'grayHeight', 'grayBase64']);
  assert.deepEqual([map.grayWidth, map.grayHeight], [3, 2]);
  assert.deepEqual([...Buffer.from(map.grayBase64, 'base64')], [0, 76, 255, 29, 9, 0]);

  const width = 123;
  const height = 97;
  const pixels = [];
  for (let i = 0; i < width * height; i++) pixels.push([i % 256, i % 256, i % 256, 255]);
  const large = attachments.grayMap(rgba(pixels), width, height);
  const expected = Buffer.from(pixels.map((pixel) => pixel[0]));
  assert.equal(large.grayBase64, expected.toString('base64'));
});
