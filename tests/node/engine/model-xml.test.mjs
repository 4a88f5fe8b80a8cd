// The engine's 3MF model text, compared byte for byte: one solid with and without colours, names
// and colour texts from outside, and several parts of a project with shared colour groups.
import test from 'node:test';
import assert from 'node:assert/strict';

import Module from 'manifold-3d';

import { multiObjectModelXml } from '../../../engine/threemf/multiObjectXml.js';
import { modelXmlOfMesh, modelXmlOfSolid } from '../../../engine/threemf/singleObjectXml.js';

const HEAD = '<?xml version="1.0" encoding="UTF-8"?><model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02" xmlns:m="http://schemas.microsoft.com/3dmanufacturing/material/2015/02"><resources>';

const mesh = (numProp, values, triVerts) => ({ numProp, vertProperties: new Float32Array(values), triVerts: new Uint32Array(triVerts) });

// One triangle whose corners carry the given colours (r, g, b each).
const colouredTriangle = (...colours) => mesh(6, colours.flatMap((colour, i) => [i, i === 2 ? 1 : 0, 0, ...colour]), [0, 1, 2]);

const TRIANGLE_VERTICES = '<vertices><vertex x="0" y="0" z="0"/><vertex x="1" y="0" z="0"/><vertex x="2" y="1" z="0"/></vertices>';

test('a solid without colours: object 1, no colour group, shortest coordinates', () => {
  const tetrahedron = mesh(3, [10, 0.1, 0, 123456789.4, 0.00001, 0, 0, 1, 0, -0.5, 0, 2.25], [0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2]);
  assert.equal(modelXmlOfMesh(tetrahedron, 'Teil'), HEAD +
    '<object id="1" type="model" name="Teil"><mesh><vertices>' +
    '<vertex x="10" y="0.1" z="0"/><vertex x="123456790" y="1e-05" z="0"/><vertex x="0" y="1" z="0"/><vertex x="-0.5" y="0" z="2.25"/>' +
    '</vertices><triangles>' +
    '<triangle v1="0" v2="2" v3="1"/><triangle v1="0" v2="1" v3="3"/><triangle v1="1" v2="2" v3="3"/><triangle v1="0" v2="3" v3="2"/>' +
    '</triangles></mesh></object></resources><build><item objectid="1"/></build></model>');
});

test('one colour for the whole solid becomes the object colour', () => {
  assert.equal(modelXmlOfMesh(colouredTriangle([0.5, 1.7, -0.2], [0.5, 1, 0], [0.5, 1, 0]), 'c'), HEAD +
    '<m:colorgroup id="1"><m:color color="#80FF00"/></m:colorgroup>' +
    '<object id="2" type="model" name="c" pid="1" pindex="0"><mesh>' + TRIANGLE_VERTICES +
    '<triangles><triangle v1="0" v2="1" v3="2"/></triangles></mesh></object></resources><build><item objectid="2"/></build></model>');
});

test('several colours become per-triangle colours of the core format', () => {
  // Corner colours averaged: (0 + 0 + 1) / 3 × 255 = 85 = 0x55.
  const twoTriangles = mesh(6, [
    0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 2, 1, 0, 1, 0, 0,
    0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 2, 1, 1, 0, 0, 1,
  ], [3, 4, 5, 0, 1, 2]);
  assert.equal(modelXmlOfMesh(twoTriangles, 'm'), HEAD +
    '<m:colorgroup id="1"><m:color color="#0000FF"/><m:color color="#550055"/></m:colorgroup>' +
    '<object id="2" type="model" name="m" pid="1" pindex="0"><mesh><vertices>' +
    '<vertex x="0" y="0" z="0"/><vertex x="1" y="0" z="0"/><vertex x="2" y="1" z="0"/>' +
    '<vertex x="0" y="0" z="1"/><vertex x="1" y="0" z="1"/><vertex x="2" y="1" z="1"/></vertices><triangles>' +
    '<triangle v1="3" v2="4" v3="5" pid="1" p1="0"/><triangle v1="0" v2="1" v3="2" pid="1" p1="1"/>' +
    '</triangles></mesh></object></resources><build><item objectid="2"/></build></model>');
});

test('copies of a vertex that colours split are written once; triangles without area are left out', () => {
  // Two triangles of a square, one red and one blue: the kernel gives the diagonal's ends one copy
  // per colour (vertices 4 and 5 are 0 and 2 again) and names the copies in its merge vectors.
  const square = mesh(6, [
    0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1,
  ], [0, 1, 2, 4, 5, 3]);
  square.mergeFromVert = new Uint32Array([4, 5]);
  square.mergeToVert = new Uint32Array([0, 2]);
  assert.equal(modelXmlOfMesh(square, 's'), HEAD +
    '<m:colorgroup id="1"><m:color color="#FF0000"/><m:color color="#0000FF"/></m:colorgroup>' +
    '<object id="2" type="model" name="s" pid="1" pindex="0"><mesh><vertices>' +
    '<vertex x="0" y="0" z="0"/><vertex x="1" y="0" z="0"/><vertex x="1" y="1" z="0"/><vertex x="0" y="1" z="0"/></vertices><triangles>' +
    '<triangle v1="0" v2="1" v3="2" pid="1" p1="0"/><triangle v1="0" v2="2" v3="3" pid="1" p1="1"/>' +
    '</triangles></mesh></object></resources><build><item objectid="2"/></build></model>');

  // A tetrahedron whose corner 4 is corner 3 again at the file's precision: the sliver (1, 3, 4)
  // goes, and its neighbour across the edge 3-4 takes corner 3, so the surface stays closed.
  const tetrahedron = mesh(3, [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1], [0, 2, 1, 0, 1, 3, 1, 4, 3, 1, 2, 4, 0, 3, 2, 2, 3, 4]);
  const xml = modelXmlOfMesh(tetrahedron, 't');
  assert.equal((xml.match(/<vertex /g) || []).length, 4);
  assert.ok(xml.includes('<triangles><triangle v1="0" v2="2" v3="1"/><triangle v1="0" v2="1" v3="3"/>' +
    '<triangle v1="1" v2="2" v3="3"/><triangle v1="0" v2="3" v3="2"/></triangles>'), xml);
  assert.equal(modelXmlOfMesh(mesh(3, [0, 0, 0, 1, 0, 0, 1, 0, 0], [0, 1, 2]), 'x'), '', 'nothing with area left');
});

test('names are escaped and characters XML forbids are replaced', () => {
  const name = 'a&b<c>"d\'e\x01f\tü😀\uD800';
  const xml = modelXmlOfMesh(mesh(3, [0, 0, 0, 1, 0, 0, 2, 1, 0], [0, 1, 2]), name);
  assert.ok(xml.includes(' name="a&amp;b&lt;c&gt;&quot;d&apos;e\uFFFDf\tü😀\uFFFD"'), xml);
});

test('meshes the writer cannot use give the empty text; odd property counts read as positions', () => {
  assert.equal(modelXmlOfMesh(mesh(3, [0, 0, 0, 1, 0, 0], [0, 1]), 'x'), '');
  assert.equal(modelXmlOfMesh(mesh(6, [0, 0], [0, 0, 0]), 'x'), '');
  const expected = modelXmlOfMesh(mesh(3, [0, 0, 0, 1, 0, 0, 2, 1, 0], [0, 1, 2]), 'x');
  assert.equal(modelXmlOfMesh(mesh(2, [0, 0, 0, 1, 0, 0, 2, 1, 0], [0, 1, 2]), 'x'), expected);
  assert.equal(modelXmlOfMesh(mesh(6, [0, 0, 0, 1, 0, 0, 2, 1, 0], [0, 1, 2]), 'x'), expected);
});

test('a Manifold solid is written from its mesh', async () => {
  const wasm = await Module();
  wasm.setup();
  const cube = wasm.Manifold.cube([1, 2, 3]);
  const xml = modelXmlOfSolid(cube, 'Würfel');
  cube.delete();
  assert.equal((xml.match(/<vertex /g) || []).length, 8);
  assert.equal((xml.match(/<triangle /g) || []).length, 12);
  assert.ok(xml.includes('<object id="1" type="model" name="Würfel">'));
  assert.ok(xml.includes('<vertex x="1" y="2" z="3"/>'));
});

// Stand-ins for the pipeline's solids: they hand out a prepared mesh and record their release.
function fakeBuilder(meshes) {
  const calls = [];
  const build = (document, vid) => {
    calls.push({ vid, document });
    const part = meshes[vid];
    if (part instanceof Error) throw part;
    if (!part) return null;
    return { getMesh: () => part, delete: () => calls.push({ deleted: vid }) };
  };
  return { build, calls };
}

const plainTriangle = mesh(3, [0, 0, 0, 1, 0, 0, 2, 1, 0], [0, 1, 2]);
const objectOf = (id, name, extra = '') => `<object id="${id}" name="${name}" type="model"${extra}><mesh>${TRIANGLE_VERTICES}<triangles><triangle v1="0" v2="1" v3="2"/></triangles></mesh></object>`;

test('parts of a project share colour groups by exact colour text', () => {
  const { build, calls } = fakeBuilder({
    lower: plainTriangle,
    upper: plainTriangle,
    red: colouredTriangle([1, 0, 0], [1, 0, 0], [1, 0, 0]),
    none: plainTriangle,
    broken: new Error('build failed'),
    tiny: mesh(3, [0, 0, 0], [0, 0]),
    mixed: mesh(6, [
      0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 1,
      0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 2, 1, 1, 1, 0, 0,
    ], [0, 1, 2, 3, 4, 5]),
  });
  const parts = [
    ['lower', 'A & B', '#ff0000'],
    'not a part',
    [],
    ['', 'no vid', '#00ff00'],
    ['broken', 'x', '#123456'],
    ['upper', 'B', '#FF0000'],
    ['tiny', 't', '#abcdef'],
    ['red', 'R', ''],
    ['none'],
    ['mixed', 'M', '#000000'],
  ];
  const projectJson = JSON.stringify({ objects: [{ vid: 'p', type: 'parameter', value: { value: '=2*3' } }] });
  const xml = multiObjectModelXml(projectJson, parts, build);
  assert.equal(xml, HEAD +
    '<m:colorgroup id="1"><m:color color="#ff0000"/></m:colorgroup>' +
    '<m:colorgroup id="2"><m:color color="#FF0000"/></m:colorgroup>' +
    '<m:colorgroup id="3"><m:color color="#FF0000"/><m:color color="#0000FF"/></m:colorgroup>' +
    objectOf(4, 'A &amp; B', ' pid="1"') + objectOf(5, 'B', ' pid="2"') +
    objectOf(6, 'R', ' pid="2"') + objectOf(7, '') +
    '<object id="8" name="M" type="model" pid="3" pindex="1"><mesh><vertices>' +
    '<vertex x="0" y="0" z="0"/><vertex x="1" y="0" z="0"/><vertex x="2" y="1" z="0"/>' +
    '<vertex x="0" y="0" z="1"/><vertex x="1" y="0" z="1"/><vertex x="2" y="1" z="1"/></vertices><triangles>' +
    '<triangle v1="0" v2="1" v3="2" pid="3" p1="1"/><triangle v1="3" v2="4" v3="5" pid="3" p1="0"/>' +
    '</triangles></mesh></object></resources><build>' +
    '<item objectid="4"/><item objectid="5"/><item objectid="6"/><item objectid="7"/><item objectid="8"/></build></model>');

  const built = calls.filter((call) => call.vid);
  assert.deepEqual(built.map((call) => call.vid), ['lower', 'broken', 'upper', 'tiny', 'red', 'none', 'mixed']);
  assert.ok(built.every((call) => call.document === built[0].document), 'one document for all parts');
  assert.equal(built[0].document.objects[0].value.value, '6', 'the document is prepared');
  assert.deepEqual(calls.filter((call) => call.deleted).map((call) => call.deleted), ['lower', 'upper', 'tiny', 'red', 'none', 'mixed']);
});

test('parts without colours are numbered from 1', () => {
  const { build } = fakeBuilder({ a: plainTriangle, b: plainTriangle });
  assert.equal(multiObjectModelXml('{}', [['a', 'A'], ['b', 'B', '']], build), HEAD + objectOf(1, 'A') + objectOf(2, 'B') +
    '</resources><build><item objectid="1"/><item objectid="2"/></build></model>');
});

test('a project without usable parts gives the empty text', () => {
  const { build } = fakeBuilder({ a: plainTriangle, broken: new Error('no') });
  const json = '{"objects": []}';
  assert.equal(multiObjectModelXml(json, 'a', build), '');
  assert.equal(multiObjectModelXml(json, [['', 'name', '#ffffff']], build), '');
  assert.equal(multiObjectModelXml(json, [['missing'], ['broken']], build), '');
  assert.equal(multiObjectModelXml('{not json', [['a']], build), '');
  assert.notEqual(multiObjectModelXml(json, [['a']], build), '');
});
