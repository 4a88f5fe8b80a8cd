// Plates, lathe parts and threads, run from the assembled page: the metric table and the thread
// dimensions, the thread solid (exact length, one closed surface, the volume of its profile),
// plate volumes with holes, pockets and chamfers, how deep each kind of cut goes from each kind of
// face, stacked plates, lathe parts (also profiles reaching across the axis).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { volume, bounds, assertClose } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'quvo-utils', 'parameter', 'quvo-csg']);
const { csgOps } = QUVO3D;

const rectangle = (vid, x, y, w, h) => ({ vid, type: 'rectangle', size: { x: w, y: h }, move: { x, y } });
const m3 = (vid, x, y, extra = {}) => ({ vid, type: 'thread', size: { standard: 'M3', height: 10, ...extra }, move: { x, y } });

// The volume of a thread of the ISO profile over a length, for n segments per turn: the area of
// the cross-section is (π / P) ∫ρ(e)² de over a pitch, and the n-gon keeps n sin(2π/n) / 2π of it.
function threadVolume(d, length, pitch, n) {
  const R = d / 2;
  const r1 = (d - 1.0825317547305482 * pitch) / 2;
  const flank = (5 * pitch) / 16;
  const crest = pitch / 8;
  const ramp = (flank * (r1 * r1 + r1 * R + R * R)) / 3;
  const squares = 2 * ramp + R * R * crest + r1 * r1 * (pitch / 4);
  return ((length * Math.PI) / pitch) * squares * ((n * Math.sin((2 * Math.PI) / n)) / (2 * Math.PI));
}

// Every directed edge of the surface is met by the same edge the other way round.
function openEdges(solid) {
  const key = (pos) => `${pos.x.toFixed(8)},${pos.y.toFixed(8)},${pos.z.toFixed(8)}`;
  const edges = new Map();
  for (const polygon of solid.polygons) {
    const keys = polygon.vertices.map((vertex) => key(vertex.pos));
    keys.forEach((k, i) => {
      const edge = `${k}|${keys[(i + 1) % keys.length]}`;
      edges.set(edge, (edges.get(edge) || 0) + 1);
    });
  }
  return [...edges].filter(([edge, count]) => edges.get(edge.split('|').reverse().join('|')) !== count).length;
}

test('thread dimensions come from the metric table or from the fields', async (t) => {
  assert.deepEqual(Object.keys(QUVO3D.THREAD_ISO_M), ['M3', 'M4', 'M5', 'M6', 'M8', 'M10', 'M12', 'M16', 'M20']);
  const cases = [
    { size: { standard: 'M8', diameter: 3, screw: 0.2 }, spec: { diameter: 8, pitch: 1.25 } },
    { size: { standard: 'M20' }, spec: { diameter: 20, pitch: 2.5 } },
    { size: { standard: 'custom', diameter: 7, screw: '=0.5*3' }, spec: { diameter: 7, pitch: 1.5 } },
    { size: { standard: 'M7', diameter: 7, screw: 1 }, spec: { diameter: 7, pitch: 1 } },
    { size: { standard: 'toString', diameter: 2, screw: 0.4 }, spec: { diameter: 2, pitch: 0.4 } },
    { size: { diameter: '5 mm' }, spec: { diameter: 5, pitch: 0 } },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.size), () => assert.deepEqual({ ...QUVO3D.threadSpec({ size: c.size }, { objects: [] }) }, c.spec));
  }
});

test('the thread object spans exactly its length, is closed and holds the volume of its profile', async (t) => {
  const cases = [
    { name: 'M5 x 20 at 32', size: { standard: 'M5', height: 20 }, resolution: 32, d: 5, pitch: 0.8, minor: 4.134 },
    { name: 'M8 x 6 at 16 with a length that is no whole number of turns', size: { standard: 'M8', height: 6.3 }, resolution: 16, d: 8, pitch: 1.25, minor: 6.647 },
    { name: 'a custom pitch beyond the run-out', size: { standard: 'custom', diameter: 30, screw: 7, height: 9 }, resolution: 12, d: 30, pitch: 7, minor: 22.422 },
    { name: 'resolution 4 counts as 64', size: { standard: 'M3', height: 2 }, resolution: 4, segments: 64, d: 3, pitch: 0.5, minor: 2.459 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = csgOps({ objects: [{ vid: 't', type: 'thread', size: c.size }] }, 't', c.resolution);
      const [[minX, minY, minZ], [maxX, maxY, maxZ]] = bounds(solid);
      assert.deepEqual([minZ, maxZ], [0, c.size.height]);
      assert.ok(Math.max(-minX, -minY, maxX, maxY) <= c.d / 2 + 1e-9);
      assertClose(c.d - 1.0825317547305482 * c.pitch, c.minor, 0.0005, 'minor diameter');
      const core = Math.PI * (c.minor / 2) ** 2 * c.size.height;
      const major = Math.PI * (c.d / 2) ** 2 * c.size.height;
      assert.ok(volume(solid) > core && volume(solid) < major, `volume ${volume(solid)} between ${core} and ${major}`);
      const expected = threadVolume(c.d, c.size.height, c.pitch, c.segments || c.resolution);
      assertClose(volume(solid), expected, expected * 0.01);
      assert.equal(openEdges(solid), 0);
    });
  }
  await t.test('a minor diameter of 0 or less gives the major cylinder', () => {
    const solid = csgOps({ objects: [{ vid: 't', type: 'thread', size: { diameter: 3, screw: 3, height: 5 } }] }, 't', 16);
    const [[minX, , minZ], [maxX, , maxZ]] = bounds(solid);
    assert.deepEqual([minX, maxX, minZ, maxZ], [-1.5, 1.5, 0, 5]);
    assertClose(volume(solid), 8 * 1.5 * 1.5 * Math.sin(Math.PI / 8) * 5, 1e-9);
  });
  await t.test('a diameter, pitch or length of 0 gives an empty solid', () => {
    for (const size of [{ diameter: 0, screw: 1, height: 5 }, { diameter: 5, screw: 0, height: 5 }, { standard: 'M5', height: 0 }]) {
      assert.equal(csgOps({ objects: [{ vid: 't', type: 'thread', size }] }, 't').polygons.length, 0, JSON.stringify(size));
    }
    assert.equal(QUVO3D.createMetricScrew(5, 10, -1, 32).polygons.length, 0);
  });
  await t.test('the thread is placed like every solid', () => {
    const solid = csgOps({ objects: [{ vid: 't', type: 'thread', size: { standard: 'M3', height: 4 }, move: { x: 10, z: 2 }, rotate: { x: 90 } }] }, 't', 16);
    // Turned about X by 90 degrees the axis runs along -Y; then moved by (10, 0, 2).
    const [[minX, minY, minZ], [maxX, maxY, maxZ]] = bounds(solid);
    assert.deepEqual([minY, maxY], [-4, 0]);
    assert.ok(minX >= 8.5 - 1e-9 && maxX <= 11.5 + 1e-9 && minZ >= 0.5 - 1e-9 && maxZ <= 3.5 + 1e-9);
  });
  await t.test('a thread longer than reason is refused', () => {
    assert.throws(() => csgOps({ objects: [{ vid: 't', type: 'thread', size: { standard: 'M3', height: 1e6 } }] }, 't'), /thread steps exceed the limit/);
  });
});

// A plate 40 x 30 x 10 on an outline from (-20, -15), a plate machining its bottom, a lathe part
// (a cylinder of radius 15 and height 10) and a plate cutting into it; the cuts are a 6 x 6 square
// from (-8, -8) and an M3 thread at (5, 5).
const STOCK = [
  rectangle('stock', -20, -15, 40, 30),
  rectangle('square', -8, -8, 6, 6),
  m3('thread', 5, 5),
  rectangle('profile', 0, 0, 15, 10),
  { vid: 'base', type: 'plate', outershell: 'stock', size: { depth: 10 } },
  { vid: 'lathe', type: 'lathe', outcut: ['profile'] },
];

test('each kind of cut goes as deep as its depth says, from each kind of face', async (t) => {
  // [plate kind, cut, depth, removed z-range or null when nothing is cut]
  const cases = [
    ['outline', 'square', 4, [6, 10]],
    ['outline', 'square', 0, [0, 10]],
    ['outline', 'square', -1, [0, 10]],
    ['outline', 'square', 12, [0, 10]],
    ['outline', 'thread', 4, [6, 10]],
    ['outline', 'thread', 0, [0, 10]],
    ['plate', 'square', 4, [0, 4]],
    ['plate', 'square', 0, null],
    ['plate', 'square', 12, [0, 10]],
    ['plate', 'thread', 4, [0, 4]],
    ['plate', 'thread', 0, [0, 10]],
    ['lathe', 'square', 4, [6, 10]],
    ['lathe', 'square', 0, [0, 10]],
    ['lathe', 'thread', 4, [6, 10]],
    ['lathe', 'thread', 12, [0, 10]],
  ];
  const shells = { outline: 'stock', plate: 'base', lathe: 'lathe' };
  for (const [kind, cut, depth, range] of cases) {
    await t.test(`${kind}, ${cut}, depth ${depth}`, () => {
      const plate = { vid: 'p', type: 'plate', outershell: shells[kind], size: { depth: 10 }, innercuts: [{ vid: cut, depth }] };
      const file = { objects: [...STOCK, plate] };
      const uncut = csgOps(file, kind === 'outline' ? 'base' : shells[kind], 16);
      const removed = uncut.subtract(csgOps(file, 'p', 16));
      if (range === null) {
        assertClose(volume(removed), 0, 1e-6);
        return;
      }
      const [[minX, minY, minZ], [maxX, maxY, maxZ]] = bounds(removed);
      assert.deepEqual([minZ, maxZ], range);
      const length = range[1] - range[0];
      if (cut === 'square') {
        assert.deepEqual([minX, minY, maxX, maxY], [-8, -8, -2, -2]);
        assertClose(volume(removed), 36 * length, 1e-6);
      } else {
        assert.ok(minX >= 3.5 - 1e-6 && maxX <= 6.5 + 1e-6 && minY >= 3.5 - 1e-6 && maxY <= 6.5 + 1e-6);
        const expected = threadVolume(3, length, 0.5, 16);
        assertClose(volume(removed), expected, expected * 0.02);
      }
    });
  }
});

test('plate volumes with holes, pockets and chamfers', async (t) => {
  // The frustum from a w x l rectangle to one inset by b on every side, height b.
  const frustum = (w, l, b) => (b / 6) * (w * l + 4 * (w - b) * (l - b) + (w - 2 * b) * (l - 2 * b));
  const run = (plate, extra = []) => csgOps({ objects: [...STOCK, ...extra, { vid: 'p', type: 'plate', outershell: 'stock', ...plate }] }, 'p', 32);
  const cases = [
    { name: 'plain stock', plate: { size: { depth: 10 } }, volume: 12000 },
    { name: 'thickness missing: 3', plate: { size: {} }, volume: 3600, bounds: [[-20, -15, 0], [20, 15, 3]] },
    { name: 'a hole and a pocket', plate: { size: { depth: 10 }, innercuts: [{ vid: 'square', depth: 0 }, { vid: 'pocket', depth: 2.5 }] }, extra: [rectangle('pocket', 5, 5, 10, 4)], volume: 12000 - 360 - 100 },
    { name: 'plain vids among the cuts are skipped', plate: { size: { depth: 10 }, innercuts: ['square', { vid: 'square', depth: 5 }] }, volume: 12000 - 180 },
    { name: 'a grown stock', plate: { size: { depth: 1, offset: 2 } }, volume: 40 * 30 + 2 * (40 + 30) * 2 + (32 / 2) * 4 * Math.sin(Math.PI / 16), bounds: [[-22, -17, 0], [22, 17, 1]] },
    { name: 'a shrunk stock', plate: { size: { depth: 1, offset: -5 } }, volume: 30 * 20, bounds: [[-15, -10, 0], [15, 10, 1]] },
    { name: 'an outer chamfer of 2', plate: { size: { depth: 10, faseTopOuter: 2 } }, volume: 40 * 30 * 8 + frustum(40, 30, 2) },
    { name: 'an outer chamfer beyond the thickness is limited to it', plate: { size: { depth: 3, faseTopOuter: 20 } }, volume: frustum(40, 30, 3), bounds: [[-20, -15, 0], [20, 15, 3]] },
    { name: 'no stock outline: empty', plate: { outershell: 'thread', size: { depth: 10 } }, volume: 0 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = run(c.plate, c.extra);
      assertClose(volume(solid), c.volume, 1e-6);
      if (c.bounds) assert.deepEqual(bounds(solid), c.bounds);
    });
  }
  await t.test('a pocket widens by 45 degrees toward the face', () => {
    const solid = run({ size: { depth: 10, faseTopInner: 1 }, innercuts: [{ vid: 'square', depth: 4 }] });
    const removed = run({ size: { depth: 10 } }).subtract(solid);
    assert.deepEqual(bounds(removed), [[-9, -9, 6], [-1, -1, 10]]);
    // The pocket, the four straight edges' wedges and the rounded corners' cones; the loft's ruled
    // surface between 4 corners and the rounded ring keeps within 5 % of that widening.
    const widening = 24 * 0.5 + Math.PI / 3;
    assertClose(volume(removed), 36 * 4 + widening, widening * 0.05);
  });
  await t.test('a countersink wider than the depth is limited to the depth', () => {
    const solid = run({ size: { depth: 10, faseTopInner: 3 }, innercuts: [{ vid: 'thread', depth: 1 }] });
    const removed = run({ size: { depth: 10 } }).subtract(solid);
    assert.deepEqual(bounds(removed).map((corner) => corner[2]), [9, 10]);
    assert.deepEqual([bounds(removed)[0][0], bounds(removed)[1][0]], [5 - 2.5, 5 + 2.5]);
  });
  await t.test('a thread with its own segments and a thread without a pitch', () => {
    const fine = run({ size: { depth: 10 }, innercuts: [{ vid: 'fine', depth: 3 }] }, [m3('fine', 5, 5, { segments: 12 })]);
    assertClose(12000 - volume(fine), threadVolume(3, 3, 0.5, 24), threadVolume(3, 3, 0.5, 24) * 0.02);
    const blunt = run({ size: { depth: 10 }, innercuts: [{ vid: 'blunt', depth: 3 }] }, [{ vid: 'blunt', type: 'thread', size: { standard: 'custom', diameter: 3, screw: 0 } }]);
    assertClose(volume(blunt), 12000, 1e-6);
  });
});

test('plates stack at most two high', async (t) => {
  const objects = [
    ...STOCK,
    { vid: 'second', type: 'plate', outershell: 'base', size: { faseTopOuter: 1 } },
    { vid: 'third', type: 'plate', outershell: 'second', size: {} },
  ];
  await t.test('a plate on a plate bevels the bottom edge of its stock outline', () => {
    const frustum = (w, l, b) => (b / 6) * (w * l + 4 * (w - b) * (l - b) + (w - 2 * b) * (l - 2 * b));
    assertClose(volume(csgOps({ objects }, 'second', 32)), 40 * 30 * 9 + frustum(40, 30, 1), 1e-6);
  });
  await t.test('a three-plate chain is empty', () => {
    assert.equal(csgOps({ objects }, 'third', 32).polygons.length, 0);
  });
  await t.test('a plate on a lathe that is already on the path is empty', () => {
    const solid = csgOps({ objects: [...STOCK, { vid: 'p', type: 'plate', outershell: 'lathe' }] }, 'p', 16, undefined, new Set(['lathe']));
    assert.equal(solid.polygons.length, 0);
  });
  await t.test('the base keeps its placement and the upper plate adds its own', () => {
    const moved = [...STOCK.filter((o) => o.vid !== 'base'), { vid: 'base', type: 'plate', outershell: 'stock', size: { depth: 10 }, move: { z: 5 } }];
    const solid = csgOps({ objects: [...moved, { vid: 'p', type: 'plate', outershell: 'base', move: { x: 1 }, innercuts: [{ vid: 'square', depth: 2 }] }] }, 'p', 16);
    assert.deepEqual(bounds(solid), [[-19, -15, 5], [21, 15, 15]]);
    assertClose(volume(solid), 12000 - 72, 1e-6);
  });
});

test('lathe parts revolve their profiles', async (t) => {
  // Revolving in n steps, a point at distance x sweeps an n-gon: the volume is n sin(2π/n) times the
  // profile's first moment ∫x dA.
  const revolvedVolume = (n, moment) => n * Math.sin((2 * Math.PI) / n) * moment;
  const rectMoment = (x0, x1, height) => (height * (x1 * x1 - x0 * x0)) / 2;
  const profiles = [
    rectangle('tube', 5, 0, 5, 20),
    rectangle('rod', 0, 0, 10, 20),
    rectangle('cavity', 0, 5, 5, 10),
    rectangle('across', -10, 0, 12, 10),
    rectangle('collar', 8, 5, 4, 2),
    { vid: 'ball', type: 'circle', size: { diameter: 10, segments: 16 } },
  ];
  const run = (lathe, resolution = 32) => csgOps({ objects: [...profiles, { vid: 'l', type: 'lathe', ...lathe }] }, 'l', resolution);
  const cases = [
    { name: 'a rectangle from (5, 0) to (10, 20) is a tube', lathe: { outcut: ['tube'], size: { segments: 32 } }, volume: revolvedVolume(64, rectMoment(5, 10, 20)), bounds: [[-10, -10, 0], [10, 10, 20]] },
    { name: 'twice the resolution without own segments', lathe: { outcut: ['tube'] }, resolution: 12, volume: revolvedVolume(24, rectMoment(5, 10, 20)) },
    { name: 'an inner profile is removed', lathe: { outcut: ['rod'], innercuts: ['cavity', { vid: 'cavity' }], size: { segments: 16 } }, volume: revolvedVolume(32, rectMoment(0, 10, 20) - rectMoment(0, 5, 10)) },
    { name: 'profiles are united', lathe: { outcut: ['tube', 'collar'], size: { segments: 16 } }, volume: revolvedVolume(32, rectMoment(5, 10, 20) + rectMoment(10, 12, 2)) },
    { name: 'a profile across the axis sweeps what its wider side sweeps', lathe: { outcut: ['across'], size: { segments: 16 } }, volume: revolvedVolume(32, rectMoment(0, 10, 10)), bounds: [[-10, -10, 0], [10, 10, 10]] },
    { name: 'a circle about the axis turns into a ball', lathe: { outcut: ['ball'], size: { segments: 8 } }, bounds: [[-5, -5, -5], [5, 5, 5]] },
    { name: 'no profiles: empty', lathe: { outcut: ['gone'], innercuts: ['cavity'] }, volume: 0 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = run(c.lathe, c.resolution);
      if (c.volume !== undefined) assertClose(volume(solid), c.volume, 1e-6);
      if (c.bounds) assert.deepEqual(bounds(solid), c.bounds);
    });
  }
});
