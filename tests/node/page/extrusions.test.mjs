// Solids made out of outlines, run from the assembled page: the loft (ring matching, subdivision
// and resampling, start alignment, tilt, unmatched rings, the side-by-side fallback, walls), the
// tapered box, the straight and twisted extrusion, the torus (also with a tube wider than its
// centre circle) and the triangle wedge. Volumes and faces are the ones only the right surfaces
// give: a misaligned or twisted loft loses volume, a tube crossing the axis sweeps through itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { volume, bounds, assertClose, regularPolygonArea } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'quvo-utils', 'parameter', 'quvo-csg']);
const { csgOps } = QUVO3D;

const square = (x, y, side) => CAG.rectangle({ corner1: [x, y], corner2: [x + side, y + side] });
const isWall = (polygon) => Math.abs(polygon.plane.normal.z) < 1 - 1e-9;
const walls = (solid) => solid.polygons.filter(isWall);
const rectangle = (vid, x, y, w, h) => ({ vid, type: 'rectangle', size: { x: w, y: h }, move: { x, y } });

// [[minX, minY], [maxX, maxY]] of the faces of a solid that face up (+1) or down (-1) at a height.
function faceBounds(solid, z, facing) {
  const points = solid.polygons
    .filter((polygon) => Math.abs(polygon.plane.normal.z - facing) < 1e-9)
    .flatMap((polygon) => polygon.vertices.map((vertex) => vertex.pos))
    .filter((pos) => Math.abs(pos.z - z) < 1e-9);
  const round = (value) => Math.round(value * 1e6) / 1e6 + 0;
  return [
    [round(Math.min(...points.map((p) => p.x))), round(Math.min(...points.map((p) => p.y)))],
    [round(Math.max(...points.map((p) => p.x))), round(Math.max(...points.map((p) => p.y)))],
  ];
}

test('the loft joins two outlines', async (t) => {
  // Quadrilateral cross-section of a tilted square prism: (0, 0), (s, 0), (s cos θ, h + s sin θ), (0, h).
  const tiltedSection = (s, h, degrees) => {
    const angle = (degrees * Math.PI) / 180;
    return (s * (h + s * Math.sin(angle)) + s * Math.cos(angle) * h) / 2;
  };
  const cases = [
    {
      name: 'a square shifted by 10 gives a sheared prism without twist',
      bottom: square(0, 0, 10), top: square(0, 0, 10), options: { height: 5, offsetX: 10 },
      volume: 500, bounds: [[0, 0, 0], [20, 10, 5]], walls: 8,
    },
    {
      name: 'a square turned by a quarter and shifted still pairs corner with corner',
      bottom: square(0, 0, 10), top: square(-5, -5, 10).rotateZ(90).translate([5, 5]), options: { height: 4, offsetX: -3, offsetY: 7 },
      volume: 400, bounds: [[-3, 0, 0], [10, 17, 4]],
    },
    {
      name: 'square to a circle of 32: every square edge split into 8, 64 wall triangles',
      bottom: square(-5, -5, 10), top: CAG.circle({ radius: 5, resolution: 32 }), options: { height: 5 },
      walls: 64, bounds: [[-5, -5, 0], [5, 5, 5]],
    },
    {
      name: 'rings of 45 and 64 points are resampled to 512',
      bottom: CAG.circle({ radius: 5, resolution: 45 }), top: CAG.circle({ radius: 5, resolution: 64 }), options: { height: 5 },
      walls: 1024,
    },
    {
      name: 'a tilt of 30 degrees lifts positive y about the line y = 0 at the top',
      bottom: square(0, 0, 10), top: square(0, 0, 10), options: { height: 5, rotate: 30 },
      volume: tiltedSection(10, 5, 30) * 10, bounds: [[0, 0, 0], [10, 10, 10]],
    },
    {
      name: 'a shifted top is tilted about y = 0, not about its own centre',
      bottom: square(0, 0, 10), top: square(0, 0, 10), options: { height: 5, offsetY: 10, rotate: 30 },
      bounds: [[0, 0, 0], [10, 20 * Math.cos(Math.PI / 6), 15]],
    },
    {
      name: 'a negative tilt lifts the points with negative y',
      bottom: square(0, -10, 10), top: square(0, -10, 10), options: { height: 5, rotate: -30 },
      volume: tiltedSection(10, 5, 30) * 10, bounds: [[0, -10, 0], [10, 0, 10]],
    },
    {
      name: 'a second top ring is fanned to the centroid of the bottom ring',
      bottom: square(0, 0, 20), top: square(0, 0, 8).union(square(12, 12, 4)), options: { height: 5 },
      walls: 8 + 4,
    },
    {
      name: 'outlines whose rings do not close are joined side by side',
      bottom: square(0, 0, 10), top: CAG.fromSides(square(0, 0, 10).sides.slice(0, 3)), options: { height: 5 },
      walls: 8,
    },
    { name: 'no height: empty', bottom: square(0, 0, 10), top: square(0, 0, 10), options: { height: 0 }, volume: 0 },
    { name: 'an empty top: empty', bottom: square(0, 0, 10), top: new CAG(), options: { height: 5 }, volume: 0 },
    { name: 'the height defaults to 10', bottom: square(0, 0, 10), top: square(0, 0, 10), options: {}, volume: 1000 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = c.bottom.loft(c.top, c.options);
      if (c.volume !== undefined) assertClose(volume(solid), c.volume, 1e-6);
      if (c.bounds) assert.deepEqual(bounds(solid), c.bounds.map((corner) => corner.map((v) => Math.round(v * 1e6) / 1e6)));
      if (c.walls !== undefined) assert.equal(walls(solid).length, c.walls);
    });
  }
});

test('the start alignment keeps a shifted square from twisting', () => {
  const solid = square(0, 0, 10).loft(square(0, 0, 10), { height: 5, offsetX: 10 });
  // Every wall point at the top lies right above a bottom corner moved by the shift.
  const corners = new Set(['0,0', '10,0', '10,10', '0,10']);
  for (const polygon of walls(solid)) {
    for (const { pos } of polygon.vertices) {
      const foot = pos.z === 0 ? `${pos.x},${pos.y}` : `${Math.round(pos.x - 10)},${Math.round(pos.y)}`;
      assert.ok(corners.has(foot), `wall point ${pos.x},${pos.y},${pos.z}`);
    }
  }
});

test('the tapered box is a prismatoid with its top face inset on every side', async (t) => {
  const prismatoid = (w, l, h, b) => (h / 6) * (w * l + 4 * (w - b) * (l - b) + (w - 2 * b) * (l - 2 * b));
  const cases = [
    { name: 'offset 5', offset: 5, inset: 5 },
    { name: 'an offset beyond half the shorter side stops 0.002 short of it', offset: 12, inset: 10 - 0.002 },
    { name: 'a negative offset is a plain box', offset: -3, inset: 0 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = csgOps({ objects: [{ vid: 'b', type: 'cube', size: { x: 20, y: 30, z: 10, offset: c.offset } }] }, 'b');
      assertClose(volume(solid), prismatoid(20, 30, 10, c.inset), 1e-6);
      assert.deepEqual(bounds(solid), [[0, 0, 0], [20, 30, 10]]);
      const r = (v) => Math.round(v * 1e6) / 1e6;
      assert.deepEqual(faceBounds(solid, 10, 1), [[r(c.inset), r(c.inset)], [r(20 - c.inset), r(30 - c.inset)]]);
      assert.deepEqual(faceBounds(solid, 0, -1), [[0, 0], [20, 30]]);
    });
  }
});

test('loft objects unite their outlines and hollow or shell them by the wall', async (t) => {
  const members = [rectangle('a', 0, 0, 20, 20), rectangle('half', 10, 0, 10, 20), rectangle('left', 0, 0, 10, 20), { vid: 'cube', type: 'cube', size: { x: 1, y: 1, z: 1 } }];
  const run = (loft, resolution) => csgOps({ objects: [...members, { vid: 'l', type: 'loft', ...loft }] }, 'l', resolution);
  // A 20 x 20 square grown by 2 with 32-segment corners: the straight sides plus a whole 32-gon.
  const grownArea = 400 + 2 * 2 * 40 + regularPolygonArea(32, 2);
  const cases = [
    { name: 'plain', loft: { bottom: ['a'], top: ['a'], size: { height: 10 } }, volume: 4000, bounds: [[0, 0, 0], [20, 20, 10]] },
    { name: 'height missing: 10', loft: { bottom: ['a'], top: ['a'], size: {} }, volume: 4000 },
    { name: 'the top list is united first', loft: { bottom: ['a'], top: ['left', 'half'], size: { height: 5, x: 3 } }, volume: 2000, bounds: [[0, 0, 0], [23, 20, 5]] },
    { name: 'wall 2 leaves walls 2 thick', loft: { bottom: ['a'], top: ['a'], size: { height: 10, wall: 2 } }, volume: (400 - 256) * 10, bounds: [[0, 0, 0], [20, 20, 10]] },
    { name: 'wall -2 is a shell outside the loft', loft: { bottom: ['a'], top: ['a'], size: { height: 10, wall: -2 } }, volume: (grownArea - 400) * 10, bounds: [[-2, -2, 0], [22, 22, 10]] },
    { name: 'a wall that leaves no outline keeps the plain loft', loft: { bottom: ['a'], top: ['a'], size: { height: 10, wall: 11 } }, volume: 4000 },
    { name: 'a solid operand is ignored', loft: { bottom: ['cube'], top: ['a'], size: { height: 10 } }, volume: 0 },
    { name: 'no top: empty', loft: { bottom: ['a'], top: [], size: { height: 10 } }, volume: 0 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = run(c.loft, 32);
      assertClose(volume(solid), c.volume, 1e-6);
      if (c.bounds) assert.deepEqual(bounds(solid), c.bounds);
    });
  }
});

test('extrudetwist extrudes straight or in twisted steps', async (t) => {
  const bar = rectangle('bar', 0, -1, 10, 2);
  const run = (size) => csgOps({ objects: [bar, { vid: 'e', type: 'extrudetwist', baseObjects: ['bar'], size }] }, 'e');
  // Each step joins the four sides of the bar by two triangles each.
  const cases = [
    { name: 'no twist: straight', size: { height: 5 }, steps: 1, volume: 100 },
    { name: 'a twist below 1e-9 is straight', size: { height: 5, twist: 0.0000000001 }, steps: 1, volume: 100 },
    { name: 'slices 0 uses 20 steps', size: { height: 5, twist: 90, slices: 0 }, steps: 20 },
    { name: 'slices -4 uses 1', size: { height: 5, twist: 90, slices: -4 }, steps: 1 },
    { name: 'slices 7.9 uses 7', size: { height: 5, twist: 90, slices: 7.9 }, steps: 7 },
    { name: 'height missing: 10', size: { twist: 45, slices: 3 }, steps: 3, height: 10 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = run(c.size);
      assert.equal(walls(solid).length, c.steps * 8);
      if (c.volume !== undefined) assertClose(volume(solid), c.volume, 1e-6);
      assert.equal(bounds(solid)[1][2], c.height || 5);
    });
  }
  await t.test('a positive twist turns the top counter-clockwise', () => {
    const solid = run({ height: 5, twist: 90, slices: 4 });
    assert.deepEqual(faceBounds(solid, 5, 1), [[-1, 0], [1, 10]]);
    assert.deepEqual(faceBounds(solid, 0, -1), [[0, -1], [10, 1]]);
  });
  await t.test('without operands it is empty', () => {
    assert.equal(csgOps({ objects: [{ vid: 'e', type: 'extrudetwist', baseObjects: ['gone'], size: {} }] }, 'e').polygons.length, 0);
  });
});

test('the torus is a revolved circle, and a tube wider than its centre circle is folded at the axis', async (t) => {
  // Revolving in n steps, a point at distance x sweeps an n-gon; the volume is n sin(2π/n) times
  // the profile's first moment about the axis.
  const revolvedVolume = (n, moment) => n * Math.sin((2 * Math.PI) / n) * moment;
  // First moment ∫x dA of the regular n-gon of radius r about (cx, 0), first corner at angle 0,
  // clipped to x >= 0.
  const clippedMoment = (n, r, cx) => {
    const ring = [];
    for (let i = 0; i < n; i++) ring.push([cx + r * Math.cos((2 * Math.PI * i) / n), r * Math.sin((2 * Math.PI * i) / n)]);
    const kept = [];
    ring.forEach((p, i) => {
      const q = ring[(i + 1) % n];
      if (p[0] >= 0) kept.push(p);
      if ((p[0] < 0) !== (q[0] < 0)) kept.push([0, p[1] + ((q[1] - p[1]) * -p[0]) / (q[0] - p[0])]);
    });
    let moment = 0;
    kept.forEach((p, i) => {
      const q = kept[(i + 1) % kept.length];
      moment += ((p[0] + q[0]) * (p[0] * q[1] - q[0] * p[1])) / 6;
    });
    return moment;
  };
  const cases = [
    { name: 'major 20, tube 4', size: { majorDiameter: 20, tubeDiameter: 4 }, resolution: 32, bounds: [[-12, -12, -2], [12, 12, 2]] },
    { name: 'major 4, tube 10', size: { majorDiameter: 4, tubeDiameter: 10 }, resolution: 16, bounds: [[-7, -7, -5], [7, 7, 5]] },
    { name: 'major 0.0001: the tube sweeps a ball', size: { majorDiameter: 0, tubeDiameter: 10 }, resolution: 16 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = csgOps({ objects: [{ vid: 't', type: 'torus', size: c.size }] }, 't', c.resolution);
      const major = Math.max(c.size.majorDiameter, 0.0001) / 2;
      assertClose(volume(solid), revolvedVolume(c.resolution, clippedMoment(c.resolution, c.size.tubeDiameter / 2, major)), 1e-6);
      if (c.bounds) assert.deepEqual(bounds(solid), c.bounds);
    });
  }
});

test('the triangle wedge fills under its slope', () => {
  const solid = csgOps({ objects: [{ vid: 'w', type: 'triangle', size: { width: 10, height: 5, depth: 3 } }] }, 'w');
  assertClose(volume(solid), 75, 1e-9);
  assert.deepEqual(bounds(solid), [[0, 0, 0], [10, 3, 5]]);
  // The slope runs from (10, y, 0) to (0, y, 5): the face pointing up and out has normal (1, 0, 2)/√5.
  const slope = solid.polygons.find((polygon) => polygon.plane.normal.x > 0.1 && polygon.plane.normal.z > 0.1);
  assertClose(slope.plane.normal.x, 1 / Math.sqrt(5), 1e-9);
  assertClose(slope.plane.normal.z, 2 / Math.sqrt(5), 1e-9);
});
