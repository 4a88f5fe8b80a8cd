// Booleans and patterns, run from the assembled page: results by volume and bounds, copies by
// count and by position, mirror axes, stretch factors, that the operation's own placement and
// colour act on the combined result, and the re-tessellation that follows every boolean.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { volume, bounds, colours, pieceCentres, assertClose } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'quvo-utils', 'parameter', 'quvo-csg', 'quvo-watertight']);
const { csgOps } = QUVO3D;

const cube = (vid, [x, y, z], side = 10, extra = {}) => ({ vid, type: 'cube', size: { x: side, y: side, z: side }, move: { x, y, z }, ...extra });
// Members: a and b overlap in a 5 x 10 x 10 slab, c lies apart, u is a unit cube at (10, 0, 0).
const MEMBERS = [
  cube('a', [0, 0, 0]),
  cube('b', [5, 0, 0]),
  cube('c', [30, 0, 0], 2),
  cube('u', [10, 0, 0], 1),
  { vid: 'flat', type: 'rectangle', size: { x: 4, y: 4 } },
];
const run = (operation, resolution) => csgOps({ objects: [...MEMBERS, { vid: 'op', ...operation }] }, 'op', resolution);

test('booleans', async (t) => {
  const cases = [
    { name: 'union', op: { type: 'union', baseObjects: ['a', 'b'] }, volume: 1500, bounds: [[0, 0, 0], [15, 10, 10]] },
    { name: 'union of nothing', op: { type: 'union' }, volume: 0 },
    { name: 'union with a missing member', op: { type: 'union', baseObjects: ['a', 'gone'] }, volume: 1000, warns: true },
    { name: 'subtract', op: { type: 'subtract', baseObjects: ['a'], subtractObjects: ['b'] }, volume: 500, bounds: [[0, 0, 0], [5, 10, 10]] },
    { name: 'subtract of several', op: { type: 'subtract', baseObjects: ['a', 'c'], subtractObjects: ['b', 'u'] }, volume: 508 },
    { name: 'subtract without kept members', op: { type: 'subtract', subtractObjects: ['a'] }, volume: 0 },
    { name: 'subtract without removed members', op: { type: 'subtract', baseObjects: ['a', 'b'] }, volume: 1500 },
    { name: 'intersect', op: { type: 'intersect', baseObjects: ['a'], intersectObjects: ['b'] }, volume: 500, bounds: [[5, 0, 0], [10, 10, 10]] },
    { name: 'intersect with an empty group', op: { type: 'intersect', baseObjects: ['a', 'c'], intersectObjects: [] }, volume: 1008 },
    { name: 'intersect with a member without polygons', op: { type: 'intersect', baseObjects: ['a'], intersectObjects: ['gone'] }, volume: 1000, warns: true },
    { name: 'a flat member is its plate at its stacking height', op: { type: 'union', baseObjects: ['flat'] }, volume: 0.016, bounds: [[0, 0, 0.05], [4, 4, 0.051]] },
    { name: 'the operation is placed as a whole', op: { type: 'union', baseObjects: ['a', 'c'], rotate: { z: 90 }, move: { x: 1 } }, volume: 1008, bounds: [[-9, 0, 0], [1, 32, 10]] },
  ];
  for (const c of cases) {
    await t.test(c.name, (tt) => {
      const warn = tt.mock.method(console, 'warn', () => {});
      const solid = run(c.op);
      assertClose(volume(solid), c.volume, 1e-6);
      if (c.bounds) assert.deepEqual(bounds(solid), c.bounds);
      assert.equal(warn.mock.callCount() > 0, !!c.warns);
    });
  }
});

test('an operation colour replaces its members\' colours unless its alpha is 00', () => {
  const members = [cube('red', [0, 0, 0], 1, { color: { color: '#ff0000' } }), cube('blue', [5, 0, 0], 1, { color: { color: '#0000ff' } })];
  const file = (color) => ({ objects: [...members, { vid: 'op', type: 'union', baseObjects: ['red', 'blue'], color: { color } }] });
  assert.deepEqual(colours(csgOps(file('#00ff00'), 'op')), [JSON.stringify([0, 1, 0, 1])]);
  assert.deepEqual(colours(csgOps(file('#00ff0000'), 'op')).sort(), [JSON.stringify([0, 0, 1, 1]), JSON.stringify([1, 0, 0, 1])]);
});

test('stretch scales its members about the world origin', async (t) => {
  const cases = [
    { name: 'by percent', scale: { x: 200, y: 50, z: 100 }, volume: 1000, bounds: [[0, 0, 0], [20, 5, 10]] },
    { name: 'an Expression factor', scale: { x: '=2*50', y: 100, z: 300 }, volume: 3000, bounds: [[0, 0, 0], [10, 10, 30]] },
    { name: 'a negative factor mirrors', scale: { x: -100, y: 100, z: 100 }, volume: 1000, bounds: [[-10, 0, 0], [0, 10, 10]] },
    { name: 'without a scale record nothing changes', scale: undefined, volume: 1000, bounds: [[0, 0, 0], [10, 10, 10]] },
    { name: 'a missing member of the record scales by 0', scale: { x: 100, y: 100 }, volume: 0, bounds: [[0, 0, 0], [10, 10, 0]] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = run({ type: 'stretch', baseObjects: ['a'], scale: c.scale });
      assertClose(volume(solid), c.volume, 1e-6);
      assert.deepEqual(bounds(solid), c.bounds);
    });
  }
  await t.test('members are scaled one by one and united', () => {
    const solid = run({ type: 'stretch', baseObjects: ['a', 'c'], scale: { x: 50, y: 100, z: 100 } });
    assertClose(volume(solid), 500 + 4);
    assert.deepEqual(bounds(solid), [[0, 0, 0], [16, 10, 10]]);
  });
});

test('mirror reflects the members\' union across an axis', async (t) => {
  const cases = [
    { axis: 'x', bounds: [[-15, 0, 0], [0, 10, 10]] },
    { axis: 'Y', bounds: [[0, -10, 0], [15, 0, 10]] },
    { axis: 'z', bounds: [[0, 0, -10], [15, 10, 0]] },
    { axis: '', bounds: [[-15, 0, 0], [0, 10, 10]] },
    { axis: undefined, bounds: [[-15, 0, 0], [0, 10, 10]] },
  ];
  for (const c of cases) {
    await t.test(String(c.axis), () => {
      const solid = run({ type: 'mirror', baseObjects: ['a', 'b'], mirror: { axis: c.axis, offset: 25 } });
      assertClose(volume(solid), 1500, 1e-6);
      assert.deepEqual(bounds(solid), c.bounds);
    });
  }
  await t.test('another axis warns and gives nothing', (tt) => {
    const warn = tt.mock.method(console, 'warn', () => {});
    assert.equal(run({ type: 'mirror', baseObjects: ['a'], mirror: { axis: 'w' } }).polygons.length, 0);
    assert.deepEqual(warn.mock.calls[0].arguments, ['Invalid mirror axis:', 'w']);
    assert.equal(run({ type: 'mirror', baseObjects: [], mirror: { axis: 'w' } }).polygons.length, 0);
    assert.equal(warn.mock.callCount(), 1, 'without members there is nothing to warn about');
  });
});

test('patterns place their copies', async (t) => {
  const centres = (list) => list.map(([x, y, z]) => [x + 0.5, y + 0.5, z + 0.5]);
  const cases = [
    { name: 'grid', op: { type: 'grid', grid: { rows: 2, columns: 3, x: 5, y: 4 } },
      at: centres([[10, 0, 0], [10, 4, 0], [15, 0, 0], [15, 4, 0], [20, 0, 0], [20, 4, 0]]) },
    { name: 'rectangular grid with width and length for x 0 and a missing y', op: { type: 'rectangularGrid', grid: { rows: 2, columns: 2, x: 0, width: 3, length: 6 } },
      at: centres([[10, 0, 0], [10, 6, 0], [13, 0, 0], [13, 6, 0]]) },
    { name: 'hexagonal grid: odd rows shifted by half a spacing', op: { type: 'hexagonalGrid', grid: { rows: 2, columns: 3, x: 10, y: 10 } },
      at: centres([[10, 0, 0], [15, 10, 0], [20, 0, 0], [25, 10, 0], [30, 0, 0], [35, 10, 0]]) },
    { name: 'a fractional count runs to the next whole number', op: { type: 'grid', grid: { rows: 1, columns: 2.5, x: 3 } },
      at: centres([[10, 0, 0], [13, 0, 0], [16, 0, 0]]) },
    { name: 'no rows, no copies', op: { type: 'grid', grid: { rows: 0, columns: 3, x: 3 } }, at: [] },
    { name: 'array of one sits at (radius, 0, 0)', op: { type: 'array', array: { count: 1, angle: 90, radius: 7 } },
      at: centres([[17, 0, 0]]) },
    { name: 'array over a quarter circle, moved and not turned', op: { type: 'array', array: { count: 3, angle: 90, radius: 20 } },
      at: centres([[10, 20, 0], [10 + 20 * Math.SQRT1_2, 20 * Math.SQRT1_2, 0], [30, 0, 0]]) },
    { name: 'array without a count', op: { type: 'array', array: { radius: 20 } }, at: [] },
    { name: 'radial array of 3 over 180 degrees, rising', op: { type: 'radialArray', grid: { count: 3, angle: 180, height: 4 } },
      at: [[-10.5, -0.5, 4.5], [-0.5, 10.5, 2.5], [10.5, 0.5, 0.5]] },
    { name: 'radial array by instanceCount and degree', op: { type: 'radialArray', grid: { count: 0, instanceCount: 2, degree: 90 } },
      at: [[-0.5, 10.5, 0.5], [10.5, 0.5, 0.5]] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = run({ baseObjects: ['u'], ...c.op });
      const sortedExpected = c.at.map((p) => p.map((v) => Math.round(v * 1e6) / 1e6 + 0))
        .sort((a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2]);
      assert.deepEqual(pieceCentres(solid), sortedExpected);
      assertClose(volume(solid), c.at.length, 1e-6);
    });
  }
  await t.test('8 radial copies over 360 degrees stand at 7 places, the last on the first', () => {
    const solid = run({ type: 'radialArray', baseObjects: ['u'], grid: { count: 8, angle: 360 } });
    assert.equal(pieceCentres(solid).length, 7);
    assertClose(volume(solid), 7, 1e-6);
  });
  await t.test('every member is copied, in list order', () => {
    const solid = run({ type: 'grid', baseObjects: ['u', 'c'], grid: { rows: 1, columns: 2, x: 50 } });
    assert.deepEqual(pieceCentres(solid), [[10.5, 0.5, 0.5], [31, 1, 1], [60.5, 0.5, 0.5], [81, 1, 1]]);
  });
});

test('the re-tessellation after a boolean joins flat faces and leaves a curved surface closed', () => {
  // Two cubes side by side: their tops lie in one plane and become one polygon.
  const joined = csgOps({ objects: [cube('l', [0, 0, 0]), cube('r', [10, 0, 0]), { vid: 'op', type: 'union', baseObjects: ['l', 'r'] }] }, 'op', 32);
  const tops = joined.polygons.filter((polygon) => polygon.plane.normal.z > 1 - 1e-9);
  assert.equal(tops.length, 1);
  assert.equal(volume(joined), 2000);

  // The side of this loft (a circle of 5 to a rounded 40 × 50 rectangle, at 64 segments) holds
  // slivers whose planes agree within the library's tolerance although their corners lie far off
  // each other's plane; rebuilt as one plane they used to leave a long wedge open.
  const doc = {
    objects: [
      { vid: 'bottom', type: 'circle', size: { diameter: 5 }, move: { x: 30, y: 10 } },
      { vid: 'top', type: 'rectangle', size: { x: 40, y: 50, corners: 10 } },
      { vid: 'loft', type: 'loft', bottom: ['bottom'], top: ['top'], size: { height: 30, x: -20, y: 0, rotate: 0, wall: 1 }, move: { x: -90, y: -50, z: 0 } },
    ],
  };
  const loft = csgOps(doc, 'loft', 64);
  const rebuilt = CSG.fromPolygons(loft.polygons).reTesselated();
  const edges = new Map();
  const key = (vertex) => [vertex.pos.x, vertex.pos.y, vertex.pos.z].join(',');
  QUVO3D.watertight.solid(rebuilt).polygons.forEach((triangle) => triangle.vertices.forEach((vertex, k) => {
    const side = `${key(vertex)}>${key(triangle.vertices[(k + 1) % 3])}`;
    edges.set(side, (edges.get(side) || 0) + 1);
  }));
  const open = [...edges].filter(([side, count]) => count !== 1 || edges.get(side.split('>').reverse().join('>')) !== 1);
  assert.deepEqual(open, []);
  assertClose(volume(rebuilt), volume(loft), 1e-6 * volume(loft));
});
