// The part of a document that the geometry tool is handed for one object's build: for every object
// of a project that reaches other objects in each way the engine reads them (operands, parameters in
// placeholders and chains of them, an expression that is a vid, a choice list, attachments, a nested
// project with part values, flat objects stacked by their place, a vid held twice), the engine's
// answer to the part is its answer to the whole project, byte for byte; and the part holds only what
// the build reads: one cube of a generated 5,000-cube project alone.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow } from '../../support/page.mjs';
import { loadEngine } from '../../support/engine.mjs';
import { runOperation } from '../../../engine/cli/operations.js';

let window;
let engine;

before(async () => {
  window = await loadBlocksInWindow(['csg-1', 'quvo-utils', 'quvo-project', 'parameter', 'quvo-csg', 'csg-maniquvoinapp-preprocess',
    'csg-maniquvoinapp-scope']);
  engine = await loadEngine();
});

// The text the tool is handed for `vid` of the document, prepared as the engine addon prepares it.
const scopeText = (documentValue, vid) => window.QUVO3D.engineScope.scopeText({ document: documentValue }, vid);
const wholeText = (documentValue) => window.QUVO3D.enginePreprocess.selfContainedText(documentValue);
const build = (json, vid) => runOperation(engine, 'build', JSON.stringify({ jsonStr: json, vid, segments: 24, wantColors: true }));
const outline = (json, vid) => runOperation(engine, 'cross_section', JSON.stringify({ jsonStr: json, vid, segments: 24 }));

const cube = (vid, extra = {}) => ({ vid, type: 'cube', size: { x: 2, y: 2, z: 2 }, ...extra });

const NESTED = {
  objects: [
    { vid: 'q', type: 'parameter', value: { value: 1 }, info: { isimportant: 1 } },
    { vid: 'k', type: 'cube', size: { x: '={{q}}', y: 1, z: 1 } },
  ],
  attachments: [],
};

const PROJECT = {
  name: 'Werkstück',
  vid: 'doc',
  objects: [
    { vid: 'r0', type: 'rectangle', size: { x: 5, y: 3 } },
    { vid: 'w', type: 'parameter', value: { value: '={{v}}*2' } },
    { vid: 'v', type: 'parameter', value: { value: 3 } },
    cube('far', { move: { x: 50 } }),
    cube('a', { size: { x: '={{w}}', y: '={{v|2}}+1', z: 2 } }),
    cube('dup', { move: { z: 9 } }),
    { vid: 'b', type: 'union', baseObjects: ['a', 'dup'], move: { x: 10 } },
    { vid: 'diff', type: 'subtract', baseObjects: ['b'], subtractObjects: ['=far'] },
    { vid: 'c1', type: 'circle', size: { diameter: 4 }, move: { x: 20 } },
    { vid: 'r1', type: 'rectangle', size: { x: 2, y: '={{v}}' }, move: { x: 30 } },
    { vid: 'm', type: 'merge2d', union: ['c1', 'r1'] },
    { vid: 'sl', type: 'slice', outershell: '|other|*b', size: { z: 1 } },
    { vid: 'stl', type: 'polygons', attachmentVids: ['mesh'] },
    { vid: 'inc', type: 'includepart', attachmentVid: 'n', partvalues: ['{{v}}'] },
    cube('dup', { move: { z: -9 } }),
    cube('lonely', { move: { y: 40 } }),
  ],
  attachments: [
    { vid: 'unused', filetype: 'image/png', content: 'AAAA' },
    { vid: 'n', filetype: 'quvo', content: NESTED },
  ],
};

// A closed tetrahedron as binary STL (normals left 0, which readers recompute).
before(() => {
  const corners = [[0, 0, 0], [3, 0, 0], [0, 3, 0], [0, 0, 3]];
  const faces = [[0, 2, 1], [0, 1, 3], [1, 2, 3], [0, 3, 2]];
  const stl = Buffer.alloc(84 + 50 * faces.length);
  stl.writeUInt32LE(faces.length, 80);
  faces.forEach((face, f) => face.flatMap((corner) => corners[corner]).forEach((value, i) => stl.writeFloatLE(value, 84 + 50 * f + 12 + 4 * i)));
  PROJECT.attachments.push({ vid: 'mesh', filetype: 'model/stl', content: stl.toString('base64') });
});

test('each object\'s part of the project gives the engine\'s answer for the whole project', () => {
  const whole = wholeText(PROJECT);
  for (const { vid, type } of PROJECT.objects) {
    const part = scopeText(PROJECT, vid);
    const answer = build(whole, vid);
    assert.equal(JSON.parse(answer).empty, type === 'parameter', `${vid} makes a solid unless it is a parameter`);
    assert.equal(build(part, vid), answer, `build of ${vid}`);
    if (window.QUVO3D.is2DObjectType(type)) assert.equal(outline(part, vid), outline(whole, vid), `outline of ${vid}`);
  }
  assert.equal(scopeText(PROJECT, '_all_'), whole);
});

test('a part holds what its build reads and nothing else', () => {
  const held = (vid) => {
    const part = JSON.parse(scopeText(PROJECT, vid));
    return { objects: part.objects.map((object) => object.vid), attachments: part.attachments.map((attachment) => attachment.vid) };
  };
  const cases = [
    ['lonely', ['lonely'], []],
    ['a', ['w', 'v', 'a'], []],
    ['diff', ['w', 'v', 'far', 'a', 'dup', 'b', 'diff', 'dup'], []],
    ['m', ['v', 'c1', 'r1', 'm'], []],
    ['inc', ['v', 'inc'], ['n']],
    ['stl', ['stl'], ['mesh']],
    ['missing', [], []],
  ];
  for (const [vid, objects, attachments] of cases) assert.deepEqual(held(vid), { objects, attachments }, vid);
  const part = JSON.parse(scopeText(PROJECT, 'r1'));
  assert.deepEqual(part.objects.map((object) => [object.vid, object._flatLayer]), [['v', undefined], ['r1', 2]], 'the third flat object');
  assert.equal(PROJECT.objects[9]._flatLayer, undefined, 'the project keeps its records as they are');
  assert.deepEqual(Object.keys(part), ['name', 'vid', 'objects', 'attachments']);
});

test('the part of one cube of 5,000 is that cube, however large the project', () => {
  const objects = Array.from({ length: 5000 }, (_, i) => cube('c' + i, { name: 'Würfel ' + i, move: { x: (i % 100) * 6, y: Math.floor(i / 100) * 6 } }));
  const project = { name: 'Viele', objects, attachments: [] };
  const request = { document: project };
  const whole = wholeText(project).length;
  for (const vid of ['c0', 'c2500', 'c4999']) {
    const part = window.QUVO3D.engineScope.scopeText(request, vid);
    assert.deepEqual(JSON.parse(part).objects.map((object) => object.vid), [vid]);
    assert.ok(part.length * 1000 < whole, `${part.length} of ${whole} characters`);
  }
});
