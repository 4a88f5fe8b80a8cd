// Relief solids of the engraving module, run from the assembled page: plates and cylinders from
// grey maps by volume and bounds, white high and black low and the other way round when inverted,
// the cell grid's limits, smoothing and refinement, the image's orientation, and grey maps that are
// missing or unusable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { consoleErrors } from '../../support/console.mjs';
import { volume, bounds, colours, assertClose, regularPolygonArea } from '../../support/geometry.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg']);
const { csgOps, engrave } = QUVO3D;

// A grey map of width × height pixels; `grey` gives the value of pixel (x, y), y from the top.
function png(width, height, grey) {
  const bytes = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) bytes[y * width + x] = grey(x, y);
  return { vid: 'img', filetype: 'image/png', content: 'iVBORw0KGgo=', grayWidth: width, grayHeight: height, grayBase64: bytes.toString('base64') };
}
const uniform = (value, width = 4, height = 4) => png(width, height, () => value);
const relief = (type, size, image, extra = {}) => csgOps({ objects: [{ vid: 'r', type, imageVid: 'img', size, ...extra }], attachments: image ? [image] : [] }, 'r', 32);

test('relief plates', async (t) => {
  const size = { x: 20, y: 10, z: 5, base: 2 };
  const cases = [
    { name: 'all white rises to the full height', image: uniform(255), volume: 20 * 10 * 7, top: 7 },
    { name: 'all black is the base alone', image: uniform(0), volume: 20 * 10 * 2, top: 2 },
    { name: 'white inverted is the base alone', image: uniform(255), invert: 'on', volume: 20 * 10 * 2, top: 2 },
    { name: 'black inverted rises to the full height', image: uniform(0), invert: 'on', volume: 20 * 10 * 7, top: 7 },
    { name: 'grey 51 rises by a fifth', image: uniform(51), volume: 20 * 10 * 3, top: 3 },
    { name: 'invert is read only as "on"', image: uniform(0), invert: 'yes', volume: 20 * 10 * 2, top: 2 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = relief('bumpmesh', { ...size, invert: c.invert }, c.image);
      assertClose(volume(solid), c.volume, 1e-6);
      assert.deepEqual(bounds(solid), [[0, 0, 0], [20, 10, c.top]]);
    });
  }
  await t.test('missing sizes: 100 × 100, 5 high, a base of 0.001', () => {
    const solid = relief('bumpmesh', {}, uniform(255));
    assert.deepEqual(bounds(solid), [[0, 0, 0], [100, 100, 5.001]]);
    assertClose(volume(relief('bumpmesh', { base: 0 }, uniform(0))), 100 * 100 * 0.001, 1e-6);
  });
  await t.test("the image's top row lies at the far side (y = depth)", () => {
    const solid = relief('bumpmesh', size, png(2, 2, (x, y) => (y === 0 ? 255 : 0)));
    const heightAt = (y) => Math.max(...solid.polygons.flatMap((p) => p.vertices.filter((v) => Math.abs(v.pos.y - y) < 1e-9).map((v) => v.pos.z)));
    assertClose(heightAt(10), 7);
    assertClose(heightAt(0), 2);
  });
  await t.test('the cell grid: at most 200 cells, at most one per pixel, refined once', async (t) => {
    // Top triangles 2 (U − 1)(V − 1), one bottom, walls 2 (U − 1) + 2 (V − 1), U and V the refined counts.
    const polygonCount = (u, v) => 2 * (2 * u - 2) * (2 * v - 2) + 1 + 2 * (2 * u - 2) + 2 * (2 * v - 2);
    const cases = [
      { name: 'grid 500 uses 200 cells', grid: 500, image: uniform(255, 250, 3), cells: [200, 3] },
      { name: 'a 50-pixel-wide image limits the columns to 50', grid: 0, image: uniform(255, 50, 3), cells: [50, 3] },
      { name: 'grid 1 uses 2 cells', grid: 1, image: uniform(255, 9, 9), cells: [2, 2] },
      { name: 'a single pixel still gives 2 by 2 cells', grid: 10, image: uniform(255, 1, 1), cells: [2, 2] },
    ];
    for (const c of cases) {
      await t.test(c.name, () => {
        const solid = relief('bumpmesh', { ...size, grid: c.grid }, c.image);
        assert.equal(solid.polygons.length, polygonCount(...c.cells));
        assertClose(volume(solid), 20 * 10 * 7, 1e-6);
      });
    }
  });
  await t.test('smoothing runs round(smooth) passes, at most 5', () => {
    const spot = png(9, 9, (x, y) => (x === 4 && y === 4 ? 255 : 0));
    const surface = (smooth) => relief('bumpmesh', { ...size, smooth }, spot).polygons.map((p) => p.vertices.map((v) => v.pos.z.toFixed(9)).join()).join(';');
    const passes = [0, 1, 2, 3, 4, 5].map(surface);
    assert.equal(new Set(passes).size, 6, 'every pass changes the surface');
    assert.equal(surface(7), passes[5]);
    assert.equal(surface(2.4), passes[2]);
    assert.equal(surface(-3), passes[0]);
  });
  await t.test('placement and colour follow as for every solid', () => {
    const solid = relief('bumpmesh', size, uniform(255), { move: { x: 1, y: 2, z: 3 }, color: { color: '#00ff00' } });
    assert.deepEqual(bounds(solid), [[1, 2, 3], [21, 12, 10]]);
    assert.deepEqual(colours(solid), [JSON.stringify([0, 1, 0, 1])]);
  });
});

test('relief cylinders', async (t) => {
  const size = { diameter: 20, height: 30, base: 10 };
  // Columns are at least the 32 segments, doubled by the refinement.
  const cases = [
    { name: 'white is the full diameter', image: uniform(255), radius: 10, columns: 64 },
    { name: 'black is the core diameter', image: uniform(0), radius: 5, columns: 64 },
    { name: 'inverted white is the core diameter', image: uniform(255), invert: 'on', radius: 5, columns: 64 },
    { name: 'grey 127.5 on average lies half way', image: png(2, 2, (x) => (x === 0 ? 255 : 0)), radius: null, columns: 64 },
    { name: '128 segments and a 100-pixel-wide image give 128 columns', image: uniform(255, 100, 2), segments: 128, radius: 10, columns: 256 },
    { name: 'a wide image gives more columns than the segments', image: uniform(255, 150, 2), segments: 8, radius: 10, columns: 200 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const solid = relief('bumpmeshCylinder', { ...size, invert: c.invert, segments: c.segments }, c.image);
      if (c.radius !== null) {
        assertClose(volume(solid), regularPolygonArea(c.columns, c.radius) * 30, 1e-6);
        assert.deepEqual(bounds(solid).map((corner) => corner[2]), [0, 30]);
      }
      const angles = new Set(solid.polygons.flatMap((p) => p.vertices.filter((v) => v.pos.x * v.pos.x + v.pos.y * v.pos.y > 1e-9).map((v) => Math.round(Math.atan2(v.pos.y, v.pos.x) * 1e6))));
      assert.equal(angles.size, c.columns);
    });
  }
  await t.test('missing sizes: 50 across, 80 high; a segment count below 3 is 32', () => {
    const solid = relief('bumpmeshCylinder', { segments: 2 }, uniform(255));
    assertClose(volume(solid), regularPolygonArea(64, 25) * 80, 1e-6);
  });
  await t.test('the image\'s top row lies at the top', () => {
    const solid = relief('bumpmeshCylinder', size, png(2, 2, (x, y) => (y === 0 ? 255 : 0)));
    const radiusAt = (z) => Math.max(...solid.polygons.flatMap((p) => p.vertices.filter((v) => Math.abs(v.pos.z - z) < 1e-9).map((v) => Math.hypot(v.pos.x, v.pos.y))));
    assertClose(radiusAt(30), 10);
    assertClose(radiusAt(0), 5);
  });
  await t.test('a segment count beyond reason is refused', () => {
    assert.throws(() => relief('bumpmeshCylinder', { segments: 1e7 }, uniform(255)), /exceed the limit/);
  });
});

test('grid helpers', async (t) => {
  await t.test('one pass of the 3 × 3 mean, borders clamped', () => {
    assert.deepEqual([...engrave._blur3([0, 0, 0, 0, 9, 0, 0, 0, 0], 3, 3)], [1, 1, 1, 1, 1, 1, 1, 1, 1]);
    assert.deepEqual([...engrave._blur3([9, 0, 0, 0], 2, 2)], [4, 2, 2, 1]);
  });
  await t.test('bilinear samples at half-cell steps, clamped into the grid', () => {
    const { hs, w, h } = engrave._upsample2([0, 2, 4, 6], 2, 2, 3, 3);
    assert.deepEqual([[...hs], w, h], [[0, 1, 2, 2, 3, 4, 4, 5, 6], 3, 3]);
    assert.deepEqual([...engrave._upsample2([0, 2, 4, 6], 2, 2, 4, 1).hs], [0, 1, 2, 2]);
    assert.equal(engrave._bilerp([0, 2, 4, 6], 2, 2, -5, 10), 4);
  });
});

test('grey maps that are missing or unusable give an empty solid', async (t) => {
  const message = 'engrave: PNG ohne Graustufendaten (grayBase64 fehlt)';
  const cases = [
    { name: 'no grey data', image: { vid: 'img', filetype: 'image/png', content: 'iVBORw0KGgo=' }, messages: [message] },
    { name: 'no width', image: { ...uniform(255), grayWidth: undefined }, messages: [message] },
    { name: 'a width that is no number', image: { ...uniform(255), grayWidth: 'wide' }, messages: [message] },
    { name: 'grey data that are no base64', image: { ...uniform(255), grayBase64: '***' }, messages: [message] },
    { name: 'grey data that are not a text', image: { ...uniform(255), grayBase64: [1, 2, 3] }, messages: [message] },
    { name: 'grey data shorter than the image', image: { ...uniform(255), grayHeight: 5 }, messages: [] },
    { name: 'an image that is not a PNG', image: { ...uniform(255), filetype: 'image/jpeg' }, messages: [] },
    { name: 'no attachment', image: null, messages: [] },
  ];
  for (const c of cases) {
    for (const type of ['bumpmesh', 'bumpmeshCylinder']) {
      await t.test(`${c.name}: ${type}`, () => {
        const { result, messages } = consoleErrors(() => relief(type, {}, c.image));
        assert.deepEqual(messages, c.messages);
        assert.equal(result.polygons.length, 0);
      });
    }
  }
});
