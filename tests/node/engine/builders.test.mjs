// The shape builders as the page interface offers them, on the real engine module: the sizes,
// bounds and point counts of every primitive, outline, outline operation, sweep, loft and threaded
// rod, and the degenerate inputs that give empty results.
import test from 'node:test';
import assert from 'node:assert/strict';

import { assertClose, loadEngine, outlineFacts, solidFacts } from '../../support/engine.mjs';

const m = await loadEngine();

const regularArea = (n, r) => (n / 2) * r * r * Math.sin((2 * Math.PI) / n);
// An outline of area A whose centroid lies at radius R, revolved in n steps: every point runs on a
// regular n-gon, which gives Pappus' volume with n sin(2π / n) in place of 2π.
const revolvedVolume = (n, area, radius) => n * Math.sin((2 * Math.PI) / n) * area * radius;

// A list of the library's outline type holding the outlines, which are freed.
function outlineList(...outlines) {
  const list = new m.Vector_crossSection();
  for (const outline of outlines) {
    list.push_back(outline);
    outline.delete();
  }
  return list;
}

function pointList(points) {
  const list = new m.Vector2_double();
  for (const point of points) {
    const numbers = new m.Vector_f64();
    for (const value of point) numbers.push_back(value);
    list.push_back(numbers);
    numbers.delete();
  }
  return list;
}

test('solids from numbers have their sizes, placement and segment counts', () => {
  const librarySphere = m.Manifold.sphere(5);
  const defaultSphereVertices = librarySphere.numVert();
  librarySphere.delete();
  const cases = [
    ['box from the origin', () => m._quvoCube(10, 20, 30, 0, false, 0), { volume: 6000, bounds: [[0, 0, 0], [10, 20, 30]], numVert: 8 }],
    ['centred box', () => m._quvoCube(10, 20, 30, 0, true, 0), { volume: 6000, bounds: [[-5, -10, -15], [5, 10, 15]] }],
    // Top 6 × 16: (h / 6) (A0 + A1 + 4 Amid) = 5 (200 + 96 + 4 · 8 · 18).
    ['frustum', () => m._quvoCube(10, 20, 30, 2, false, 0), { volume: 4360, bounds: [[0, 0, 0], [10, 20, 30]], numVert: 8 }],
    ['centred frustum stays on z = 0', () => m._quvoCube(10, 20, 30, 2, true, 0), { volume: 4360, bounds: [[-5, -10, 0], [5, 10, 30]] }],
    // The inset is cut to 5 - 0.002, leaving a top of 0.004 × 10.004.
    ['frustum with too large an inset', () => m._quvoCube(10, 20, 30, 100, false, 0), { volume: 5 * (200 + 0.004 * 10.004 + 4 * 5.002 * 15.002) }],
    ['cylinder', () => m._quvoCylinder(10, 5, 0, 6), { volume: regularArea(6, 5) * 5, bounds: [[-5, -4.330127, 0], [5, 4.330127, 5]], numVert: 12 }],
    ['cylinder tapered beyond its diameter is a cone', () => m._quvoCylinder(10, 6, 12, 8), { volume: regularArea(8, 5) * 2, numVert: 9 }],
    ['cone', () => m._quvoCone(10, 6, 8), { volume: regularArea(8, 5) * 2, bounds: [[-5, -5, 0], [5, 5, 6]], numVert: 9 }],
    ['sphere of 2 segments takes the library count', () => m._quvoSphere(10, 2), { bounds: [[-5, -5, -5], [5, 5, 5]], numVert: defaultSphereVertices }],
    ['sphere of 8 segments', () => m._quvoSphere(10, 8), { numVert: 18 }],
    ['torus', () => m._quvoTorus(20, 4, 8), { volume: revolvedVolume(8, regularArea(8, 2), 10), bounds: [[-12, -12, -2], [12, 12, 2]], numVert: 64 }],
    ['triangle prism: legs along x and z, depth along y', () => m._quvoTriangle3D(4, 3, 5, 0), { volume: 30, bounds: [[0, 0, 0], [4, 5, 3]], numVert: 6 }],
    ['screw with 7 segments uses 64 per turn', () => m._quvoMetricScrew(8, 10, 1.25, 7), { bounds: [[-4, -4, 0], [4, 4, 10]], sameAs: () => m._quvoMetricScrew(8, 10, 1.25, 64) }],
    ['screw too fine for a tooth is a plain rod', () => m._quvoMetricScrew(1, 10, 1.25, 16), { volume: regularArea(16, 0.5) * 10, numVert: 32 }],
  ];
  for (const [name, make, expected] of cases) {
    const facts = solidFacts(make());
    if (expected.volume !== undefined) assertClose(assert, facts.volume, expected.volume, 1e-6 * Math.max(1, expected.volume), name);
    if (expected.bounds) assert.deepEqual(facts.bounds, expected.bounds, name);
    if (expected.numVert) assert.equal(facts.numVert, expected.numVert, name);
    if (expected.sameAs) {
      const other = solidFacts(expected.sameAs());
      assert.equal(facts.numVert, other.numVert, name);
      assertClose(assert, facts.volume, other.volume, 1e-9, name);
    }
  }
});

// The rod's radius runs through the tooth profile once per pitch: up a flank over 5/16 of it, along
// the crest over 1/8, down the other flank over 5/16 and along the root over the last quarter.
// Taken round in n segments its volume is the n-gon's share of π times the mean square radius.
function threadVolume(diameter, length, pitch, segments) {
  const major = diameter / 2;
  const minor = (diameter - 1.0825317547305482 * pitch) / 2;
  const flank = (minor * minor + minor * major + major * major) / 3;
  const meanSquare = (10 / 16) * flank + (2 / 16) * major * major + (4 / 16) * minor * minor;
  return (segments / 2) * Math.sin((2 * Math.PI) / segments) * meanSquare * length;
}

test('the threaded rod has the volume of its profile, one closed piece cut to its length', () => {
  // Lengths of whole and broken turns, pitches that the run-out below the rod does and does not
  // divide, a rod shorter than one turn of its helix, and a count below 8 that means 64.
  const cases = [[8, 10, 1.25, 32, 32], [8, 20, 1.25, 96, 96], [3, 7.3, 0.5, 24, 24], [4, 5, 0.7, 16, 16], [20, 3, 2.5, 40, 40], [8, 10, 1.25, 7, 64]];
  for (const [diameter, length, pitch, segments, perTurn] of cases) {
    const name = `M${diameter} × ${length}, pitch ${pitch}, ${segments} segments`;
    const rod = m._quvoMetricScrew(diameter, length, pitch, segments);
    const genus = rod.genus();
    const facts = solidFacts(rod);
    assertClose(assert, facts.volume, threadVolume(diameter, length, pitch, perTurn), 1e-3 * facts.volume, name);
    assert.deepEqual(facts.bounds, [[-diameter / 2, -diameter / 2, 0], [diameter / 2, diameter / 2, length]], name);
    assert.equal(genus, 0, name);
  }
});

test('degenerate numbers give empty solids', () => {
  const cases = [
    m._quvoMetricScrew(0, 10, 1, 16), m._quvoMetricScrew(8, 0, 1, 16), m._quvoMetricScrew(8, 10, 0, 16),
    m._quvoExtrudeTwist(m._quvoCircle(0, 8), 10, 0, 1, 0),
  ];
  for (const solid of cases) assert.equal(solidFacts(solid).empty, true);
});

test('outlines from numbers and points', () => {
  const cases = [
    ['rectangle is centred', () => m._quvoRectangle(40, 20, 0, 32), { area: 800, bounds: [[-20, -10], [20, 10]], numVert: 4 }],
    ['corner radius below 0.01 stays sharp', () => m._quvoRectangle(40, 20, 0.009, 32), { area: 800, numVert: 4 }],
    // Four quarter circles of 8 segments each: the corners lose (4 - 8 sin(π/4)) r² against the
    // full square of the radius.
    ['rounded corners', () => m._quvoRectangle(40, 20, 3, 32), { area: 800 - (4 - regularArea(32, 1)) * 9, bounds: [[-20, -10], [20, 10]], numVert: 36 }],
    ['corner radius is limited to half the smaller side less 0.002', () => m._quvoRectangle(40, 20, 100, 32), { area: 800 - (4 - regularArea(32, 1)) * 9.998 ** 2, bounds: [[-20, -10], [20, 10]] }],
    ['circle', () => m._quvoCircle(10, 6), { area: regularArea(6, 5), numVert: 6 }],
    ['triangle', () => m._quvoTriangle2D(4, 3, 0), { area: 6, bounds: [[0, 0], [4, 3]], numVert: 3 }],
    ['trapezoid with a top width', () => m._quvoTriangle2D(4, 3, 2), { area: 9, numVert: 4 }],
    ['polygon skips points of one number and ignores a third', () => m._quvoPolygon2D(pointList([[0, 0], [7], [4, 0, 9], [4, 3]])), { area: 6, numVert: 3 }],
    ['polygon of no point', () => m._quvoPolygon2D(pointList([[1]])), { empty: true }],
  ];
  for (const [name, make, expected] of cases) {
    const facts = outlineFacts(make());
    if (expected.empty) {
      assert.equal(facts.empty, true, name);
      continue;
    }
    assertClose(assert, facts.area, expected.area, 1e-6, name);
    if (expected.bounds) assert.deepEqual(facts.bounds, expected.bounds, name);
    if (expected.numVert) assert.equal(facts.numVert, expected.numVert, name);
  }
});

test('outline operations', () => {
  const square = () => m._quvoRectangle(10, 10, 0, 0);
  const far = () => m._quvoTranslate2D(square(), 20, 0);
  const cases = [
    ['union', () => m._quvoUnion2D(outlineList(square(), far())), { area: 200, bounds: [[-5, -5], [25, 5]] }],
    ['union of none', () => m._quvoUnion2D(outlineList()), { empty: true }],
    ['difference', () => m._quvoDifference2D(square(), outlineList(m._quvoTranslate2D(square(), 5, 0))), { area: 50, bounds: [[-5, -5], [0, 5]] }],
    ['difference of none is a copy', () => m._quvoDifference2D(square(), outlineList()), { area: 100 }],
    ['intersection', () => m._quvoIntersection2D(square(), m._quvoTranslate2D(square(), 5, 5)), { area: 25, bounds: [[0, 0], [5, 5]] }],
    ['scale', () => m._quvoScale2D(square(), 2, 0.5), { area: 100, bounds: [[-10, -2.5], [10, 2.5]] }],
    ['rotation about the origin', () => m._quvoRotate2D(far(), 90), { area: 100, bounds: [[-5, 15], [5, 25]] }],
    ['square join', () => m._quvoOffset2D(square(), 1, 0, 2, 16), { area: 143.3137085 }],
    ['round join', () => m._quvoOffset2D(square(), 1, 1, 2, 16), { sameAs: () => m._quvoOffset2D(square(), 1, 7, 2, 16) }],
    ['miter join', () => m._quvoOffset2D(square(), 1, 2, 2, 16), { area: 144 }],
    // Bevel cuts each corner straight across at the offset distance: 144 less four half squares.
    ['bevel join', () => m._quvoOffset2D(square(), 1, 3, 2, 16), { area: 142 }],
    ['negative join types are round', () => m._quvoOffset2D(square(), 1, -1, 2, 16), { sameAs: () => m._quvoOffset2D(square(), 1, 1, 2, 16) }],
  ];
  for (const [name, make, expected] of cases) {
    const facts = outlineFacts(make());
    if (expected.empty) {
      assert.equal(facts.empty, true, name);
      continue;
    }
    if (expected.sameAs) {
      const other = outlineFacts(expected.sameAs());
      assert.deepEqual(facts, other, name);
      continue;
    }
    assertClose(assert, facts.area, expected.area, 1e-6, name);
    if (expected.bounds) assert.deepEqual(facts.bounds, expected.bounds, name);
  }
});

// The library's list of rings, each a list of [x, y] points.
function polygons(...rings) {
  const list = new m.Vector3_double();
  for (const ring of rings) {
    const points = pointList(ring);
    list.push_back(points);
    points.delete();
  }
  return list;
}

test('text and drawing outlines take polygons of three points or more', () => {
  const square = [[0, 0], [2, 0], [2, 2], [0, 2]];
  assert.equal(outlineFacts(m._quvoTextToCrossSection(polygons(square, [[5, 5], [6, 6]]))).area, 4);
  assert.equal(outlineFacts(m._quvoTextToCrossSection(polygons([[5, 5], [6, 6]]))).empty, true);
  assert.deepEqual(outlineFacts(m._quvoSvgToCrossSection(polygons(square), 3)).bounds, [[0, 0], [6, 6]]);
  assert.equal(outlineFacts(m._quvoSvgToCrossSection(polygons(square), 1)).area, 4);
});

test('sweeps, slices and lofts', () => {
  const square = () => m._quvoRectangle(10, 10, 0, 0);
  const ring = () => m._quvoTranslate2D(square(), 20, 0);
  const cube = m._quvoCube(10, 10, 10, 0, true, 0);
  const cases = [
    ['lathe', () => m._quvoLathe(outlineList(ring()), outlineList(), 16), { volume: revolvedVolume(16, 100, 20), bounds: [[-25, -25, -5], [25, 25, 5]] }],
    ['lathe minus a cut', () => m._quvoLathe(outlineList(ring()), outlineList(m._quvoTranslate2D(m._quvoRectangle(10, 4, 0, 0), 20, 0)), 16), { ratio: 0.6 }],
    ['lathe without outlines', () => m._quvoLathe(outlineList(), outlineList(ring()), 16), { empty: true }],
    ['lathe of overlapping outlines is their union', () => m._quvoLathe(outlineList(ring(), m._quvoTranslate2D(ring(), 5, 0)), outlineList(), 16), { volume: revolvedVolume(16, 150, 22.5), bounds: [[-30, -30, -5], [30, 30, 5]] }],
    ['lathe of an outline with a hole', () => m._quvoLathe(outlineList(m._quvoTextToCrossSection(polygons([[15, -5], [25, -5], [25, 5], [15, 5]], [[18, -2], [18, 2], [22, 2], [22, -2]]))), outlineList(), 16), { volume: revolvedVolume(16, 84, 20) }],
    ['lathe of an outline across the axis keeps its side x >= 0', () => m._quvoLathe(outlineList(square()), outlineList(), 16), { volume: revolvedVolume(16, 50, 2.5), bounds: [[-5, -5, -5], [5, 5, 5]] }],
    ['lathe of an outline beyond the axis is empty', () => m._quvoLathe(outlineList(m._quvoTranslate2D(square(), -20, 0)), outlineList(), 16), { empty: true }],
    ['lathe whose cut takes everything', () => m._quvoLathe(outlineList(ring()), outlineList(m._quvoRectangle(100, 100, 0, 0)), 16), { empty: true }],
    ['twisted extrusion', () => m._quvoExtrudeTwist(square(), 10, 90, 5, 0), { bounds: [[-7.071068, -7.071068, 0], [7.071068, 7.071068, 10]], numVert: 4 * 6 + 4 }],
    ['twisted extrusion of no height', () => m._quvoExtrudeTwist(square(), 0, 90, 5, 0), { empty: true }],
    ['loft between equal squares is a box', () => m._quvoLoft(square(), square(), 10, 0, 0, 0, 0), { volume: 1000, bounds: [[-5, -5, 0], [5, 5, 10]], numVert: 8 }],
    ['loft with a moved top', () => m._quvoLoft(square(), square(), 10, 3, 0, 0, 0), { volume: 1000, bounds: [[-5, -5, 0], [8, 5, 10]] }],
    // 3 and 4 points have 12 as common multiple: 12 points per ring.
    ['loft from a triangle to a square', () => m._quvoLoft(m._quvoTriangle2D(4, 3, 0), square(), 10, 0, 0, 0, 0), { numVert: 24 }],
    // 600 and 601 points would need 360,600 each: both are resampled to 512.
    ['loft between rings of 600 and 601 points', () => m._quvoLoft(m._quvoCircle(10, 600), m._quvoCircle(10, 601), 10, 0, 0, 0, 0), { numVert: 1024 }],
    ['loft to nothing', () => m._quvoLoft(square(), m._quvoCircle(0, 8), 10, 0, 0, 0, 0), { empty: true }],
    ['loft of no height', () => m._quvoLoft(square(), square(), 0, 0, 0, 0, 0), { empty: true }],
  ];
  for (const [name, make, expected] of cases) {
    const facts = solidFacts(make());
    assert.equal(facts.empty, Boolean(expected.empty), name);
    if (expected.volume !== undefined) assertClose(assert, facts.volume, expected.volume, 1e-6 * expected.volume, name);
    if (expected.ratio !== undefined) {
      const whole = solidFacts(m._quvoLathe(outlineList(ring()), outlineList(), 16));
      assertClose(assert, facts.volume / whole.volume, expected.ratio, 1e-9, name);
    }
    if (expected.bounds) assert.deepEqual(facts.bounds, expected.bounds, name);
    if (expected.numVert) assert.equal(facts.numVert, expected.numVert, name);
  }
  assert.deepEqual(outlineFacts(m._quvoSliceToCrossSection(cube, 2)).bounds, [[-5, -5], [5, 5]]);
  assert.equal(outlineFacts(m._quvoSliceToCrossSection(cube, 20)).empty, true);
  cube.delete();
});

test('a loft of outlines with holes keeps the holes, and a loft to a point-free side is empty', () => {
  const frame = () => m._quvoDifference2D(m._quvoRectangle(20, 20, 0, 0), outlineList(m._quvoRectangle(10, 10, 0, 0)));
  const hollow = solidFacts(m._quvoLoft(frame(), frame(), 5, 0, 0, 0, 0));
  assertClose(assert, hollow.volume, 300 * 5, 1e-6);
  // An L-shaped outline is not star-shaped from every corner; its caps still close the solid.
  const corner = () => m._quvoPolygon2D(pointList([[0, 0], [10, 0], [10, 2], [2, 2], [2, 10], [0, 10]]));
  assertClose(assert, solidFacts(m._quvoLoft(corner(), corner(), 5, 0, 0, 0, 0)).volume, 36 * 5, 1e-6);
});
