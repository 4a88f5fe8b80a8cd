// Flat outlines and the 2D boolean bridge, run from the assembled page: each flat type's outline by
// area, side count and bounds, the rounded rectangle's radius limits, the merge of outlines with its
// offset, scale, mirror and copies, slices, and the conversions to and from polygon-clipping.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { rings, outlineBounds, assertClose, regularPolygonArea } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'quvo-utils', 'parameter', 'quvo-csg']);
const { csgOps } = QUVO3D;

const doc = (...objects) => ({ vid: 'vidDoc', objects, attachments: [] });
const flat = (file, vid, resolution = 32) => csgOps(file, vid, resolution, '2d');
const square = (vid, x0, y0, side, extra = {}) => ({ vid, type: 'rectangle', size: { x: side, y: side }, move: { x: x0, y: y0, rotate: 0 }, ...extra });

test('rectangles, circles and triangles', async (t) => {
  const cornerArea = (w, h, r, segments) => w * h - 4 * r * r + 4 * (regularPolygonArea(segments, r) / 4);
  const cases = [
    { name: 'rectangle', object: { type: 'rectangle', size: { x: 30, y: 20 } }, area: 600, sides: 4, bounds: [[0, 0], [30, 20]] },
    { name: 'rectangle by width and height', object: { type: 'rectangle', size: { width: 30, height: 20 } }, area: 600, sides: 4 },
    { name: 'rectangle without a size', object: { type: 'rectangle' }, area: 5000, sides: 4 },
    { name: 'rectangle whose x is null', object: { type: 'rectangle', size: { x: null, width: 7, y: 2 } }, area: 200 },
    { name: 'rectangle with x 0', object: { type: 'rectangle', size: { x: 0, y: 20 } }, area: 0, sides: 0 },
    { name: 'rounded rectangle, 32 segments', object: { type: 'rectangle', size: { x: 30, y: 20, corners: 5 } }, area: cornerArea(30, 20, 5, 32), sides: 36, bounds: [[0, 0], [30, 20]] },
    { name: 'rounded rectangle keeps 32 segments at 64', object: { type: 'rectangle', size: { x: 30, y: 20, corners: 5 } }, resolution: 64, sides: 36 },
    { name: 'radius beyond half the short side', object: { type: 'rectangle', size: { x: 30, y: 20, corners: 50 } }, area: cornerArea(30, 20, 9.998, 32), sides: 36 },
    { name: 'radius 0.005 is sharp', object: { type: 'rectangle', size: { x: 30, y: 20, corners: 0.005 } }, area: 600, sides: 4 },
    { name: 'circle of 6 segments', object: { type: 'circle', size: { diameter: 10, segments: 6 } }, area: regularPolygonArea(6, 5), sides: 6, bounds: [[-5, -4.330127], [5, 4.330127]] },
    { name: 'circle at the resolution', object: { type: 'circle', size: { diameter: 10 } }, resolution: 24, area: regularPolygonArea(24, 5), sides: 24 },
    { name: 'circle without a diameter', object: { type: 'circle', size: { segments: 4 } }, area: regularPolygonArea(4, 25) },
    { name: 'quadrilateral', object: { type: 'triangle2d', size: { x: 100, y: 50, width: 30 } }, area: 3250, sides: 4, rings: [[[0, 0], [100, 0], [30, 50], [0, 50]]] },
    { name: 'right triangle', object: { type: 'triangle2d', size: { x: 100, y: 50 } }, area: 2500, sides: 3 },
    { name: 'triangle with y 0', object: { type: 'triangle2d', size: { x: 100, y: 0 } }, area: 0, sides: 0 },
    { name: 'placed: turned, then moved', object: { type: 'rectangle', size: { x: 30, y: 20 }, move: { x: 5, y: 1, rotate: 90 } }, area: 600, bounds: [[-15, 1], [5, 31]] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const outline = flat(doc({ vid: 'x', ...c.object }), 'x', c.resolution);
      assert.ok(outline instanceof CAG);
      if (c.area !== undefined) assertClose(outline.area(), c.area, 1e-6);
      if (c.sides !== undefined) assert.equal(outline.sides.length, c.sides);
      if (c.bounds) assert.deepEqual(outlineBounds(outline), c.bounds);
      if (c.rings) {
        const [ring] = rings(outline);
        const start = ring.findIndex(([x, y]) => x === 0 && y === 0);
        assert.deepEqual(ring.slice(start).concat(ring.slice(0, start)), c.rings[0]);
      }
    });
  }
  await t.test('a circle of 6 segments has a corner at (radius, 0)', () => {
    const [ring] = rings(flat(doc({ vid: 'x', type: 'circle', size: { diameter: 10, segments: 6 } }), 'x'));
    assert.ok(ring.some(([x, y]) => x === 5 && y === 0));
  });
});

test('the rounded rectangle of the library is replaced with its limits', () => {
  const outline = CAG.roundedRectangle({ center: [0, 0], radius: [-2, 1], roundradius: 5, resolution: 8 });
  assert.deepEqual(outlineBounds(outline), [[-2, -1], [2, 1]]);
  assert.equal(outline.sides.length, 4 + 4 * 2);
  assert.equal(CAG.roundedRectangle({ corner1: [0, 0], corner2: [4, 2], roundradius: 0.009 }).sides.length, 4);
  assert.throws(() => CAG.roundedRectangle({ center: [0, 0], corner1: [0, 0] }),
    /roundedRectangle: should either give a radius and center parameter, or a corner1 and corner2 parameter/);
});

test('merged outlines', async (t) => {
  const members = [
    square('a', 0, 0, 10),
    square('b', 5, 0, 10),
    square('c', 0, 5, 10),
    { vid: 'round', type: 'rectangle', size: { x: 30, y: 20, corners: 5 } },
    { vid: 'box', type: 'cube', size: { x: 100, y: 100, z: 1 } },
  ];
  const cases = [
    { name: 'union', merge: { union: ['a', 'b'] }, area: 150 },
    { name: 'union minus subtract', merge: { union: ['a', 'b'], subtract: ['c'] }, area: 100 },
    { name: 'union and intersect', merge: { union: ['a'], intersect: ['b', 'c'] }, area: 75 },
    { name: 'only subtract operands show their union', merge: { subtract: ['a', 'b'] }, area: 150 },
    { name: 'only intersect operands show their union', merge: { intersect: ['a', 'c'] }, area: 150 },
    { name: 'a solid operand is ignored', merge: { union: ['a', 'box'] }, area: 100 },
    { name: 'missing operands are ignored', merge: { union: ['a', 'nobody'] }, area: 100 },
    { name: 'no operand gives an empty outline', merge: { union: ['box'] }, area: 0, zOffset: undefined },
    { name: 'a merge that lists itself ignores itself', merge: { vid: 'self', union: ['a', 'self'] }, area: 100 },
    { name: 'grown by an offset', merge: { union: ['a'], size: { offset: 1 } }, area: [143.0, Math.PI + 140] },
    { name: 'shrunk to nothing', merge: { union: ['tiny'], size: { offset: -3 } }, extra: [square('tiny', 0, 0, 4)], area: 0, zOffset: undefined },
    { name: 'scaled', merge: { union: ['a'], size: { scalex: 200, scaley: 0 } }, area: 200, bounds: [[0, 0], [20, 10]] },
    { name: 'mirrored in x', merge: { union: ['a'], size: { mirror: 'x' } }, area: 100, bounds: [[-10, 0], [0, 10]] },
    { name: 'mirrored in y by an Expression', merge: { union: ['a'], size: { mirror: '=y' } }, area: 100, bounds: [[0, -10], [10, 0]] },
    { name: 'a capital X is no mirror', merge: { union: ['a'], size: { mirror: 'X' } }, bounds: [[0, 0], [10, 10]] },
    { name: 'placed after merging', merge: { union: ['a'], move: { x: 3, y: 4, rotate: 180 } }, bounds: [[-7, -6], [3, 4]] },
    { name: 'a rounded operand follows the resolution', merge: { union: ['round'] }, resolution: 64, sides: 4 + 4 * 16 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const vid = c.merge.vid || 'm';
      const file = doc(...members, ...(c.extra || []), { vid, type: 'merge2d', ...c.merge });
      const outline = flat(file, vid, c.resolution);
      if (Array.isArray(c.area)) assert.ok(outline.area() > c.area[0] && outline.area() < c.area[1], `area ${outline.area()}`);
      else if (c.area !== undefined) assertClose(outline.area(), c.area, 1e-6);
      if (c.bounds) assert.deepEqual(outlineBounds(outline), c.bounds);
      if (c.sides) assert.equal(outline.sides.length, c.sides);
      if ('zOffset' in c) assert.equal(outline._zOffset, c.zOffset);
      // The merge stands last: the flat objects before it and itself.
      else assertClose(outline._zOffset, 0.05 * file.objects.filter((o) => QUVO3D.is2DObjectType(o.type)).length, 1e-12);
    });
  }
  await t.test('merges that lead back to one on the path ignore it', () => {
    const file = doc(square('a', 0, 0, 10), square('b', 20, 0, 10),
      { vid: 'm1', type: 'merge2d', union: ['a', 'm2'] },
      { vid: 'm2', type: 'merge2d', union: ['b', 'm1'] });
    assertClose(flat(file, 'm1').area(), 200);
    assertClose(flat(file, 'm2').area(), 200);
  });
});

test('copies of a merged outline', async (t) => {
  // A 2 x 2 square beside the origin, so that turned copies do not touch.
  const piece = square('p', 10, -1, 2);
  const cases = [
    { name: '6 radial copies over 360 degrees: 5 positions', size: { copies: 'radial', copiesCount: 6 }, pieces: 5 },
    { name: '6 radial copies over 300 degrees: 6 positions', size: { copies: 'radial', copiesCount: 6, copiesDegree: 300 }, pieces: 6 },
    { name: 'a radial count of 0 is one copy', size: { copies: 'radial', copiesCount: 0 }, pieces: 1 },
    { name: 'grid', size: { copies: 'grid', copiesRows: 2, copiesColumns: 3, copiesX: 5, copiesY: 5 }, corners: [[10, -1], [15, -1], [20, -1], [10, 4], [15, 4], [20, 4]] },
    { name: 'hex with spacing 10', size: { copies: 'hex', copiesRows: 2, copiesColumns: 2 }, corners: [[10, -1], [20, -1], [15, 9], [25, 9]] },
    { name: 'an unknown setting makes no copies', size: { copies: 'spiral', copiesCount: 6 }, pieces: 1 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const outline = flat(doc(piece, { vid: 'm', type: 'merge2d', union: ['p'], size: c.size }), 'm');
      const polygons = QUVO3D.bridge2d.toMultiPolygon(outline);
      if (c.pieces) {
        assert.equal(polygons.length, c.pieces);
        assertClose(outline.area(), 4 * c.pieces, 1e-6);
      }
      if (c.corners) {
        const corners = polygons.map((polygon) => {
          const xs = polygon[0].map((point) => point[0]);
          const ys = polygon[0].map((point) => point[1]);
          return [Math.round(Math.min(...xs) * 1e6) / 1e6, Math.round(Math.min(...ys) * 1e6) / 1e6];
        });
        const sort = (list) => [...list].sort((a, b) => a[1] - b[1] || a[0] - b[0]);
        assert.deepEqual(sort(corners), sort(c.corners));
      }
    });
  }
});

test('slices cut their shell solid with its placement', (t) => {
  const cuts = [];
  QUVO3D.engrave = {
    sliceToCAG: (solid, z) => {
      cuts.push({ z, minZ: solid.getBounds()[0].z });
      return CAG.rectangle({ corner1: [0, 0], corner2: [3, 3] });
    },
  };
  t.after(() => delete QUVO3D.engrave);
  const file = doc(
    { vid: 'box', type: 'cube', size: { x: 5, y: 5, z: 5 }, move: { x: 0, y: 0, z: 7 } },
    { vid: 's', type: 'slice', outershell: 'box', size: { z: 9 }, move: { x: 1, y: 0, rotate: 0 } },
    { vid: 'atZero', type: 'slice', outershell: 'box' },
    { vid: 'ofSlice', type: 'slice', outershell: 's' },
    { vid: 'noShell', type: 'slice', outershell: '' },
  );
  const outline = flat(file, 's');
  assert.deepEqual(cuts, [{ z: 9, minZ: 7 }]);
  assert.deepEqual(outlineBounds(outline), [[1, 0], [4, 3]]);
  assert.equal(outline._zOffset, 0.05);
  flat(file, 'atZero');
  assert.equal(cuts[1].z, 0);
  for (const vid of ['ofSlice', 'noShell']) {
    const empty = flat(file, vid);
    assert.equal(empty.sides.length, 0, vid);
    assert.equal(empty._zOffset, undefined, vid);
  }
  delete QUVO3D.engrave;
  assert.equal(flat(file, 's').sides.length, 0, 'without the engraving module a slice is empty');
});

test('the bridge to polygon-clipping', async (t) => {
  const ccw = [[0, 0], [2, 0], [2, 2], [0, 2]];
  await t.test('ring area and point test', () => {
    assert.equal(QUVO3D.bridge2d.ringArea2(ccw), 8);
    assert.equal(QUVO3D.bridge2d.ringArea2([...ccw].reverse()), -8);
    assert.equal(QUVO3D.rings.pointInRing(1, 1, ccw), true);
    assert.equal(QUVO3D.rings.pointInRing(3, 1, ccw), false);
  });
  await t.test('rings nest into polygons with holes', () => {
    const outer = CAG.rectangle({ corner1: [0, 0], corner2: [10, 10] });
    const hole = CAG.rectangle({ corner1: [2, 2], corner2: [8, 8] });
    const island = CAG.rectangle({ corner1: [4, 4], corner2: [6, 6] });
    const outline = outer.subtract(hole).union(island);
    const polygons = QUVO3D.bridge2d.toMultiPolygon(outline);
    const areas = polygons.map((polygon) => polygon.map((ring) => Math.abs(QUVO3D.bridge2d.ringArea2(ring)) / 2));
    assert.deepEqual(areas.sort((a, b) => b[0] - a[0]), [[100, 36], [4]]);
  });
  await t.test('multipolygons become outlines with outer rings counter-clockwise and holes clockwise', () => {
    const closedClockwise = [[0, 0], [0, 10], [10, 10], [10, 0], [0, 0]];
    const hole = [[2, 2], [8, 2], [8, 8], [2, 8], [2, 2 + 1e-13]];
    const outline = QUVO3D.bridge2d.fromMultiPolygon([[closedClockwise, hole], [[[20, 0], [21, 0]]]]);
    assertClose(outline.area(), 64);
    assert.equal(outline.sides.length, 8);
  });
  await t.test('booleans with and without polygon-clipping agree', () => {
    const a = CAG.rectangle({ corner1: [0, 0], corner2: [10, 10] });
    const b = CAG.rectangle({ corner1: [5, 5], corner2: [15, 15] });
    const c = CAG.rectangle({ corner1: [0, 8], corner2: [2, 20] });
    const areas = () => ({
      union: QUVO3D.bridge2d.bool2d('union', a, [b, c]).area(),
      subtract: QUVO3D.bridge2d.bool2d('subtract', a, [b, c]).area(),
      intersect: QUVO3D.bridge2d.bool2d('intersect', a, [b]).area(),
      emptyUnion: QUVO3D.bridge2d.bool2d('union', new CAG(), []).sides.length,
    });
    const expected = { union: 100 + 75 + 20, subtract: 100 - 25 - 4, intersect: 25, emptyUnion: 0 };
    assert.equal(QUVO3D.bridge2d.hasPC(), true);
    const withClipping = areas();
    const saved = globalThis.polygonClipping;
    delete globalThis.polygonClipping;
    try {
      assert.equal(QUVO3D.bridge2d.hasPC(), false);
      for (const [key, value] of Object.entries(areas())) assertClose(value, expected[key], 1e-6, 'library ' + key);
    } finally {
      globalThis.polygonClipping = saved;
    }
    for (const [key, value] of Object.entries(withClipping)) assertClose(value, expected[key], 1e-6, 'polygon-clipping ' + key);
    assert.equal(QUVO3D.bridge2d.bool2d('intersect', a, [new CAG()]).sides.length, 0, 'nothing in common with an empty outline');
    assert.equal(QUVO3D.bridge2d.bool2d('subtract', new CAG(), [a]).sides.length, 0);
    assertClose(QUVO3D.bridge2d.bool2d('subtract', a, [new CAG()]).area(), 100);
  });
  await t.test('offsets grow and shrink with round corners', () => {
    const a = CAG.rectangle({ corner1: [0, 0], corner2: [10, 10] });
    assertClose(QUVO3D.bridge2d.offsetCAG(a, 0, 32).area(), 100);
    assert.equal(QUVO3D.bridge2d.offsetCAG(null, 2, 32), null);
    assertClose(QUVO3D.bridge2d.offsetCAG(a, -2, 32).area(), 36, 1e-6);
    const grown = QUVO3D.bridge2d.offsetCAG(a, 1, 4).area();
    assertClose(grown, 100 + 40 + regularPolygonArea(8, 1), 1e-6, 'at least 8 segments');
  });
  await t.test('an offset whose sides do not close is chained into rings', () => {
    // A 4 x 4 square with a 1 x 1 hole, and a stray side that leads nowhere.
    const side = (x0, y0, x1, y1) => new CAG.Side(new CAG.Vertex(new CSG.Vector2D(x0, y0)), new CAG.Vertex(new CSG.Vector2D(x1, y1)));
    const broken = CAG.fromSides([
      side(0, 0, 4, 0), side(4, 0, 4, 4), side(4, 4, 0, 4), side(0, 4, 0, 0),
      side(10, 10, 11, 11),
      side(1, 1, 1, 2), side(1, 2, 2, 2), side(2, 2, 2, 1), side(2, 1, 1, 1),
    ]);
    assert.throws(() => broken.getOutlinePaths(), /Area is not closed/);
    const repaired = QUVO3D.bridge2d.offsetCAG({ expand: () => broken }, 1, 32);
    assert.notEqual(repaired, broken);
    assertClose(repaired.area(), 15, 1e-9);
    assert.deepEqual(outlineBounds(repaired), [[0, 0], [4, 4]]);
    assert.equal(QUVO3D.bridge2d.toMultiPolygon(repaired).length, 1);
  });
});

test('rings nest by containment whatever their order, also among many shapes', async (t) => {
  const box = (x, y, w, h) => [[x, y], [x + w, y], [x + w, y + h], [x, y + h]];
  const area = (ring) => Math.abs(globalThis.CAG.ringArea2(ring)) / 2;
  const filled = (multipolygon) => multipolygon.reduce((sum, polygon) => sum + polygon.reduce((inner, ring, k) => inner + (k === 0 ? 1 : -1) * area(ring), 0), 0);
  const boxes = new Map();
  const boxOf = (ring) => {
    if (!boxes.has(ring)) boxes.set(ring, [0, 1].map((axis) => [Math.min(...ring.map((p) => p[axis])), Math.max(...ring.map((p) => p[axis]))]));
    return boxes.get(ring);
  };
  const boxesMeet = (a, b) => [0, 1].every((axis) => boxOf(a)[axis][0] <= boxOf(b)[axis][1] && boxOf(b)[axis][0] <= boxOf(a)[axis][1]);
  // A ring contains another when it is larger and their common part is the other whole, as
  // polygon-clipping measures it.
  const contains = (outer, inner) => outer !== inner && area(outer) > area(inner) && boxesMeet(outer, inner) &&
    Math.abs(filled(globalThis.polygonClipping.intersection([outer], [inner])) - area(inner)) <= 1e-9 * area(inner);
  // Depth by containment; a hole joins the smallest container of one depth less. Polygons in the
  // order of their outer rings, holes in ring order, as ring indices.
  const reference = (list) => {
    const holders = list.map((ring) => list.filter((other) => contains(other, ring)));
    const depth = (ring) => holders[list.indexOf(ring)].length;
    const parent = list.map((ring, i) => {
      if (holders[i].length % 2 === 0) return null;
      const candidates = holders[i].filter((other) => depth(other) === holders[i].length - 1);
      return candidates.reduce((best, other) => (!best || area(other) < area(best) ? other : best), null);
    });
    const polygons = list.filter((ring, i) => !parent[i]).map((ring) => [ring]);
    list.forEach((ring, i) => { if (parent[i]) polygons.find((polygon) => polygon[0] === parent[i]).push(ring); });
    return polygons.map((polygon) => polygon.map((ring) => list.indexOf(ring)));
  };
  const cases = {
    'a frame with two holes, an island in one, and a shape beside it': [box(0, 0, 10, 10), box(1, 1, 3, 3), box(5, 5, 4, 4), box(6, 6, 1, 1), box(20, 0, 2, 2)],
    'a hole listed before its polygon': [box(1, 1, 2, 2), box(0, 0, 5, 5)],
    'an island in a hole in a ring, listed from the inside out': [box(4, 4, 2, 2), box(2, 2, 6, 6), box(0, 0, 10, 10)],
    'rings inside rings, three deep, beside each other': [box(0, 0, 9, 9), box(1, 1, 7, 7), box(2, 2, 5, 5), box(3, 3, 1, 1), box(5, 5, 1, 1), box(12, 0, 9, 9), box(13, 1, 7, 7)],
    'a hole whose first point lies on its outline': [[[0, 5], [5, 2], [5, 8]], box(0, 0, 10, 10)],
    'rings that cross are both filled': [box(0, 0, 4, 4), box(2, 2, 4, 4)],
    'a grid of 400 separate squares with holes, the holes first': Array.from({ length: 400 }, (_, i) => [box((i % 20) * 3 + 0.5, Math.floor(i / 20) * 3 + 0.5, 1, 1), box((i % 20) * 3, Math.floor(i / 20) * 3, 2, 2)]).flat(),
  };
  for (const [name, list] of Object.entries(cases)) {
    await t.test(name, () => {
      const nested = QUVO3D.rings.nestRings(list);
      assert.deepEqual(nested.map((polygon) => polygon.map((ring) => list.indexOf(ring))), reference(list));
      // Every order of the rings covers the same area: reversed, and from the middle on.
      const covered = (rings) => filled(globalThis.polygonClipping.union(...QUVO3D.rings.nestRings(rings)));
      const expected = covered(list);
      for (const order of [[...list].reverse(), list.map((ring, i) => list[(i + Math.floor(list.length / 2)) % list.length])]) {
        assertClose(covered(order), expected, 1e-9 * expected);
      }
    });
  }
});

test('a union in groups covers what one union of all polygons covers', () => {
  const square = (x, y, s) => [[[x, y], [x + s, y], [x + s, y + s], [x, y + s]]];
  const polygons = [square(0, 0, 2), square(1, 1, 2), square(10, 0, 1), square(11, 0, 1), square(20, 20, 3), square(30, 0, 1)];
  const area = (multipolygon) => multipolygon.reduce((sum, polygon) => sum + polygon.reduce((inner, ring, k) => inner + (k === 0 ? 1 : -1) * Math.abs(globalThis.CAG.ringArea2(ring)) / 2, 0), 0);
  const grouped = QUVO3D.bridge2d.unionInGroups(polygons);
  const whole = globalThis.polygonClipping.union(...polygons);
  assert.equal(grouped.length, whole.length);
  assertClose(area(grouped), area(whole), 1e-9);
  assertClose(area(grouped), 4 + 4 - 1 + 2 + 9 + 1, 1e-9);
});
