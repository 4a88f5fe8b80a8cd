// Written 3MF packages opened by lib3mf, an independent reader of the format, in its strict mode (every
// warning an error): geometry, names, object colours and per-triangle colours must come back as
// written. The packages are kept below the test output folder.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import JSZip from 'jszip';
import Module from 'manifold-3d';

import { REPO_DIR, testOutputPath } from '../../support/page.mjs';
import { engineWithModelXml, importQuvomanifold } from './page-module.mjs';

const READ3MF = path.join(process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build'), 'test-tools/read3mf');

const helpers = await importQuvomanifold();
const wasm = await Module();
wasm.setup();
globalThis.JSZip = JSZip;

async function readBack(blob, fileName) {
  const file = testOutputPath(fileName);
  fs.writeFileSync(file, new Uint8Array(await blob.arrayBuffer()));
  return JSON.parse(execFileSync(READ3MF, [file, '--strict'], { encoding: 'utf8' }));
}

// Both helpers free the solid they start from.
function coloured(solid, [r, g, b]) {
  const result = solid.setProperties(3, (out) => {
    out[0] = r;
    out[1] = g;
    out[2] = b;
  });
  solid.delete();
  return result;
}

function box(size, offset = [0, 0, 0]) {
  const cube = wasm.Manifold.cube(size);
  const moved = cube.translate(offset);
  cube.delete();
  return moved;
}

function united(first, second) {
  const result = first.add(second);
  first.delete();
  second.delete();
  return result;
}

// What a reader should see of a solid: its corners and triangles as written.
function geometryOf(solid) {
  const { numProp, vertProperties, triVerts } = solid.getMesh();
  const vertices = [];
  for (let at = 0; at < vertProperties.length; at += numProp) vertices.push([...vertProperties.subarray(at, at + 3)]);
  const triangles = [];
  for (let t = 0; t < triVerts.length; t += 3) triangles.push([...triVerts.subarray(t, t + 3)]);
  return { vertices, triangles };
}

const asFloats = (vertices) => vertices.map((vertex) => vertex.map((value) => Math.fround(value)));

test('one plain solid with a difficult name', async () => {
  const solid = box([2, 3, 4.1], [0.1, -0.2, 0.3]);
  const model = await readBack(await helpers.manifoldTo3MFBlob(engineWithModelXml(), solid, 'Box & <1> "x"\x01'), 'engine-plain.3mf');
  assert.equal(model.ok, true, model.message);
  assert.deepEqual(model.warnings, []);
  assert.equal(model.objects.length, 1);
  const [object] = model.objects;
  const expected = geometryOf(solid);
  assert.equal(object.name, 'Box & <1> "x"\uFFFD');
  assert.deepEqual(asFloats(object.vertices), expected.vertices);
  assert.deepEqual(object.triangles, expected.triangles);
  assert.equal(object.objectColor, null);
  assert.deepEqual(model.build, [object.id]);
  solid.delete();
});

test('a solid of one colour and a solid of two', async () => {
  const red = coloured(box([1, 1, 1]), [1, 0, 0]);
  const blue = coloured(box([1, 1, 1], [3, 0, 0]), [0, 0, 1]);
  const uniform = await readBack(await helpers.manifoldTo3MFBlob(engineWithModelXml(), red, 'rot'), 'engine-uniform.3mf');
  assert.equal(uniform.ok, true, uniform.message);
  assert.equal(uniform.objects[0].objectColor, '#FF0000FF');
  assert.ok(uniform.objects[0].triangleColors.every((colour) => colour === '#FF0000FF'));

  const both = united(red, blue);
  const mixed = await readBack(await helpers.manifoldTo3MFBlob(engineWithModelXml(), both, 'zwei'), 'engine-mixed.3mf');
  assert.equal(mixed.ok, true, mixed.message);
  const [object] = mixed.objects;
  const { vertices, triangles } = geometryOf(both);
  const expectedColours = triangles.map((corners) => (vertices[corners[0]][0] < 2 ? '#FF0000FF' : '#0000FFFF'));
  assert.deepEqual(object.triangleColors, expectedColours);
  assert.equal(new Set(expectedColours).size, 2);
  both.delete();
});

test('several parts of a project with their colours', async () => {
  const solids = {
    red: () => coloured(box([1, 1, 1]), [1, 0, 0]),
    plain: () => box([1, 2, 1], [2, 0, 0]),
    bare: () => box([1, 1, 3], [4, 0, 0]),
    mixed: () => united(coloured(box([1, 1, 1], [6, 0, 0]), [1, 0, 0]), coloured(box([1, 1, 1], [8, 0, 0]), [0, 1, 0])),
  };
  const engine = engineWithModelXml((document, vid) => solids[vid]());
  const parts = [['red', 'Rot', '#00ff00'], ['plain', 'Blau', '#3498db'], ['bare', 'Ohne', ''], ['mixed', 'Bunt', '']];
  const model = await readBack(await helpers.multiObject3MFBlob(engine, '{"objects": []}', parts, 'projekt'), 'engine-parts.3mf');
  assert.equal(model.ok, true, model.message);
  assert.deepEqual(model.warnings, []);
  assert.deepEqual(model.objects.slice(0, 3).map((object) => [object.name, object.objectColor, object.triangles.length]), [
    ['Rot', '#FF0000FF', 12],
    ['Blau', '#3498DBFF', 12],
    ['Ohne', null, 12],
  ]);
  const mixed = model.objects[3];
  assert.equal(mixed.name, 'Bunt');
  assert.equal(mixed.objectColor, mixed.triangleColors[0], 'the default colour is that of the first triangle');
  assert.deepEqual(new Set(mixed.triangleColors), new Set(['#FF0000FF', '#00FF00FF']));
  assert.deepEqual(model.build, model.objects.map((object) => object.id));
});
