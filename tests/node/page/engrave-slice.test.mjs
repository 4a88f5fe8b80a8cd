// Cross-sections of the engraving module, run from the assembled page: cuts of a cube at several
// heights (through it, at its faces, beside it), of a solid with a hole, of a turned solid, and the
// slice object that uses them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { outlineBounds, rings, assertClose, regularPolygonArea } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg']);
const { csgOps, engrave } = QUVO3D;

const cube = CSG.cube({ corner1: [0, 0, 0], corner2: [10, 10, 10] });

test('slices of a 10 mm cube', async (t) => {
  const cases = [
    { z: 5, area: 100 },
    { z: 0.001, area: 100 },
    { z: 9.999999, area: 100 },
    // At its top and bottom faces: the faces in the plane are skipped, the side faces give the edges.
    { z: 10, area: 100 },
    { z: 0, area: 100 },
    { z: 10.0001, area: 0 },
    { z: -1, area: 0 },
  ];
  for (const c of cases) {
    await t.test(`at z = ${c.z}`, () => {
      const outline = engrave.sliceToCAG(cube, c.z);
      assertClose(outline.area(), c.area, 1e-6);
      if (c.area > 0) {
        assert.deepEqual(outlineBounds(outline), [[0, 0], [10, 10]]);
        assert.equal(rings(outline).length, 1);
      } else {
        assert.equal(outline.sides.length, 0);
      }
    });
  }
  await t.test('an empty solid gives an empty outline', () => {
    assert.equal(engrave.sliceToCAG(new CSG(), 0).sides.length, 0);
  });
});

test('slices of other solids', async (t) => {
  await t.test('a cube with a hole gives a square with a hole', () => {
    const hole = CSG.cylinder({ start: [5, 5, -1], end: [5, 5, 11], radius: 2, resolution: 8 });
    const outline = engrave.sliceToCAG(cube.subtract(hole), 4);
    assertClose(outline.area(), 100 - regularPolygonArea(8, 2), 1e-6);
    assert.equal(rings(outline).length, 2);
  });
  await t.test('a block in a hole of a cube keeps both, whichever faces the solid lists first', () => {
    const box = (a, b) => CSG.cube({ corner1: [a, a, 0], corner2: [b, b, 10] });
    const nested = cube.subtract(box(2, 8)).union(box(4, 6));
    const fromMiddle = (polygon) => Math.max(...polygon.vertices.map((v) => Math.max(Math.abs(v.pos.x - 5), Math.abs(v.pos.y - 5))));
    const orders = {
      'innermost first': [...nested.polygons].sort((a, b) => fromMiddle(a) - fromMiddle(b)),
      'outermost first': [...nested.polygons].sort((a, b) => fromMiddle(b) - fromMiddle(a)),
    };
    for (const [name, polygons] of Object.entries(orders)) {
      const outline = engrave.sliceToCAG(CSG.fromPolygons(polygons), 5);
      assertClose(outline.area(), 100 - 36 + 4, 1e-6, name);
      assert.equal(rings(outline).length, 3, name);
    }
  });
  await t.test('two cubes apart give two squares', () => {
    const pair = cube.union(cube.translate([20, 0, 0]));
    const outline = engrave.sliceToCAG(pair, 3);
    assertClose(outline.area(), 200, 1e-6);
    assert.deepEqual(outlineBounds(outline), [[0, 0], [30, 10]]);
  });
  await t.test('a cube standing on its edge is cut into a rectangle', () => {
    const turned = cube.rotateX(45);
    // Its lowest edge lies on the X axis at z = 0; at height h below its middle the cut is 2h wide.
    const outline = engrave.sliceToCAG(turned, 3);
    assertClose(outline.area(), 10 * 6, 1e-6);
    assert.deepEqual(outlineBounds(outline), [[0, -3], [10, 3]]);
  });
});

test('the slice object cuts its placed shell', async (t) => {
  const file = {
    objects: [
      { vid: 'c', type: 'cube', size: { x: 10, y: 10, z: 10 }, move: { x: 5, y: 0, z: 2 } },
      { vid: 's', type: 'slice', outershell: 'c', size: { z: 11 } },
      { vid: 'below', type: 'slice', outershell: 'c', size: { z: 1 } },
    ],
  };
  await t.test('at a height through the moved cube', () => {
    const outline = csgOps(file, 's', 32, '2d');
    assert.deepEqual(outlineBounds(outline), [[5, 0], [15, 10]]);
  });
  await t.test('below it: an empty outline', () => {
    assert.equal(csgOps(file, 'below', 32, '2d').sides.length, 0);
  });
});
