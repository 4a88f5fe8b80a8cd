// Merging a project into the open one, as the import command does: vids that clash are replaced and
// every reference, inner cut, attachment link and placeholder among the imported objects follows;
// vids that are free stay; the open document's own objects never change; a file that is not a
// project changes nothing; and vids are compared as whole texts, whatever characters they hold.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

async function merger() {
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-project', 'quvo-merge']);
  return window.QUVO3D.merge;
}

const copy = (value) => JSON.parse(JSON.stringify(value));

// A project that uses every kind of link: parameters in Expressions with and without digit counts,
// list and single references, inner cuts in both forms, and all attachment links.
function project() {
  return {
    vid: 'vidDoc', name: 'Teil', lastmodify: 5,
    objects: [
      { vid: 'vidP', type: 'parameter', value: { value: 2.5, min: 0, max: 10 } },
      { vid: 'vidQ', type: 'parameter', value: { value: '={{vidP|2}}*2' } },
      { vid: 'vidCube', type: 'cube', size: { x: '={{vidP}}+{{vidQ|0}}', y: '={{vidOther}}', z: 'kein {{vidP}} Ausdruck' } },
      { vid: 'vidSub', type: 'subtract', baseObjects: ['vidCube', 'vidFremd'], subtractObjects: ['vidCube'] },
      { vid: 'vidRect', type: 'rectangle' },
      { vid: 'vidCircle', type: 'circle' },
      { vid: 'vidPlate', type: 'plate', outershell: 'vidRect', innercuts: ['vidCircle', { vid: 'vidRect', depth: 2 }, { depth: 1 }] },
      { vid: 'vidText', type: 'text', fontVid: 'vidFont' },
      { vid: 'vidSvg', type: 'svg', svgVid: 'vidSvgFile' },
      { vid: 'vidRelief', type: 'bumpmesh', imageVid: 'vidPng' },
      { vid: 'vidMesh', type: 'polygons', attachmentVids: ['vidStl', 'vidFremd'] },
      { vid: 'vidInclude', type: 'includepart', attachmentVid: 'vidNested', partvalues: ['={{vidP}}'], partvalueVids: ['vidP'] },
    ],
    attachments: [
      { vid: 'vidFont', filetype: 'font/ttf', filename: 'a.ttf', content: 'AA==' },
      { vid: 'vidSvgFile', filetype: 'image/svg+xml', filename: 'a.svg', content: 'AA==' },
      { vid: 'vidPng', filetype: 'image/png', filename: 'a.png', content: 'AA==' },
      { vid: 'vidStl', filetype: 'model/stl', filename: 'a.stl', content: 'AA==' },
      { vid: 'vidNested', filetype: 'quvo', filename: 'n.zarni', content: { vid: 'vidN', objects: [{ vid: 'vidP', type: 'parameter' }] } },
    ],
  };
}

test('importing a project into itself gives every import a fresh vid and rewires the imports among themselves', async () => {
  const merge = await merger();
  const target = project();
  const untouched = copy(target);
  const result = merge.mergeProject(target, copy(target));
  assert.deepEqual(plain(result), { objects: 12, attachments: 5 });

  // The open document's own objects and attachments stay as they were, and so does its stamp.
  assert.deepEqual(plain(target.objects.slice(0, 12)), untouched.objects);
  assert.deepEqual(plain(target.attachments.slice(0, 5)), untouched.attachments);
  assert.equal(target.lastmodify, 5);

  const imported = target.objects.slice(12);
  const vids = new Map(untouched.objects.map((object, i) => [object.vid, imported[i].vid]));
  const files = new Map(untouched.attachments.map((attachment, i) => [attachment.vid, target.attachments[5 + i].vid]));
  for (const vid of [...vids.values(), ...files.values()]) assert.match(vid, /^vid\d+_[0-9a-z]{1,9}$/);
  assert.equal(new Set([...vids.values(), ...vids.keys()]).size, 24, 'every imported object has a vid of its own');
  assert.equal(new Set([...files.values(), ...files.keys()]).size, 10, 'every imported attachment has a vid of its own');

  const [p, q, cube, sub, , , plate, text, svg, relief, mesh, include] = imported;
  const v = (old) => vids.get(old);
  const f = (old) => files.get(old);
  assert.deepEqual(plain(q.value), { value: `={{${v('vidP')}|2}}*2` }, 'the digit count stays');
  assert.deepEqual(plain(cube.size), { x: `={{${v('vidP')}}}+{{${v('vidQ')}|0}}`, y: '={{vidOther}}', z: `kein {{${v('vidP')}}} Ausdruck` });
  assert.deepEqual(plain(sub.baseObjects), [v('vidCube'), 'vidFremd']);
  assert.deepEqual(plain(sub.subtractObjects), [v('vidCube')]);
  assert.equal(plate.outershell, v('vidRect'));
  assert.deepEqual(plain(plate.innercuts), [v('vidCircle'), { vid: v('vidRect'), depth: 2 }, { depth: 1 }], 'each inner cut keeps its form');
  assert.equal(text.fontVid, f('vidFont'));
  assert.equal(svg.svgVid, f('vidSvgFile'));
  assert.equal(relief.imageVid, f('vidPng'));
  assert.deepEqual(plain(mesh.attachmentVids), [f('vidStl'), 'vidFremd']);
  assert.equal(include.attachmentVid, f('vidNested'));
  assert.deepEqual(plain(include.partvalues), [`={{${v('vidP')}}}`]);
  assert.deepEqual(plain(include.partvalueVids), ['vidP'], 'vids inside the nested project belong to it');
  assert.deepEqual(plain(target.attachments[9].content), untouched.attachments[4].content);
  assert.equal(p.value.value, 2.5);
  assert.deepEqual(Object.keys(plate), Object.keys(untouched.objects[6]), 'no key is added');
});

test('imports whose vids are free keep them, and references to them stay', async () => {
  const merge = await merger();
  const target = { vid: 'vidDoc', objects: [{ vid: 'vidA', type: 'cube' }], attachments: [{ vid: 'vidFont', filetype: 'font/ttf' }] };
  const file = {
    objects: [
      { vid: 'vidA', type: 'parameter', value: { value: 1 } },
      { vid: 'vidB', type: 'cube', size: { x: '={{vidA|3}}', y: '={{vidC}}' } },
      { vid: 'vidC', type: 'parameter', value: { value: 2 } },
      { vid: 'vidU', type: 'union', baseObjects: ['vidA', 'vidB', 'vidC'] },
      { type: 'sphere' },
      'kein Objekt',
      { vid: 'vidT', type: 'text', fontVid: 'vidFont2' },
    ],
  };
  merge.mergeProject(target, file);
  const [, a, b, c, u, sphere, t] = target.objects;
  assert.notEqual(a.vid, 'vidA');
  assert.deepEqual([b.vid, c.vid, u.vid, t.vid], ['vidB', 'vidC', 'vidU', 'vidT']);
  assert.deepEqual(plain(b.size), { x: `={{${a.vid}|3}}`, y: '={{vidC}}' });
  assert.deepEqual(plain(u.baseObjects), [a.vid, 'vidB', 'vidC']);
  assert.match(sphere.vid, /^vid\d+_/, 'an object without a vid gets one');
  assert.equal(target.objects.length, 7, 'an entry that is no object is left out');
  assert.equal(t.fontVid, 'vidFont2');
  assert.deepEqual(plain(target.attachments), [{ vid: 'vidFont', filetype: 'font/ttf' }], 'a file without attachments adds none');
});

test('a vid met twice in one file is replaced the second time, and references follow the last replacement', async () => {
  const merge = await merger();
  const target = { objects: [] };
  merge.mergeProject(target, { objects: [{ vid: 'vidX' }, { vid: 'vidX' }, { vid: 'vidY', baseObjects: ['vidX'] }] });
  const [first, second, user] = target.objects;
  assert.equal(first.vid, 'vidX');
  assert.notEqual(second.vid, 'vidX');
  assert.deepEqual(plain(user.baseObjects), [second.vid]);
});

// ("|" and "}" end a placeholder's vid, so no placeholder can name a vid that holds them.)
test('vids are whole texts: pattern characters in a vid match only that vid', async (t) => {
  const cases = ['vid.1', '(x', 'a+b', '$&', '^vid$', '__proto__', 'vid\\d'];
  for (const vid of cases) {
    await t.test(vid, async () => {
      const merge = await merger();
      const lookalike = vid.replace(/[^A-Za-z0-9]/g, 'X');
      const target = { objects: [{ vid, type: 'parameter' }] };
      merge.mergeProject(target, {
        objects: [
          { vid, type: 'parameter', value: { value: 3 } },
          { vid: lookalike, type: 'parameter', value: { value: 4 } },
          { vid: 'vidUser', type: 'cube', size: { x: `={{${vid}}}+{{${lookalike}}}+{{${vid}|1}}` }, baseObjects: [vid, lookalike] },
        ],
      });
      const [, renamed, kept, user] = target.objects;
      assert.notEqual(renamed.vid, vid);
      assert.equal(kept.vid, lookalike);
      assert.equal(user.size.x, `={{${renamed.vid}}}+{{${lookalike}}}+{{${renamed.vid}|1}}`);
      assert.deepEqual(plain(user.baseObjects), [renamed.vid, lookalike]);
    });
  }
});

test('a file without an object list brings its attachments under free vids', async () => {
  const merge = await merger();
  const target = project();
  const before = copy(target);
  const result = merge.mergeProject(target, { attachments: [{ vid: 'vidFont', filetype: 'image/svg+xml', filename: 'a.svg', content: 'PHN2Zy8+' }, 'kein Anhang'] });
  assert.deepEqual(plain(result), { objects: 0, attachments: 1 });
  assert.deepEqual(plain(target.objects), before.objects);
  const added = target.attachments[target.attachments.length - 1];
  assert.equal(added.filename, 'a.svg');
  assert.notEqual(added.vid, 'vidFont', 'the taken vid is replaced');
  assert.equal(target.attachments.filter((attachment) => attachment.vid === added.vid).length, 1);
});

test('a file that is not a project is refused and the open document stays as it was', async (t) => {
  const cases = [
    ['a list', []],
    ['a number', 5],
    ['null', null],
    ['a record without objects', {}],
    ['objects that are no list', { objects: { vid: 'vidA' } }],
  ];
  for (const [name, file] of cases) {
    await t.test(name, async () => {
      const merge = await merger();
      const target = project();
      const before = copy(target);
      assert.throws(() => merge.mergeProject(target, file));
      assert.deepEqual(plain(target), before);
    });
  }
});
