// The evaluator's entry and dispatch, run from the assembled page: the primitives by volume and
// bounds, placement (Z, then Y, then X, then the move), colours, flat objects as stacked plates,
// the whole document, the types without geometry, imported meshes, the number rule, and the faults
// it must end with an error: reference cycles and counts beyond reason.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { volume, bounds, colours, assertClose, regularPolygonArea } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'quvo-utils', 'parameter', 'quvo-csg']);
const { csgOps } = QUVO3D;

const doc = (...objects) => ({ vid: 'vidDoc', objects, attachments: [] });
const one = (object, resolution, mode) => csgOps(doc(object), object.vid, resolution, mode);

test('primitives have the sizes, axes and segment counts of their fields', async (t) => {
  const cases = [
    { name: 'cube', object: { type: 'cube', size: { x: 10, y: 20, z: 30 } }, volume: 6000, bounds: [[0, 0, 0], [10, 20, 30]] },
    { name: 'cube without a height is 0.0001 high', object: { type: 'cube', size: { x: 10, y: 20 } }, volume: 0.02, bounds: [[0, 0, 0], [10, 20, 0.0001]] },
    { name: 'cube with expressions', object: { type: 'cube', size: { x: '=2*5', y: '12 mm', z: 'abc' } }, volume: 0.012, bounds: [[0, 0, 0], [10, 12, 0.0001]] },
    { name: 'cylinder with its own 6 segments', object: { type: 'cylinder', size: { diameter: 10, height: 5, segments: 6 } }, volume: regularPolygonArea(6, 5) * 5, bounds: [[-5, -4.330127, 0], [5, 4.330127, 5]] },
    { name: 'cylinder with 2 segments uses the resolution', object: { type: 'cylinder', size: { diameter: 10, height: 5, segments: 2 } }, resolution: 16, volume: regularPolygonArea(16, 5) * 5 },
    { name: 'cylinder tapered to a point', object: { type: 'cylinder', size: { diameter: 10, height: 6, tapering: 12, segments: 8 } }, volume: regularPolygonArea(8, 5) * 2, bounds: [[-5, -5, 0], [5, 5, 6]] },
    { name: 'cylinder widening to the top', object: { type: 'cylinder', size: { diameter: 4, height: 3, tapering: -4, segments: 8 } }, volume: (3 / 3) * (regularPolygonArea(8, 2) + regularPolygonArea(8, 4) + Math.sqrt(regularPolygonArea(8, 2) * regularPolygonArea(8, 4))), bounds: [[-4, -4, 0], [4, 4, 3]] },
    { name: 'cone uses the resolution, whatever its segments', object: { type: 'cone', size: { diameter: 10, height: 6, segments: 5 } }, resolution: 12, volume: regularPolygonArea(12, 5) * 2, bounds: [[-5, -5, 0], [5, 5, 6]] },
    { name: 'sphere about the origin', object: { type: 'sphere', size: { diameter: 10 } }, resolution: 64, volume: [510, 4 / 3 * Math.PI * 125], bounds: [[-5, -5, -5], [5, 5, 5]] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = one({ vid: 'x', ...c.object }, c.resolution);
      if (Array.isArray(c.volume)) {
        assert.ok(volume(solid) > c.volume[0] && volume(solid) < c.volume[1], `volume ${volume(solid)}`);
      } else {
        assertClose(volume(solid), c.volume, 1e-6);
      }
      if (c.bounds) assert.deepEqual(bounds(solid), c.bounds);
    });
  }
});

test('placement turns about Z, then Y, then X, and then moves', async (t) => {
  // A bar along X from 0 to 10, 1 thick.
  const bar = { vid: 'bar', type: 'cube', size: { x: 10, y: 1, z: 1 } };
  const cases = [
    { rotate: { z: 90 }, bounds: [[-1, 0, 0], [0, 10, 1]] },
    { rotate: { y: 90 }, bounds: [[0, 0, -10], [1, 1, 0]] },
    { rotate: { x: 90 }, bounds: [[0, -1, 0], [10, 0, 1]] },
    // (10, 0, 0) ends at (0, 0, 10): turned about Z first. X first would leave it at (0, 10, 0).
    { rotate: { x: 90, y: 0, z: 90 }, bounds: [[-1, -1, 0], [0, 0, 10]] },
    { rotate: { x: 90, y: 90, z: 0 }, bounds: [[0, 0, 0], [1, 10, 1]] },
    { rotate: { z: 90 }, move: { x: 5, y: '=1+1', z: -3 }, bounds: [[4, 2, -3], [5, 12, -2]] },
    { rotate: { z: '=45*2' }, bounds: [[-1, 0, 0], [0, 10, 1]] },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.rotate) + (c.move ? ' and ' + JSON.stringify(c.move) : ''), () => {
      const solid = one({ ...bar, rotate: c.rotate, move: c.move });
      assert.deepEqual(bounds(solid), c.bounds);
      assertClose(volume(solid), 10);
    });
  }
});

test('colour texts', async (t) => {
  const red = [1, 0, 0, 1];
  const cases = [
    { color: '#FF5555', expect: [1, 0x55 / 255, 0x55 / 255, 1] },
    { color: '#abc', expect: [0xaa / 255, 0xbb / 255, 0xcc / 255, 1] },
    { color: '#11223380', expect: [0x11 / 255, 0x22 / 255, 0x33 / 255, 0x80 / 255] },
    { color: 'ff0000', expect: red },
    { color: '#00000000', expect: 'members' },
    { color: '#1122334g', expect: 'members' },
    { color: 'blue', expect: [1, 1, 1, 1] },
    { color: '#abcd', expect: [1, 1, 1, 1] },
    { color: 'zz0000ff', expect: [1, 1, 1, 1] },
    { color: 12, expect: [1, 1, 1, 1] },
    { color: undefined, expect: 'members' },
  ];
  for (const c of cases) {
    await t.test(String(c.color), () => {
      const member = { vid: 'm', type: 'cube', size: { x: 1, y: 1, z: 1 }, color: { color: '#ff0000' } };
      const union = { vid: 'u', type: 'union', baseObjects: ['m'], color: c.color === undefined ? undefined : { color: c.color } };
      const solid = csgOps(doc(member, union), 'u');
      assert.deepEqual(colours(solid), [JSON.stringify(c.expect === 'members' ? red : c.expect)]);
    });
  }
  await t.test('an object without colour has polygons without one', () => {
    assert.deepEqual(colours(one({ vid: 'c', type: 'cube', size: { x: 1, y: 1, z: 1 } })), ['null']);
  });
});

test('flat objects become plates 0.001 thick stacked by their place among the flat objects', () => {
  const file = doc(
    { vid: 'box', type: 'cube', size: { x: 1, y: 1, z: 1 } },
    { vid: 'r1', type: 'rectangle', size: { x: 10, y: 5 }, color: { color: '#00ff00' } },
    { vid: 'hidden', type: 'circle', visible: false, size: { diameter: 4 } },
    { vid: 'p', type: 'parameter', value: { value: 1 } },
    { vid: 'r2', type: 'rectangle', size: { x: 2, y: 3 }, move: { x: 1, y: 1, rotate: 0 } },
    { vid: 'empty', type: 'rectangle', size: { x: 0, y: 3 } },
  );
  const first = csgOps(file, 'r1');
  assert.deepEqual(bounds(first), [[0, 0, 0.05], [10, 5, 0.051]]);
  assert.deepEqual(colours(first), [JSON.stringify([0, 1, 0, 1])]);
  assert.deepEqual(bounds(csgOps(file, 'r2')), [[1, 1, 0.15], [3, 4, 0.151]], 'the hidden circle counts');
  assert.equal(csgOps(file, 'empty').polygons.length, 0);

  const outline = csgOps(file, 'r1', 32, '2d');
  assert.ok(outline instanceof CAG);
  assert.equal(outline._zOffset, 0.05);
  assert.equal(csgOps(file, 'empty', 32, '2d')._zOffset, undefined);
  assert.ok(csgOps(file, 'box', 32, '2d') instanceof CSG, 'a solid stays a solid in mode "2d"');
});

test('csgFromCAG and is2DObjectType', async (t) => {
  await t.test('an outline becomes a plate raised by its offset; a solid stays as it is', () => {
    const outline = CAG.rectangle({ corner1: [0, 0], corner2: [2, 2] });
    assert.deepEqual(bounds(QUVO3D.csgFromCAG(outline)), [[0, 0, 0], [2, 2, 0.001]]);
    outline._zOffset = 0.3;
    assert.deepEqual(bounds(QUVO3D.csgFromCAG(outline)), [[0, 0, 0.3], [2, 2, 0.301]]);
    const solid = CSG.cube();
    assert.equal(QUVO3D.csgFromCAG(solid), solid);
  });
  await t.test('the flat types', () => {
    const flat = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice', 'text', 'svg'];
    for (const type of flat) assert.equal(QUVO3D.is2DObjectType(type), true, type);
    for (const type of ['cube', 'plate', 'union', 'triangle', 'parameter', undefined]) assert.equal(QUVO3D.is2DObjectType(type), false, type);
  });
});

test('the whole document unites its visible objects', (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  const cube = (vid, x, extra) => ({ vid, type: 'cube', size: { x: 1, y: 1, z: 1 }, move: { x, y: 0, z: 0 }, ...extra });
  assert.equal(csgOps(doc(cube('a', 0, { visible: false }), { vid: 'p', type: 'parameter' }), '_all_').polygons.length, 0);
  const file = doc(
    cube('a', 0),
    cube('hidden', 5, { visible: false }),
    { vid: 'u', type: 'union', baseObjects: ['hidden'] },
    cube('b', 10),
    { vid: 'r', type: 'rectangle', size: { x: 2, y: 2 } },
    { vid: 'p', type: 'parameter', value: { value: 3 } },
  );
  const all = csgOps(file, '_all_');
  // Three cubes and the plate, a quarter of which lies inside the first cube.
  assertClose(volume(all), 3 + 0.003, 1e-9);
  assert.deepEqual(bounds(all), [[0, 0, 0], [11, 2, 1]]);
  assert.equal(warn.mock.callCount(), 0);
});

test('objects without geometry, unknown types and missing objects give empty solids', (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  for (const type of ['parameter', 'drillbit', 'fraese', 'toolbit', 'cncLathe']) {
    assert.equal(one({ vid: 'v', type, color: { color: '#ff0000' } }).polygons.length, 0, type);
  }
  assert.equal(warn.mock.callCount(), 0);
  assert.equal(one({ vid: 'vidS', type: 'slicer' }).polygons.length, 0);
  assert.deepEqual(warn.mock.calls[0].arguments, ['vidS - Unknown type: slicer']);
  assert.equal(csgOps(doc(), 'gone').polygons.length, 0);
  assert.deepEqual(warn.mock.calls[1].arguments, ['Object not found:', 'gone']);
});

test('imported meshes unite their STL attachments in attachment order', (t) => {
  const error = t.mock.method(console, 'error', () => {});
  const parsed = [];
  QUVO3D.parseStlFromBase64 = (content) => {
    parsed.push(content);
    if (content === 'broken') throw new Error('bad STL');
    return CSG.cube({ corner1: [0, 0, 0], corner2: [Number(content), 1, 1] });
  };
  t.after(() => delete QUVO3D.parseStlFromBase64);
  const file = {
    objects: [
      { vid: 'mesh', type: 'polygons', attachmentVids: ['s3', 'sla', 'bad', 's1'], move: { x: 10 } },
      { vid: 'slaOnly', type: 'polygons', attachmentVids: ['sla'] },
    ],
    attachments: [
      { vid: 's1', filetype: 'model/stl', content: '1' },
      { vid: 'sla', filetype: 'application/sla', content: '5' },
      { vid: 'bad', filetype: 'model/stl', content: 'broken' },
      { vid: 's3', filetype: 'model/stl', content: '3' },
    ],
  };
  const mesh = csgOps(file, 'mesh');
  assert.deepEqual(parsed, ['1', 'broken', '3']);
  assert.deepEqual(bounds(mesh), [[10, 0, 0], [13, 1, 1]]);
  assert.equal(error.mock.calls[0].arguments[0], 'STL parse error for vid');
  assert.equal(error.mock.calls[0].arguments[1], 'bad');
  assert.equal(csgOps(file, 'slaOnly').polygons.length, 0);
});

test('the number rule', () => {
  const file = doc({ vid: 'p', type: 'parameter', value: { value: 4 } });
  const cases = [[5, 5], ['7', 7], ['12abc', 12], [' =1+1', 2], ['={{p}}*2', 8], ['=bad', 0], ['={{x}}+1', 0],
    ['', 0], [null, 0], [undefined, 0], [true, 0], [NaN, 0], [Infinity, Infinity], [' -2.5e1', -25]];
  for (const [value, expected] of cases) assert.equal(QUVO3D.csgOps.readNumber(value, file), expected, JSON.stringify(value));
});

test('an object that reaches itself fails with an error naming the cycle; shared members do not', async (t) => {
  const cube = { vid: 'c', type: 'cube', name: 'Cube', size: { x: 1, y: 1, z: 1 } };
  await t.test('a diamond of shared members', () => {
    const file = doc(cube,
      { vid: 'a', type: 'union', baseObjects: ['c'] },
      { vid: 'b', type: 'stretch', baseObjects: ['c', 'c'] },
      { vid: 'd', type: 'subtract', baseObjects: ['a', 'b'], subtractObjects: [] });
    assertClose(volume(csgOps(file, 'd')), 1);
  });
  const cycles = [
    { name: 'a union of itself', objects: [{ vid: 'u', type: 'union', name: 'Loop', baseObjects: ['u'] }], vid: 'u', message: /Reference cycle: "Loop" \(u\) -> "Loop" \(u\)/ },
    { name: 'through subtract and intersect', objects: [cube,
      { vid: 's', type: 'subtract', baseObjects: ['c'], subtractObjects: ['i'] },
      { vid: 'i', type: 'intersect', baseObjects: ['c'], intersectObjects: ['g'] },
      { vid: 'g', type: 'grid', baseObjects: ['s'], grid: { rows: 1, columns: 1 } }], vid: 's', message: /\(s\) -> \(i\) -> \(g\) -> \(s\)/ },
    { name: 'a mirror of an array of itself', objects: [
      { vid: 'm', type: 'mirror', baseObjects: ['a'] },
      { vid: 'a', type: 'array', baseObjects: ['m'], array: { count: 2 } }], vid: 'a', message: /\(a\) -> \(m\) -> \(a\)/ },
  ];
  for (const c of cycles) {
    await t.test(c.name, () => assert.throws(() => csgOps(doc(...c.objects), c.vid), c.message));
  }
  await t.test('through the shell of a slice and the operands of a merge', () => {
    QUVO3D.engrave = { sliceToCAG: () => CAG.rectangle({ corner1: [0, 0], corner2: [1, 1] }) };
    t.after(() => delete QUVO3D.engrave);
    const file = doc(
      { vid: 'merge', type: 'merge2d', union: ['slice'] },
      { vid: 'slice', type: 'slice', outershell: 'u' },
      { vid: 'u', type: 'union', baseObjects: ['merge'] });
    assert.throws(() => csgOps(file, 'merge'), /Reference cycle: \(merge\) -> \(u\) -> \(merge\)/);
    assert.throws(() => csgOps(file, 'merge', 32, '2d'), /Reference cycle/);
  });
  await t.test('after a failure the next evaluation starts afresh', () => {
    assertClose(volume(csgOps(doc(cube), 'c')), 1);
  });
  await t.test('objects nested deeper than any model fail with an error, not a stack overflow', () => {
    const objects = [cube];
    for (let i = 0; i < 1000; i++) objects.push({ vid: 'n' + i, type: 'union', baseObjects: [i === 0 ? 'c' : 'n' + (i - 1)] });
    assert.throws(() => csgOps(doc(...objects), 'n999'), /nested more than 256 levels deep/);
    assertClose(volume(csgOps(doc(...objects), 'n200')), 1);
  });
});

test('counts from the document beyond reason fail with an error', async (t) => {
  const cube = { vid: 'c', type: 'cube', size: { x: 1, y: 1, z: 1 } };
  const cases = [
    { name: 'grid rows', object: { type: 'grid', baseObjects: ['c'], grid: { rows: 20000, columns: 1 } }, message: /20000 copies exceed the limit of 10000/ },
    { name: 'rows times columns', object: { type: 'rectangularGrid', baseObjects: ['c'], grid: { rows: 200, columns: 200 } }, message: /40000 copies/ },
    { name: 'hexagonal rows', object: { type: 'hexagonalGrid', baseObjects: ['c'], grid: { rows: Infinity, columns: 0 } }, message: /Infinity copies/ },
    { name: 'array count', object: { type: 'array', baseObjects: ['c'], array: { count: '=10**9' } }, message: /1000000000 copies/ },
    { name: 'radial array count', object: { type: 'radialArray', baseObjects: ['c'], grid: { count: 1e7 } }, message: /copies exceed/ },
    { name: 'cylinder segments', object: { type: 'cylinder', size: { diameter: 1, height: 1, segments: 1e6 } }, message: /1000000 segments exceed the limit of 10000/ },
    { name: 'circle segments', object: { type: 'circle', size: { diameter: 1, segments: 1e12 } }, message: /segments exceed/ },
    { name: 'merge copies', object: { type: 'merge2d', union: ['r'], size: { copies: 'grid', copiesRows: 1000, copiesColumns: 1000 } }, message: /1000000 copies/ },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const file = doc(cube, { vid: 'r', type: 'rectangle', size: { x: 1, y: 1 } }, { vid: 'x', name: 'Pattern', ...c.object });
      assert.throws(() => csgOps(file, 'x'), (error) => {
        assert.match(error.message, c.message);
        assert.match(error.message, /^"Pattern" \(x\): /);
        return true;
      });
    });
  }
});
