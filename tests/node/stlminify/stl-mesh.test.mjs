// The large-mesh import's STL functions: counting without decoding the triangles, binary and ASCII
// meshes joined on the corner grid, and binary STL written from an indexed mesh.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { binaryStl, openStlMinifyWindow } from './stlminify-window.mjs';

let api;
before(async () => { ({ api } = await openStlMinifyWindow()); });

const ascii = (text) => new TextEncoder().encode(text);
const FACET = 'facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n';

describe('triangle count', () => {
  const cases = [
    ['binary: the header count, not the length', binaryStl({ count: 200001, bytes: 300 }), 200001],
    ['binary shorter than a header', new Uint8Array(83), 0],
    ['binary whose header says "solid", marked binary by its size', binaryStl({ count: 3, header: 'solid made by a CAD program' }), 3],
    ['"solid" header whose size does not match: ASCII without facets', binaryStl({ count: 3, bytes: 300, header: 'solid x' }), 0],
    ['ASCII: "endfacet" is not a facet', ascii('solid a\n' + FACET.repeat(4) + 'endsolid a\n'), 4],
    ['ASCII with leading white space and capitals', ascii('  \n SOLID a\n' + FACET + 'endsolid\n'), 1],
  ];
  for (const [name, bytes, count] of cases) test(name, () => assert.equal(api.countSTLTriangles(bytes), count));

  test('150,000 ASCII facets count as such', () => {
    assert.equal(api.countSTLTriangles(ascii('solid big\n' + FACET.repeat(150000) + 'endsolid big\n')), 150000);
  });
});

describe('meshes', () => {
  test('ASCII corners in every number notation, joined on the grid', () => {
    const text = 'solid n\nfacet normal 0 0 1\nouter loop\nvertex 1e3 -2.5E-1 +3\nvertex .5 0 0\nvertex 5. 1E+1 0\nendloop\nendfacet\n' +
      'facet normal 0 0 1\nouter loop\nvertex 1000.000001 -0.25 3\nvertex 5 10 0\nvertex 0 0 1\nendloop\nendfacet\nendsolid n\n';
    const mesh = api.parseSTLToMesh(ascii(text));
    assert.deepEqual(Array.from(mesh.positions), [1000, -0.25, 3, 0.5, 0, 0, 5, 10, 0, 0, 0, 1]);
    assert.deepEqual(Array.from(mesh.indices), [0, 1, 2, 0, 2, 3]);
  });

  test('binary records beyond the end of the file are not read', () => {
    const bytes = binaryStl({ count: 5, bytes: 84 + 50 * 2 + 49 });
    const view = new DataView(bytes.buffer);
    [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]].forEach((corner, c) => {
      const triangle = Math.floor(c / 3);
      corner.forEach((value, axis) => view.setFloat32(84 + 50 * triangle + 12 + 12 * (c % 3) + 4 * axis, value, true));
    });
    const mesh = api.parseSTLToMesh(bytes);
    assert.equal(mesh.indices.length, 6);
    assert.equal(mesh.positions.length, 12);
    assert.deepEqual(Array.from(mesh.indices), [0, 1, 2, 1, 3, 2]);
  });

  test('keys round halves up, so -0.5 and 0.4 grid steps meet at 0', () => {
    const step = 1 / 100000;
    const mesh = api.indexMesh([-0.5 * step, 0, 0, 0.4 * step, 0, 0, 0.5 * step, 0, 0], null);
    assert.deepEqual(Array.from(mesh.indices), [0, 0, 1]);
    assert.deepEqual(Array.from(api.indexMesh([0, 0, 0, 0.4, 0, 0, 1, 0, 0], [2, 1, 0], 1).indices), [1, 0, 0]);
  });

  test('binary STL written from a mesh reads back, normals unit or, when degenerate, as they are', () => {
    const buffer = api.writeSTLBinary([0, 0, 0, 2, 0, 0, 0, 2, 0, 4, 0, 0], [0, 1, 2, 0, 1, 3, 9]);
    const view = new DataView(buffer);
    assert.equal(buffer.byteLength, 84 + 2 * 50);
    assert.equal(view.getUint32(80, true), 2);
    const floats = (offset) => [0, 1, 2].map((i) => view.getFloat32(offset + 4 * i, true));
    assert.deepEqual(floats(84), [0, 0, 1]);
    assert.deepEqual(floats(84 + 24), [2, 0, 0]);
    assert.deepEqual(floats(134), [0, 0, 0]);
    const back = api.parseSTLToMesh(new Uint8Array(buffer));
    assert.deepEqual(Array.from(back.indices), [0, 1, 2, 0, 1, 3]);
  });
});
