// Outlines, flat objects and plates on the real engine module: `resolve2DCrossSection` for every
// flat type with its placement, merged outlines with their offset, scale, mirror and copies, flat
// objects as thin stacked plates, lathes, lofts and twisted extrusions from outline operands, and
// the three kinds of plate with pockets, chamfers and threaded holes.
import test from 'node:test';
import assert from 'node:assert/strict';

import { assertClose, doc, loadEngine, outlineFacts, pipelineOf, solidFacts } from '../../support/engine.mjs';

const m = await loadEngine();
const pipeline = pipelineOf(m, { segments: 16 });

const outline = (document, vid, pipe = pipeline) => outlineFacts(pipe.resolve2DCrossSection(JSON.stringify(document), vid));
const build = (document, vid, pipe = pipeline) => solidFacts(pipe.build(JSON.stringify(document), vid));
const regularArea = (n, r) => (n / 2) * r * r * Math.sin((2 * Math.PI) / n);

function check(name, facts, expected) {
  assert.equal(facts.empty, Boolean(expected.empty), `${name}: empty`);
  for (const key of ['area', 'volume']) {
    if (expected[key] !== undefined) assertClose(assert, facts[key], expected[key], 1e-6 * Math.max(1, expected[key]), `${name}: ${key}`);
  }
  if (expected.bounds) assert.deepEqual(facts.bounds, expected.bounds, name);
  if (expected.numVert !== undefined) assert.equal(facts.numVert, expected.numVert, `${name}: vertices`);
}

const rect = (vid, x, y, extra = {}) => ({ vid, type: 'rectangle', size: { x, y }, ...extra });

test('flat objects resolve to their placed outlines', () => {
  const cases = [
    ['rectangle from the origin', rect('o', 40, 20), { area: 800, bounds: [[0, 0], [40, 20]], numVert: 4 }],
    // Turned about the origin first, then moved.
    ['rectangle turned and moved', rect('o', 40, 20, { move: { x: 5, y: 0, rotate: 90 } }), { area: 800, bounds: [[-15, 0], [5, 40]] }],
    ['rectangle of width and height keys', { vid: 'o', type: 'rectangle', size: { width: 4, height: 3 } }, { area: 12 }],
    ['rectangle defaults', { vid: 'o', type: 'rectangle' }, { area: 5000, bounds: [[0, 0], [100, 50]] }],
    ['rectangle without width', rect('o', 0, 20), { empty: true }],
    ['rounded rectangle', rect('o', 40, 20, { size: { x: 40, y: 20, corners: 3 } }), { bounds: [[0, 0], [40, 20]], numVert: 4 * 5 }],
    ['circle of the pipeline count', { vid: 'o', type: 'circle', size: { diameter: 10 } }, { area: regularArea(16, 5), numVert: 16 }],
    ['circle of its own count and plain size', { vid: 'o', type: 'circle', size: 10, move: { x: 5 } }, { area: regularArea(16, 5), bounds: [[0, -5], [10, 5]] }],
    ['circle of 6 segments', { vid: 'o', type: 'circle', size: { diameter: 10, segments: 6 } }, { numVert: 6 }],
    ['triangle', { vid: 'o', type: 'triangle2d', size: { x: 4, y: 3 } }, { area: 6, bounds: [[0, 0], [4, 3]] }],
    ['trapezoid', { vid: 'o', type: 'triangle2d', size: { x: 4, y: 3, width: 2 } }, { area: 9 }],
    ['triangle without height', { vid: 'o', type: 'triangle2d', size: { x: 4, y: -3 } }, { empty: true }],
    ['text is mirrored upright', { vid: 'o', type: 'text', _polygons: [[[0, 0], [4, 0], [4, 5], [0, 5]]], move: { x: 1 } }, { area: 20, bounds: [[1, -5], [5, 0]] }],
    ['drawing', { vid: 'o', type: 'svg', size: { offset: 1 }, _polygons: [[[0, 0], [4, 0], [4, 5], [0, 5]]] }, { bounds: [[-1, -1], [5, 6]] }],
    ['a solid has no outline', { vid: 'o', type: 'cube' }, { empty: true }],
  ];
  for (const [name, object, expected] of cases) check(name, outline(doc(object), 'o'), expected);
  check('missing vid', outline(doc(rect('o', 1, 1)), 'x'), { empty: true });
  check('not JSON', outlineFacts(pipeline.resolve2DCrossSection('{', 'o')), { empty: true });
});

test('slices cut the placed solid of their shell', () => {
  const cube = { vid: 'c', type: 'cube', move: { x: 1, z: 1 } };
  check('slice', outline(doc({ vid: 's', type: 'slice', outershell: 'c', size: { z: 5 } }, cube), 's'), { area: 100, bounds: [[1, 0], [11, 10]] });
  check('slice above the shell', outline(doc({ vid: 's', type: 'slice', outershell: 'c', size: { z: 50 } }, cube), 's'), { empty: true });
  check('slice without shell', outline(doc({ vid: 's', type: 'slice' }), 's'), { empty: true });
  // The inner slice, the second flat object, is a thin plate from z = 0.1 to 0.101 as a solid.
  const twice = doc({ vid: 's1', type: 'slice', outershell: 's2', size: { z: 0.1005 } }, { vid: 's2', type: 'slice', outershell: 'c', size: { z: 5 } }, cube);
  check('slice of a slice is refused as an outline', outline(twice, 's1'), { empty: true });
  check('built as a solid it cuts the inner slice\'s plate', build(twice, 's1'), { volume: 0.1, bounds: [[1, 0, 0.05], [11, 10, 0.051]] });
});

test('merged outlines unite, subtract and intersect, then offset, scale, mirror and copy', () => {
  const a = rect('a', 10, 10);
  const b = rect('b', 10, 10, { move: { x: 5 } });
  const strip = rect('strip', 10, 1);
  const merged = (size, lists, ...more) => outline(doc({ vid: 'm', type: 'merge2d', size, ...lists }, a, b, strip, ...more), 'm');
  check('union', merged({}, { union: ['a', 'b'] }), { area: 150, bounds: [[0, 0], [15, 10]] });
  check('union minus', merged({}, { union: ['a'], subtract: ['b'] }), { area: 50, bounds: [[0, 0], [5, 10]] });
  check('subtract alone gives their union', merged({}, { subtract: ['a', 'b'] }), { area: 150 });
  check('intersect', merged({}, { union: ['a'], intersect: ['b', 'missing'] }), { area: 50, bounds: [[5, 0], [10, 10]] });
  check('intersect alone gives their union', merged({}, { intersect: ['a', 'b'] }), { area: 150 });
  check('offset', merged({ offset: -1 }, { union: ['a'] }), { area: 64, bounds: [[1, 1], [9, 9]] });
  check('scale 0 stands for 100', merged({ scalex: 0, scaley: 50 }, { union: ['a'] }), { area: 50, bounds: [[0, 0], [10, 5]] });
  check('mirror in x', merged({ mirror: 'x' }, { union: ['b'] }), { area: 100, bounds: [[-15, 0], [-5, 10]] });
  check('mirror choice list', merged({ mirror: '|none|x|*y' }, { union: ['b'] }), { area: 100, bounds: [[5, -10], [15, 0]] });
  // Four copies over 90 degrees stand at 0, 30, 60 and 90.
  const radial = merged({ copies: 'radial', copiesCount: 4, copiesDegree: 90 }, { union: ['strip'] });
  check('radial copies', radial, { bounds: [[-1, 0], [10, 10]] });
  check('radial copies at 30 degrees', merged({ copies: 'radial', copiesCount: 2, copiesDegree: 30 }, { union: ['strip'] }), { bounds: [[-0.5, 0], [10, 5.866025]] });
  check('grid copies', merged({ copies: 'grid', copiesRows: 2, copiesColumns: 3, copiesX: 20, copiesY: 0 }, { union: ['a'] }), { area: 600, bounds: [[0, 0], [50, 20]] });
  check('hex copies shift odd rows', merged({ copies: 'hex', copiesRows: 2, copiesColumns: 1, copiesX: 20, copiesY: 20 }, { union: ['a'] }), { area: 200, bounds: [[0, 0], [20, 30]] });
  check('one copy is the base', merged({ copies: 'grid', copiesRows: 1, copiesColumns: 1 }, { union: ['a'] }), { area: 100 });
  check('nothing to merge', merged({ offset: 3 }, { union: ['missing'] }), { empty: true });
  check('a merged outline of itself', outline(doc({ vid: 'm', type: 'merge2d', union: ['m', 'a'] }, a), 'm'), { area: 100 });
});

test('flat objects as solids are thin plates stacked by their place in the document', () => {
  const coarse = pipelineOf(m, { segments: 16 });
  const document = doc({ vid: 't', type: 'text' }, { vid: 'c', type: 'cube' }, { vid: 's', type: 'svg' }, rect('r', 4, 2, { move: { x: 1, z: 9 } }), { vid: 'k', type: 'circle', size: 2, move: { rotate: 45 } });
  // The third flat object (text and drawing before it count) lies 0.15 up; `move.z` plays no part.
  check('third flat object', build(document, 'r', coarse), { volume: 0.008, bounds: [[1, 0, 0.15], [5, 2, 0.151]], numVert: 8 });
  assert.deepEqual(build(document, 'k', coarse).bounds.map((corner) => corner[2]), [0.2, 0.201]);
  const thick = pipelineOf(m, { segments: 16 });
  thick.set2DPlateThickness(2);
  check('plate thickness', build(document, 'r', thick), { volume: 16 });
  // From 32 segments on the plates are refined into edges of 0.5 at most.
  const fine = build(document, 'r', pipelineOf(m, { segments: 32 }));
  assertClose(assert, fine.volume, 0.008, 1e-9);
  assert.ok(fine.numVert > 8 * 4 * 2, `${fine.numVert} vertices`);
  check('empty flat object', build(doc(rect('r', 0, 2)), 'r', coarse), { empty: true });
});

test('lathes, lofts and twisted extrusions take outline operands', () => {
  const ring = rect('ring', 10, 10, { move: { x: 15 } });
  const revolved = (n) => n * Math.sin((2 * Math.PI) / n) * 100 * 20;
  const cases = [
    // A segment count of 0 means twice the pipeline's count.
    ['lathe', { type: 'lathe', outcut: ['ring', 'missing'] }, { volume: revolved(32), bounds: [[-25, -25, 0], [25, 25, 10]] }],
    ['lathe of its own count', { type: 'lathe', outcut: ['ring'], size: { segments: 40 } }, { volume: revolved(40) }],
    ['lathe with a cut given as record', { type: 'lathe', outcut: ['ring'], innercuts: [{ vid: 'cut' }], size: { segments: 8 } }, { volume: revolved(8) * 0.5 }],
    ['lathe of nothing', { type: 'lathe', outcut: [] }, { empty: true }],
    ['loft', { type: 'loft', bottom: ['sq'], top: ['sq'], size: { height: 5 } }, { volume: 500, bounds: [[0, 0, 0], [10, 10, 5]] }],
    ['loft with a wall of 1 is hollow', { type: 'loft', bottom: ['sq'], top: ['sq'], size: { height: 10, wall: 1 } }, { volume: 360 }],
    ['loft with a wall of -1 is the shell around it', { type: 'loft', bottom: ['sq'], top: ['sq'], size: { height: 10, wall: -1 } }, { bounds: [[-1, -1, 0], [11, 11, 10]] }],
    ['loft moved and tilted', { type: 'loft', bottom: ['sq'], top: ['sq'], size: { height: 10, x: 5, rotate: 90 } }, { bounds: [[0, 0, 0], [15, 10, 20]] }],
    ['loft without a top', { type: 'loft', bottom: ['sq'], top: ['missing'] }, { empty: true }],
    ['straight extrusion', { type: 'extrudetwist', baseObjects: ['sq'], size: { height: 3 } }, { volume: 300, numVert: 8 }],
    // Slices of -5 mean one division: one layer of 4 points between bottom and top.
    ['twisted extrusion of one division', { type: 'extrudetwist', baseObjects: ['sq'], size: { height: 10, twist: 90, slices: -5 } }, { numVert: 4 * 3 }],
    ['twisted extrusion of 0 slices has 20', { type: 'extrudetwist', baseObjects: ['sq'], size: { height: 10, twist: 90, slices: 0 } }, { numVert: 4 * 22 }],
  ];
  const operands = [ring, rect('sq', 10, 10), rect('cut', 10, 5, { move: { x: 15 } })];
  for (const [name, object, expected] of cases) check(name, build(doc({ vid: 'x', ...object }, ...operands), 'x'), expected);
});

test('a loft with a wall is the loft less the loft of its offset outlines', () => {
  const fine = pipelineOf(m, { segments: 96 });
  const circle = { vid: 'c', type: 'circle', size: { diameter: 20 }, move: { x: 20, y: 15 } };
  const rounded = rect('r', 40, 30, { size: { x: 40, y: 30, corners: 5 } });
  // The offset outlines, as the loft's own pipeline makes them, lofted and cut the slow way.
  const subtracted = (size, outwards) => {
    const outlineOf = (vid) => fine.resolve2DCrossSection(JSON.stringify(doc(circle, rounded)), vid);
    const [bottom, top] = [outlineOf('c'), outlineOf('r')];
    const delta = -size.wall;
    const [grownBottom, grownTop] = [bottom.offset(delta, 'Round', 2, 96), top.offset(delta, 'Round', 2, 96)];
    const loftOf = (b, t) => m._quvoLoft(b, t, size.height, size.x ?? 0, size.y ?? 0, size.rotate ?? 0, 0);
    const [plain, offset] = [loftOf(bottom, top), loftOf(grownBottom, grownTop)];
    const cut = outwards ? offset.subtract(plain) : plain.subtract(offset);
    for (const handle of [bottom, top, grownBottom, grownTop, plain, offset]) handle.delete();
    return solidFacts(cut);
  };
  const cases = [
    ['wall of 1', { height: 30, wall: 1 }],
    ['wall of -1 around it', { height: 30, wall: -1 }],
    ['wall of 1, top moved and tilted', { height: 30, wall: 1, x: 3, rotate: 20 }],
    // Walls thicker than the circle's radius leave no inner loft at the bottom: nothing is cut.
    ['wall too thick for the bottom', { height: 30, wall: 12 }],
  ];
  for (const [name, size] of cases) {
    const solid = fine.build(JSON.stringify(doc({ vid: 'x', type: 'loft', bottom: ['c'], top: ['r'], size }, circle, rounded)), 'x');
    const genus = solid.genus();
    const facts = solidFacts(solid);
    const expected = size.wall > 10 ? build(doc({ vid: 'x', type: 'loft', bottom: ['c'], top: ['r'], size: { height: 30 } }, circle, rounded), 'x', fine) : subtracted(size, size.wall < 0);
    assertClose(assert, facts.volume, expected.volume, 1e-6 * expected.volume, name);
    assert.deepEqual(facts.bounds, expected.bounds, name);
    assert.equal(genus, size.wall > 10 ? 0 : 1, `${name}: one open tube`);
  }
  fine.delete();
});

const plateDocument = (plate, ...more) => doc(
  { vid: 'p', type: 'plate', outershell: 'r', ...plate },
  rect('r', 20, 20),
  { vid: 'h', type: 'circle', size: { diameter: 4, segments: 8 }, move: { x: 10, y: 10 } },
  { vid: 'h2', type: 'circle', size: { diameter: 4, segments: 8 }, move: { x: 5, y: 5 } },
  { vid: 'm5', type: 'thread', size: { standard: 'M5' }, move: { x: 10, y: 10 } },
  ...more,
);

test('flat plates have pockets, chamfers and threaded holes from the top', () => {
  const hole = regularArea(8, 2);
  const cases = [
    ['plain plate', {}, { volume: 1200, bounds: [[0, 0, 0], [20, 20, 3]] }],
    ['plate of its own depth and offset', { size: { depth: 5, offset: -1 } }, { volume: 18 * 18 * 5, bounds: [[1, 1, 0], [19, 19, 5]] }],
    ['through hole', { innercuts: [{ vid: 'h', depth: 0 }] }, { volume: 1200 - 3 * hole }],
    ['pocket', { innercuts: [{ vid: 'h', depth: 1 }] }, { volume: 1200 - hole }],
    ['pocket deeper than the plate goes through', { innercuts: [{ vid: 'h', depth: 10 }] }, { volume: 1200 - 3 * hole }],
    ['pocket beside a through hole', { innercuts: [{ vid: 'h2', depth: 1 }, { vid: 'h', depth: 0 }] }, { volume: 1200 - 4 * hole }],
    ['through cut that takes the whole plate', { innercuts: [{ vid: 'r', depth: 0 }] }, { empty: true }],
    // A 45-degree chamfer of 1 along the outer top edge takes away 4 × 20 × 1/2 less the corners.
    ['outer chamfer', { size: { faseTopOuter: 1 } }, { bounds: [[0, 0, 0], [20, 20, 3]] }],
    ['plate on nothing', { outershell: 'missing' }, { empty: true }],
    ['plate without shell', { outershell: '' }, { empty: true }],
  ];
  for (const [name, plate, expected] of cases) check(name, build(plateDocument(plate), 'p'), expected);
  const chamfered = build(plateDocument({ size: { faseTopOuter: 1 } }), 'p');
  assert.ok(chamfered.volume < 1200 - 35 && chamfered.volume > 1200 - 45, `chamfered volume ${chamfered.volume}`);
  const holedAndChamfered = build(plateDocument({ innercuts: [{ vid: 'h', depth: 0 }], size: { faseTopOuter: 1 } }), 'p');
  assertClose(assert, holedAndChamfered.volume, chamfered.volume - 3 * hole, 1e-6 * 1200, 'through hole in a plate with an outer chamfer');
  const pocket = build(plateDocument({ innercuts: [{ vid: 'h', depth: 1 }], size: { faseTopInner: 0.5 } }), 'p');
  assert.ok(pocket.volume < 1200 - hole, 'the pocket chamfer takes more away');
  // A thread of depth 0 goes through the whole plate, countersunk by the inner chamfer.
  const threaded = build(plateDocument({ innercuts: [{ vid: 'm5', depth: 0 }] }), 'p');
  const sunk = build(plateDocument({ innercuts: [{ vid: 'm5', depth: 0 }], size: { faseTopInner: 1 } }), 'p');
  const minor = (5 - 1.0825317547305482 * 0.8) / 2;
  assert.ok(threaded.volume < 1200 - Math.PI * minor ** 2 * 3 * 0.97 && threaded.volume > 1200 - Math.PI * 2.5 ** 2 * 3, `threaded ${threaded.volume}`);
  assert.ok(sunk.volume < threaded.volume - 5, `countersunk ${sunk.volume}`);
  const blind = build(plateDocument({ innercuts: [{ vid: 'm5', depth: 1 }] }), 'p');
  assert.ok(blind.volume > threaded.volume, 'a blind threaded hole takes less');
});

test('an outer chamfer bevels the plate at 45 degrees, on the top face and on the bottom face', () => {
  // Along a square of side s a bevel of width c takes away the integral of s² - (s - 2t)² over t
  // from 0 to c. The slope starts from the outline rounded by its small apex shift, which the
  // tolerance allows for; a slope moved by a fraction of the chamfer, or none, does not fit it.
  const bevel = (s, c) => s * s * c - (s ** 3 - (s - 2 * c) ** 3) / 6;
  const base = { vid: 'base', type: 'plate', outershell: 'r', size: { depth: 5 } };
  const cases = [
    ['top face', plateDocument({ size: { faseTopOuter: 1 } }), 1200 - bevel(20, 1)],
    ['bottom face of a plate on a plate', plateDocument({ outershell: 'base', size: { faseTopOuter: 1 } }, base), 2000 - bevel(20, 1)],
  ];
  for (const [name, document, volume] of cases) assertClose(assert, build(document, 'p').volume, volume, 0.1, name);
});

test('plates on plates and on lathe parts', () => {
  const base = { vid: 'base', type: 'plate', outershell: 'r', size: { depth: 5 } };
  const onPlate = (plate) => build(plateDocument({ outershell: 'base', ...plate }, base), 'p');
  check('plate on a plate is the lower plate', onPlate({}), { volume: 2000, bounds: [[0, 0, 0], [20, 20, 5]] });
  // Pockets come up from the bottom face of the lower plate.
  const pocket = onPlate({ innercuts: [{ vid: 'h', depth: 1 }] });
  assertClose(assert, pocket.volume, 2000 - regularArea(8, 2), 1e-6);
  const bottomSlice = outlineFacts(m._quvoSliceToCrossSection(pipeline.build(JSON.stringify(plateDocument({ outershell: 'base', innercuts: [{ vid: 'h', depth: 1 }] }, base)), 'p'), 0.5));
  assertClose(assert, bottomSlice.area, 400 - regularArea(8, 2), 1e-6, 'the pocket is at the bottom');
  const threaded = onPlate({ innercuts: [{ vid: 'm5', depth: 2 }] });
  assert.ok(threaded.volume < 2000 && threaded.volume > 2000 - Math.PI * 2.5 ** 2 * 2, `threaded ${threaded.volume}`);
  check('a plate whose shell is itself', build(doc({ vid: 'p', type: 'plate', outershell: 'p' }), 'p'), { empty: true });
  const third = plateDocument({ outershell: 'mid' }, { vid: 'mid', type: 'plate', outershell: 'base' }, base);
  check('a plate on a plate on a plate', build(third, 'p'), { empty: true });
  check('two plates on each other', build(doc({ vid: 'p', type: 'plate', outershell: 'q' }, { vid: 'q', type: 'plate', outershell: 'p' }), 'p'), { empty: true });

  const lathe = { vid: 'l', type: 'lathe', outcut: ['prof'], size: { segments: 16 } };
  const profile = rect('prof', 10, 10);
  const onLathe = (plate) => build(doc({ vid: 'p', type: 'plate', outershell: 'l', ...plate }, lathe, profile, rect('sq', 2, 2), { vid: 'm3', type: 'thread', size: { standard: 'M3' } }), 'p');
  const whole = onLathe({});
  assert.deepEqual(whole.bounds.map((corner) => corner[2]), [0, 10]);
  const pocketed = onLathe({ innercuts: [{ vid: 'sq', depth: 3 }, 'not a record', { vid: '' }] });
  assertClose(assert, pocketed.volume, whole.volume - 12, 1e-6, 'a pocket of 2 × 2 × 3 from the top');
  const lathePocket = onLathe({ innercuts: [{ vid: 'sq', depth: 3 }], size: { faseTopInner: 0.5 } });
  assert.ok(lathePocket.volume < pocketed.volume, 'the chamfer band takes more away');
  const tapped = onLathe({ innercuts: [{ vid: 'm3', depth: 4 }] });
  assert.ok(tapped.volume < whole.volume && tapped.volume > whole.volume - Math.PI * 1.5 ** 2 * 4, `tapped ${tapped.volume}`);
});
