// The page helper module as the page serves it: closure analysis, binary and ASCII STL, outline
// lists, bounding boxes, byte vectors, and the 3MF packages compared part by part after unzipping.
import test from 'node:test';
import assert from 'node:assert/strict';

import JSZip from 'jszip';
import Module from 'manifold-3d';

import { importStl } from '../../../engine/stl/stlImport.js';
import { modelXmlOfSolid } from '../../../engine/threemf/singleObjectXml.js';
import { engineWithModelXml, importQuvomanifold } from './page-module.mjs';

const helpers = await importQuvomanifold();
const wasm = await Module();
wasm.setup();

const mesh = (numProp, values, triVerts) => ({ numProp, vertProperties: Float32Array.from(values), triVerts: Uint32Array.from(triVerts) });

function boxMesh() {
  const box = wasm.Manifold.cube([1, 1, 1]);
  const result = box.getMesh();
  box.delete();
  return result;
}

test('the module has exactly its eight exports', () => {
  assert.deepEqual(Object.keys(helpers).sort(), [
    'analyzeMeshClosure', 'crossSectionToPolygons', 'manifoldTo3MFBlob', 'meshGLToSTL', 'meshGLToSTLASCII',
    'multiObject3MFBlob', 'polygonsBoundingBox', 'vectorUint8ToBuffer',
  ]);
});

test('closure analysis finds open, over-shared and degenerate edges', () => {
  const box = boxMesh();
  const triangles = [...box.triVerts];
  const [a, b] = triangles;
  // Vertex 8 lies apart from the box; vertex 9 repeats the position of vertex 0.
  const vertProperties = Float32Array.from([...box.vertProperties, 5, 5, 5, ...box.vertProperties.slice(0, 3)]);
  const withTriangles = (list) => ({ numProp: 3, vertProperties, triVerts: Uint32Array.from(list) });
  const cases = [
    ['closed box', triangles, { tris: 12, degenerateTris: 0, boundaryEdges: 0, nonManifoldEdges: 0 }],
    ['box without one face', removeFace(box, triangles), { tris: 10, degenerateTris: 0, boundaryEdges: 4, nonManifoldEdges: 0 }],
    // A fin on the edge a→b: that edge counts once from each direction, the fin's own edges are open.
    ['edge of three faces', [...triangles, a, b, 8], { tris: 13, degenerateTris: 0, boundaryEdges: 2, nonManifoldEdges: 2 }],
    ['degenerate triangle', [...triangles, 0, 9, 1], { tris: 13, degenerateTris: 1, boundaryEdges: 0, nonManifoldEdges: 0 }],
    ['same direction twice', [0, 1, 2, 0, 1, 3], { tris: 2, degenerateTris: 0, boundaryEdges: 5, nonManifoldEdges: 0 }],
  ];
  for (const [name, list, expected] of cases) assert.deepEqual(helpers.analyzeMeshClosure(withTriangles(list)), expected, name);
});

// The box's triangles without the two that lie in the plane x = 0.
function removeFace(box, triangles) {
  const kept = [];
  for (let t = 0; t < triangles.length; t += 3) {
    const corners = triangles.slice(t, t + 3);
    if (!corners.every((v) => box.vertProperties[3 * v] === 0)) kept.push(...corners);
  }
  return kept;
}

test('closure analysis welds at 32-bit precision and reads positions by stride', () => {
  const square = [0, 1, 2, 0, 2, 3];
  // 1 and 1 + 1e-12 are one float; 0 and −0 are one position.
  const doubles = { numProp: 3, vertProperties: Float64Array.from([0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1 + 1e-12, 0, -0]), triVerts: Uint32Array.from([...square, 1, 4, 2]) };
  assert.deepEqual(helpers.analyzeMeshClosure(doubles), { tris: 3, degenerateTris: 1, boundaryEdges: 4, nonManifoldEdges: 0 });
  const coloured = mesh(6, [0, 0, 0, 9, 9, 9, 1, 0, 0, 9, 9, 9, 1, 1, 0, 9, 9, 9, 0, 1, 0, 9, 9, 9], square);
  assert.deepEqual(helpers.analyzeMeshClosure(coloured), { tris: 2, degenerateTris: 0, boundaryEdges: 4, nonManifoldEdges: 0 });
  for (const numProp of [2, 5, undefined]) {
    const odd = mesh(numProp, [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], square);
    assert.deepEqual(helpers.analyzeMeshClosure(odd), { tris: 2, degenerateTris: 0, boundaryEdges: 4, nonManifoldEdges: 0 }, `numProp ${numProp}`);
  }
});

const triangle = mesh(6, [0, 0, 0, 0.5, 0.5, 0.5, 1, 0, 0, 0.5, 0.5, 0.5, -1.5, 1, 0, 0.5, 0.5, 0.5], [0, 1, 2]);

test('binary STL: header, count, unit normal, corners and attribute', () => {
  const bytes = helpers.meshGLToSTL(triangle);
  assert.equal(bytes.length, 134);
  assert.equal(new TextDecoder().decode(bytes.subarray(0, 13)), 'QUVO Manifold');
  assert.ok(bytes.subarray(13, 80).every((byte) => byte === 0));
  const view = new DataView(bytes.buffer);
  // (adding 0 turns the −0 components of normals into 0)
  const floats = (from, count, source = view) => Array.from({ length: count }, (_, i) => source.getFloat32(from + 4 * i, true) + 0);
  assert.equal(view.getUint32(80, true), 1);
  assert.deepEqual(floats(84, 12), [0, 0, 1, 0, 0, 0, 1, 0, 0, -1.5, 1, 0]);
  assert.equal(view.getUint16(132, true), 0);

  const flipped = new DataView(helpers.meshGLToSTL(triangle, true).buffer);
  assert.deepEqual(floats(84, 12, flipped), [0, 0, -1, 0, 0, 0, -1.5, 1, 0, 1, 0, 0]);

  const flat = new DataView(helpers.meshGLToSTL(mesh(3, [0, 0, 0, 1, 1, 1, 2, 2, 2], [0, 1, 2])).buffer);
  assert.deepEqual(floats(84, 3, flat), [0, 0, 0]);

  // Two corners at one position: readers would drop the triangle, so it is not written (in either form).
  const needle = mesh(3, [0, 0, 0, 1, 1, 1, 1, 1, 1], [0, 1, 2, 0, 1, 2]);
  assert.equal(new DataView(helpers.meshGLToSTL(needle).buffer).getUint32(80, true), 0);
  assert.doesNotMatch(helpers.meshGLToSTLASCII(needle), /facet/);

  const empty = helpers.meshGLToSTL(mesh(3, [], []));
  assert.equal(empty.length, 84);
  assert.equal(new DataView(empty.buffer).getUint32(80, true), 0);
});

test('a written binary STL reads back as the same closed solid', () => {
  const { solid, line } = importStl(wasm, helpers.meshGLToSTL(boxMesh()));
  assert.equal(line, '[Maniquvo STL] OK: 12 tris -> 8 verts (dedup) -> manifold');
  assert.equal(solid.volume(), 1);
  solid.delete();
});

test('ASCII STL writes six decimals and no final line feed', () => {
  assert.equal(helpers.meshGLToSTLASCII(triangle), [
    'solid QUVO Manifold',
    '  facet normal 0.000000 0.000000 1.000000',
    '    outer loop',
    '      vertex 0.000000 0.000000 0.000000',
    '      vertex 1.000000 0.000000 0.000000',
    '      vertex -1.500000 1.000000 0.000000',
    '    endloop',
    '  endfacet',
    'endsolid QUVO Manifold',
  ].join('\n'));
  assert.match(helpers.meshGLToSTLASCII(triangle, true), /facet normal 0\.000000 0\.000000 -1\.000000\n    outer loop\n {6}vertex 0\.000000 0\.000000 0\.000000\n {6}vertex -1\.500000/);
  assert.equal(helpers.meshGLToSTLASCII(mesh(3, [], [])), 'solid QUVO Manifold\nendsolid QUVO Manifold');
});

// An engine list (Vector2_double and its rings) that records its release.
function engineList(items, released) {
  return { size: () => items.length, get: (i) => items[i], delete: () => released.push(items) };
}

test('outlines become polygons of at least three points, and their lists are released', () => {
  const released = [];
  const triangleRing = engineList([0, 0, 4, 0, 4, 3], released);
  const shortRing = engineList([0, 0, 1, 1], released);
  const oddRing = engineList([0, 0, 1, 0, 1, 1, 7], released);
  const plainRing = [5, 5, 6, 5, 6, 6, 5, 6];
  const ringItems = [triangleRing, shortRing, oddRing, plainRing];
  const rings = engineList(ringItems, released);
  const engine = { _crossSectionToPolygons: () => rings };
  const outline = { isEmpty: () => false };
  assert.deepEqual(helpers.crossSectionToPolygons(engine, outline), [
    [[0, 0], [4, 0], [4, 3]],
    [[0, 0], [1, 0], [1, 1]],
    [[5, 5], [6, 5], [6, 6], [5, 6]],
  ]);
  assert.equal(released.length, 4, 'the three engine rings and then the list');
  assert.equal(released[3], ringItems);

  assert.deepEqual(helpers.crossSectionToPolygons({}, { isEmpty: () => true }), []);
  assert.deepEqual(helpers.crossSectionToPolygons({}, null), []);
  assert.throws(() => helpers.crossSectionToPolygons({}, outline), { message: 'Modul enthaelt _crossSectionToPolygons nicht.' });
});

test('bounding boxes of polygons', () => {
  assert.deepEqual(helpers.polygonsBoundingBox([]), { min: [0, 0], max: [0, 0] });
  assert.deepEqual(helpers.polygonsBoundingBox(undefined), { min: [0, 0], max: [0, 0] });
  assert.deepEqual(helpers.polygonsBoundingBox([[[1, 2], [-3, 5]], [[4, -1]]]), { min: [-3, -1], max: [4, 5] });
  assert.deepEqual(helpers.polygonsBoundingBox([[]]), { min: [Infinity, Infinity], max: [-Infinity, -Infinity] });
});

test('byte vectors are copied out and released', () => {
  const released = [];
  const bytes = helpers.vectorUint8ToBuffer(engineList([1, 2, 255], released));
  assert.deepEqual(bytes, Uint8Array.from([1, 2, 255]));
  assert.equal(released.length, 1);
  assert.deepEqual(helpers.vectorUint8ToBuffer({ size: () => 1, get: () => 9 }), Uint8Array.from([9]));
  for (const bad of [undefined, null, [1, 2], { size: 3 }]) {
    assert.throws(() => helpers.vectorUint8ToBuffer(bad), { message: 'Expected Vector_uint8 (mit .size()).' });
  }
});

const CONTENT_TYPES = `<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>
</Types>
`;

const RELATIONSHIPS = `<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>
</Relationships>
`;

// Entry names and compression methods from the ZIP file's local headers, in file order.
function zipEntries(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const entries = [];
  for (let at = 0; view.getUint32(at, true) === 0x04034b50;) {
    const nameLength = view.getUint16(at + 26, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 30, at + 30 + nameLength));
    entries.push({ name, method: view.getUint16(at + 8, true) });
    at += 30 + nameLength + view.getUint16(at + 28, true) + view.getUint32(at + 18, true);
  }
  return entries;
}

async function unpacked(blob) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const zip = await JSZip.loadAsync(bytes);
  const texts = {};
  for (const name of Object.keys(zip.files)) texts[name] = await zip.file(name).async('string');
  return { entries: zipEntries(bytes), texts, type: blob.type };
}

const DEFLATE = 8;

test('3MF packages hold the three parts, byte for byte, deflated', async (t) => {
  globalThis.JSZip = JSZip;
  t.after(() => delete globalThis.JSZip);
  const cube = wasm.Manifold.cube([2, 2, 2]);
  const engine = engineWithModelXml((document, vid) => wasm.Manifold.cube([1, vid === 'b' ? 2 : 1, 1]));
  try {
    const single = await unpacked(await helpers.manifoldTo3MFBlob(engine, cube, 'Würfel & Co'));
    const expectedModel = modelXmlOfSolid(cube, 'Würfel & Co');
    assert.deepEqual(single.entries, [
      { name: '[Content_Types].xml', method: DEFLATE },
      { name: '_rels/.rels', method: DEFLATE },
      { name: '3D/3dmodel.model', method: DEFLATE },
    ]);
    assert.deepEqual(single.texts, { '[Content_Types].xml': CONTENT_TYPES, '_rels/.rels': RELATIONSHIPS, '3D/3dmodel.model': expectedModel });
    assert.equal(single.type, 'application/zip');
    assert.ok(expectedModel.includes('name="Würfel &amp; Co"'));

    const named = await unpacked(await helpers.manifoldTo3MFBlob(engine, cube));
    assert.ok(named.texts['3D/3dmodel.model'].includes('name="model"'), 'the default name');

    const parts = [['a', 'Teil A', '#ff0000'], ['b', 'Teil B', '']];
    const multi = await unpacked(await helpers.multiObject3MFBlob(engine, '{"objects": []}', parts, 'ignored'));
    assert.deepEqual(multi.entries.map((entry) => entry.name), ['[Content_Types].xml', '_rels/.rels', '3D/3dmodel.model']);
    assert.equal(multi.texts['[Content_Types].xml'], CONTENT_TYPES);
    assert.equal(multi.texts['_rels/.rels'], RELATIONSHIPS);
    assert.equal(multi.texts['3D/3dmodel.model'], engine._quvoMultiObjectXML('{"objects": []}', parts, 64));
  } finally {
    cube.delete();
  }
});

test('3MF packages fail as rejections with the module texts', async () => {
  const cube = wasm.Manifold.cube([1, 1, 1]);
  const empty = wasm.Manifold.cube([0, 0, 0]);
  const engine = engineWithModelXml(() => null);
  const reject = (call, message) => {
    const promise = call();
    assert.ok(promise instanceof Promise, 'no synchronous throw');
    return assert.rejects(promise, { message });
  };
  try {
    delete globalThis.JSZip;
    await reject(() => helpers.manifoldTo3MFBlob({}, cube), '_quvoModelXML nicht im Modul verfuegbar.');
    await reject(() => helpers.manifoldTo3MFBlob(engine, cube), 'JSZip nicht verfuegbar (im Browser via QUVO3D.html geladen).');
    await reject(() => helpers.multiObject3MFBlob({}, '{}', []), 'JSZip nicht verfuegbar (im Browser via QUVO3D.html geladen).');
    globalThis.JSZip = JSZip;
    await reject(() => helpers.manifoldTo3MFBlob(engine, empty), 'No triangles to export');
    await reject(() => helpers.multiObject3MFBlob(engine, '{}', [['a']]), 'Build3MFMultiObjectXML lieferte leeren String');
    await assert.rejects(helpers.multiObject3MFBlob({}, '{}', [['a']]), TypeError);
  } finally {
    delete globalThis.JSZip;
    cube.delete();
    empty.delete();
  }
});
