// The page's two documents: the built-in template (its objects in order, the hidden operands, every
// reference and attachment link resolving, distinct vids in creation order, the key order) and the
// new-file skeleton, and the exact text form that the HTML export relies on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageHtml, elementText, loadBlocksInWindow, plain } from '../../support/page.mjs';

const MARKER = 'window.QUVO3DtemplateJson = ';
const window = await loadBlocksInWindow(['quvo-project', 'quvo-template', 'quvo-newfile']);
const template = plain(window.QUVO3DtemplateJson);
const { project } = window.QUVO3D;

const VID = /^vid(\d+)_[0-9a-z]{1,9}$/;
const FLAT_TYPES = new Set(['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice', 'text', 'svg']);

test('the assignment occurs once, after the core scripts and before the addon region, and ends in ";"', () => {
  const html = pageHtml();
  assert.equal(html.split(MARKER).length - 1, 1);
  const at = html.indexOf(MARKER);
  assert.ok(at < html.indexOf('<!--addon-start-->'));
  for (const core of ['quvo-utils', 'quvo-project', 'quvo-hash', 'quvo-icons', 'quvo-colorinput', 'quvo-addonhost']) {
    assert.ok(html.indexOf(`<script id="${core}">`) < at, core);
  }
  const rest = html.slice(at + MARKER.length, html.indexOf('</script>', at));
  const json = rest.replace(/;\s*$/, '');
  assert.match(rest.slice(json.length), /^;\s*$/);
  assert.deepEqual(JSON.parse(json), template, 'the text up to ";" is the JSON of the template');
});

test('the template\'s document fields', () => {
  assert.deepEqual(Object.keys(template), ['vid', 'fileformat', 'name', 'visible', 'objects', 'attachments']);
  assert.equal(template.vid, 'vid1786983840373_l2yvnhm9n');
  assert.equal(template.fileformat, 'quvo3d');
  assert.equal(template.name, 'Neues Projekt');
  assert.equal(template.visible, true);
});

test('28 objects of the tour in order, 9 of them hidden operands', () => {
  const rows = template.objects.map((object) => [object.type, object.name]);
  assert.deepEqual(rows, [
    ['cube', 'Würfel 1'], ['cylinder', 'Zylinder 2'], ['sphere', 'Ball 3'], ['triangle', 'Dreieck 4'],
    ['cone', 'Kegel 5'], ['torus', 'Donut 6'], ['cylinder', 'Zylinder 2 Copy'], ['union', 'Vereinigung 8'],
    ['subtract', 'Abzug 9'], ['intersect', 'Schnitt 10'], ['stretch', 'Streckung 11'], ['mirror', 'Spiegelung 12'],
    ['rectangle', 'Rechteck 13'], ['circle', 'Kreis 14'], ['circle', 'Kreis 15'], ['circle', 'Kreis 15 Copy'],
    ['circle', 'Kreis 14 Copy'], ['plate', 'Platte 18'], ['triangle2d', 'Dreieck 19'], ['triangle2d', 'Dreieck 19 Copy'],
    ['rectangle', 'Rechteck 21'], ['lathe', 'Drehteil 22'], ['loft', 'Loft 23'], ['extrudetwist', 'Verdrehung 24'],
    ['text', 'Text 25'], ['svg', 'SVG 26'], ['cylinder', 'Zylinder 28'], ['hexagonalGrid', 'Wabe 29'],
  ]);
  const hidden = template.objects.map((object, index) => (object.visible === false ? index + 1 : null)).filter(Boolean);
  assert.deepEqual(hidden, [13, 14, 15, 16, 17, 19, 20, 21, 27]);
  assert.equal(template.objects.filter((object) => object.visible !== false).length, 19);
});

test('vids are distinct, of the usual form, and created in list order', () => {
  const vids = template.objects.map((object) => object.vid);
  assert.equal(new Set([...vids, template.vid, ...template.attachments.map((a) => a.vid)]).size, 30);
  let previous = 0;
  for (const object of template.objects) {
    const match = VID.exec(object.vid);
    assert.ok(match, object.vid);
    const time = Number(match[1]);
    assert.ok(time > previous, `${object.name} is created after the one before`);
    assert.equal(object.lastmodify, time, `${object.name}: lastmodify is its creation time`);
    previous = time;
  }
});

test('every reference and attachment link resolves, to the rows the tour names', () => {
  const vids = template.objects.map((object) => object.vid);
  const row = (vid) => vids.indexOf(vid) + 1;
  for (const object of template.objects) {
    for (const vid of project.referencedVids(object)) assert.ok(vids.includes(vid), `${object.name} → ${vid}`);
  }
  const references = Object.fromEntries(template.objects.map((object, index) => [index + 1, plain(project.referencedVids(object)).map(row)])
    .filter(([, rows]) => rows.length));
  assert.deepEqual(references, {
    8: [1, 4], 9: [3, 6], 10: [3, 6], 11: [9], 12: [8], 18: [13, 14, 17, 16, 15], 22: [21, 20, 19], 23: [17, 13],
    24: [14], 28: [27],
  });
  const plate = template.objects[17];
  assert.deepEqual(plate.innercuts.map((cut) => Object.keys(cut)), Array(4).fill(['vid', 'depth']), 'plates hold {vid, depth}');
  const attachmentVids = template.attachments.map((attachment) => attachment.vid);
  for (const object of template.objects) {
    for (const key of project.ATTACHMENT_LINK_KEYS) {
      if (typeof object[key] === 'string' && object[key] !== '') assert.ok(attachmentVids.includes(object[key]), `${object.name}.${key}`);
    }
  }
  assert.equal(template.objects[25].svgVid, 'vid1786989077557');
  assert.equal(template.objects[24].fontVid, '', 'the text uses the embedded font');
});

test('objects keep the key order of the document format', () => {
  for (const object of template.objects) {
    const keys = Object.keys(object);
    const flat = FLAT_TYPES.has(object.type) && object.type !== 'text' && object.type !== 'svg';
    assert.deepEqual(keys.slice(0, 5), ['vid', 'type', 'name', 'visible', 'color'], object.name);
    assert.equal(keys[5], 'move');
    assert.equal(keys.includes('rotate'), !flat, `${object.name}: rotate only on solids`);
    assert.equal(keys.at(-1), 'lastmodify');
    if (keys.includes('size')) assert.equal(keys.at(-2), 'size', object.name);
    assert.deepEqual(Object.keys(object.move), flat ? ['x', 'y', 'rotate'] : ['x', 'y', 'z'], object.name);
    assert.match(object.color.color, /^#([0-9a-f]{6}|[0-9a-f]{8})$/);
  }
});

test('the attachment is a 40 px factory drawing on the 960-unit square', () => {
  assert.equal(template.attachments.length, 1);
  const [attachment] = template.attachments;
  assert.deepEqual(Object.keys(attachment), ['vid', 'content', 'filetype', 'filename']);
  assert.deepEqual([attachment.vid, attachment.filetype, attachment.filename], ['vid1786989077557', 'image/svg+xml', 'factory.svg']);
  const svg = Buffer.from(attachment.content, 'base64').toString('utf8');
  assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" height="40" viewBox="0 -960 960 960" width="40"><path d="[^"]+"\/><\/svg>$/);
});

test('the new-file skeleton', () => {
  assert.deepEqual(plain(window.QUVO3DnewfileJson), {
    vid: 'vid0000012345', lastmodify: 0, fileformat: 'quvo3d', name: 'Neues Projekt', visible: true, objects: [], attachments: [],
  });
  assert.match(elementText('quvo-newfile'), /window\.QUVO3DnewfileJson = \{[\s\S]*\};\s*$/);
});
