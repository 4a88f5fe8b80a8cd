// The bridge from solids to three.js meshes, in a jsdom window with the page's three.js: fan
// triangles with flat normals and vertex colours, one material per alpha and one group per run of
// triangles, a repeated closing corner left out, the default colour, and the bounding length.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow, plain } from '../../support/page.mjs';

let window;
before(async () => {
  window = await loadBlocksInWindow(['csg-1', 'three', 'quvo-three-csg']);
});

// A solid of polygons made inside the window: each {corners, color} (color optional).
function solid(polygons) {
  return window.eval(`CSG.fromPolygons(${JSON.stringify(polygons)}.map(function (p) {
    var polygon = new CSG.Polygon(p.corners.map(function (c) { return new CSG.Vertex(new CSG.Vector3D(c[0], c[1], c[2])); }));
    return p.color ? polygon.setColor(p.color) : polygon;
  }))`);
}

const SQUARE = [[0, 0, 0], [2, 0, 0], [2, 2, 0], [0, 2, 0]];
const WALL = [[0, 0, 0], [0, 0, 2], [2, 0, 2]];

function attribute(geometry, name) {
  return plain(Array.from(geometry.getAttribute(name).array));
}

test('fan triangles, flat normals, vertex colours and the default colour', () => {
  const meshes = window.THREE.CSG.fromCSG(solid([{ corners: SQUARE, color: [1, 0, 0, 1] }, { corners: WALL }]));
  const geometry = meshes.colorMesh.geometry;
  assert.deepEqual(plain(Array.from(geometry.index.array)), [0, 1, 2, 0, 2, 3, 4, 5, 6]);
  assert.deepEqual(attribute(geometry, 'position'), [...SQUARE, ...WALL].flat());
  assert.deepEqual(attribute(geometry, 'normal'), [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0]);
  // The wall has no colour of its own and takes the default green.
  assert.deepEqual(attribute(geometry, 'color'), [1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0]);
  assert.deepEqual(plain(geometry.groups), [{ start: 0, count: 9, materialIndex: 0 }]);
  const [material] = meshes.colorMesh.material;
  assert.equal(material.type, 'MeshPhongMaterial');
  assert.deepEqual([material.color.r, material.color.g, material.color.b, material.vertexColors, material.shininess, material.specular.getHex()], [1, 0, 0, true, 20, 0xcccccc]);
  assert.deepEqual([material.opacity, material.transparent, material.depthWrite], [1, false, true]);
  assert.equal(meshes.wireframe.geometry, geometry);
  assert.deepEqual([meshes.wireframe.material.wireframe, meshes.wireframe.material.color.getHex()], [true, 0]);
  const sphere = geometry.boundingSphere;
  assert.equal(meshes.boundLen, sphere.radius + sphere.center.length());
  assert.ok(meshes.boundLen > 0);

  const blue = window.THREE.CSG.fromCSG(solid([{ corners: WALL }]), [0, 0, 1, 1]);
  assert.deepEqual(attribute(blue.colorMesh.geometry, 'color'), [0, 0, 1, 0, 0, 1, 0, 0, 1]);
});

test('one material per alpha, one group per run, transparent ones without depth writing', () => {
  const meshes = window.THREE.CSG.fromCSG(solid([
    { corners: SQUARE, color: [0, 1, 0, 1] },
    { corners: WALL, color: [0, 0, 1, 0.5] },
    { corners: WALL, color: [1, 0, 0, 0.5] },
    { corners: WALL, color: [0, 1, 0, 1] },
    { corners: WALL, color: [1, 1, 1, 0] },
  ]));
  assert.deepEqual(plain(meshes.colorMesh.geometry.groups), [
    { start: 0, count: 6, materialIndex: 0 },
    { start: 6, count: 6, materialIndex: 1 },
    { start: 12, count: 3, materialIndex: 0 },
    { start: 15, count: 3, materialIndex: 2 },
  ]);
  assert.deepEqual(plain(meshes.colorMesh.material.map((m) => [m.opacity, m.transparent, m.depthWrite])), [[1, false, true], [0.5, true, false], [1, false, false]]);
});

test('a repeated closing corner gives no flat triangle; an empty solid gives an empty grey mesh', () => {
  const closed = window.THREE.CSG.fromCSG(solid([{ corners: [...SQUARE, SQUARE[0]] }]));
  assert.deepEqual(plain(Array.from(closed.colorMesh.geometry.index.array)), [0, 1, 2, 0, 2, 3]);

  const empty = window.THREE.CSG.fromCSG(window.eval('new CSG()'));
  assert.equal(empty.colorMesh.geometry.index.count, 0);
  assert.equal(empty.colorMesh.material.length, 0);
  assert.equal(empty.boundLen, 0);
  assert.throws(() => window.eval('var saved = CSG; CSG = undefined; try { THREE.CSG.fromCSG(saved.cube()); } finally { CSG = saved; }'), /CSG library is not loaded/);
});
