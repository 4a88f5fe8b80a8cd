// The 2D editor's pure parts, run in a window without a canvas: nice steps, fitting, zooming about
// the cursor, the stand-in paths of failed outlines, the even-odd hit test on real outlines, guide
// placement with its rounding and snapping, and the dark look's colours.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksInWindow } from '../../support/page.mjs';

const window = await loadBlocksInWindow(['csg-1', 'quvo-utils', 'quvo-csg', 'quvo-editor2d']);
const { _view: view, _outlines: outlines, _guides: guides, _fallback: fallback, _palette: palette } = window.QUVO3D.editor2d;

// Outlines made in the window's own realm: the library checks arrays with `instanceof`.
const rectangle = (x0, y0, x1, y1) => window.eval(`CAG.rectangle({ corner1: [${x0}, ${y0}], corner2: [${x1}, ${y1}] })`);
const close = (actual, expected, message) => assert.ok(Math.abs(actual - expected) < 1e-9, `${message}: ${actual} vs ${expected}`);

test('nice steps are the smallest 1, 2 or 5 times a power of ten that spans the minimum on screen', () => {
  const cases = [
    // [minimum pixels, scale, step]
    [10, 3, 5], [50, 3, 20], [10, 1, 10], [50, 1, 50], [10, 2, 5], [10, 5, 2], [10, 10, 1],
    [10, 100, 0.1], [10, 50, 0.2], [50, 50, 1], [10, 0.05, 200], [50, 0.05, 1000], [10, 0.1, 100], [50, 1 / 3, 200],
    [10, 4, 5], [10, 1.5, 10], [10, 11, 1],
  ];
  for (const [pixels, scale, step] of cases) {
    close(view.niceStep(pixels, scale), step, `${pixels} px at scale ${scale}`);
    assert.ok(view.niceStep(pixels, scale) * scale >= pixels - 1e-9, `${pixels} px at scale ${scale} spans the minimum`);
  }
});

test('fitting centres the bounds with the origin between 60 px margins', () => {
  // Nothing to show: -100..100 both ways.
  let fitted = view.fit(null, 1000, 800);
  close(fitted.scale, 3.4, 'empty scale');
  const corner = view.toScreen(fitted, -100, 100);
  close(corner.y, 60, 'top margin');
  close(view.toScreen(fitted, 100, -100).y, 740, 'bottom margin');
  close(corner.x, 160, 'centred horizontally');
  close(view.toScreen(fitted, 100, 0).x, 840, 'right end');

  // One object far from the origin: the origin is fitted with it.
  fitted = view.fit({ minX: 100, maxX: 120, minY: 50, maxY: 60 }, 1000, 800);
  const origin = view.toScreen(fitted, 0, 0);
  const far = view.toScreen(fitted, 120, 60);
  close(origin.x, 60, 'origin at the left margin');
  close(far.x, 940, 'far corner at the right margin');
  close((origin.y + far.y) / 2, 400, 'vertically centred');

  // Bounds on the other side of the origin, and a box without extent.
  fitted = view.fit({ minX: -50, maxX: -10, minY: -30, maxY: -20 }, 600, 600);
  close(view.toScreen(fitted, 0, 0).x, 540, 'origin at the right margin');
  fitted = view.fit({ minX: 0, maxX: 0, minY: 0, maxY: 0 }, 600, 600);
  close(fitted.scale, 480, 'a point has span 1');
});

test('zooming keeps the world point under the cursor and stops at the scale limits', () => {
  const views = [{ scale: 1, originX: 0, originY: 0 }, { scale: 3.4, originX: 500, originY: 400 }, { scale: 0.3, originX: -120, originY: 950 }];
  const cursors = [[0, 0], [712, 233], [30, 870]];
  for (const start of views) {
    for (const [sx, sy] of cursors) {
      const before = view.toWorld(start, sx, sy);
      for (const deltaY of [-1, 1]) {
        let current = start;
        for (let i = 0; i < 120; i++) {
          current = view.zoomAbout(current, sx, sy, current.scale * view.wheelFactor(deltaY));
          const after = view.toWorld(current, sx, sy);
          assert.ok(Math.abs(after.x - before.x) < 1e-6 && Math.abs(after.y - before.y) < 1e-6, `point under ${sx},${sy} stays`);
        }
        assert.equal(current.scale, deltaY < 0 ? 50 : 0.05, 'the wheel ends at a limit');
      }
    }
  }
  assert.equal(view.wheelFactor(0), 1);
  assert.equal(view.zoomAbout({ scale: 2, originX: 0, originY: 0 }, 5, 5, 2).scale, 2);
});

test('stand-in paths of circles and rectangles from their own numbers', () => {
  const cases = [
    [{ type: 'circle', size: { diameter: 10 }, move: { x: 5, y: -2, rotate: 45 } }, 'M 10 -2 A 5 5 0 0 1 0 -2 A 5 5 0 0 1 10 -2 Z'],
    [{ type: 'circle', size: { diameter: '3' }, move: { x: '1/3', y: 'abc' } }, 'M 2.5 0 A 1.5 1.5 0 0 1 -0.5 0 A 1.5 1.5 0 0 1 2.5 0 Z'],
    [{ type: 'circle', size: { diameter: 0 }, move: {} }, null],
    [{ type: 'circle', size: { diameter: -4 } }, null],
    [{ type: 'circle' }, null],
    [{ type: 'rectangle', size: { x: 20, y: 10 }, move: { x: 1.5, y: '=a' } }, 'M 1.5 0 L 21.5 0 L 21.5 10 L 1.5 10 Z'],
    [{ type: 'rectangle', size: { width: '4', height: 1 / 3 }, move: { x: 1e-10, y: -1 } }, 'M 0 -1 L 4 -1 L 4 -0.66667 L 0 -0.66667 Z'],
    [{ type: 'rectangle', size: { x: 20, y: 10, corners: -3 } }, 'M 0 0 L 20 0 L 20 10 L 0 10 Z'],
    [{ type: 'rectangle', size: { x: 20, y: 10, corners: 2 } },
      'M 2 0 L 18 0 A 2 2 0 0 1 20 2 L 20 8 A 2 2 0 0 1 18 10 L 2 10 A 2 2 0 0 1 0 8 L 0 2 A 2 2 0 0 1 2 0 Z'],
    // The radius is limited to half the shorter side.
    [{ type: 'rectangle', size: { x: 20, y: 10, corners: 8 } },
      'M 5 0 L 15 0 A 5 5 0 0 1 20 5 L 20 5 A 5 5 0 0 1 15 10 L 5 10 A 5 5 0 0 1 0 5 L 0 5 A 5 5 0 0 1 5 0 Z'],
    [{ type: 'rectangle' }, 'M 0 0 L 0 0 L 0 0 L 0 0 Z'],
    [{ type: 'text', size: { x: 20, y: 10 } }, null],
    [{ type: 'triangle2d', size: { diameter: 10 } }, null],
  ];
  for (const [item, expected] of cases) assert.equal(fallback.fallbackPath(item), expected, JSON.stringify(item));
});

test('arc flags follow the turn from start through middle to end', () => {
  const cases = [
    // Half circles either way round, a quarter, three quarters, and collinear points.
    [[1, 0], [0, 1], [-1, 0], '0 1'],
    [[1, 0], [0, -1], [-1, 0], '0 0'],
    [[1, 0], [Math.SQRT1_2, Math.SQRT1_2], [0, 1], '0 1'],
    [[1, 0], [0, -1], [0, 1], '1 0'],
    [[1, 0], [-1, 0], [0, -1], '1 1'],
    [[0, 0], [1, 1], [2, 2], '0 0'],
  ];
  const point = ([x, y]) => ({ x, y });
  for (const [start, middle, end, flags] of cases) assert.equal(fallback.arcFlags(point(start), point(middle), point(end)), flags, `${start} ${middle} ${end}`);
});

test('the hit test takes the topmost visible flat outline by the even-odd rule', () => {
  const frame = rectangle(0, 0, 40, 40).subtract(rectangle(10, 10, 30, 30));
  const under = rectangle(5, 5, 35, 35);
  const objects = [
    { vid: 'under', type: 'rectangle' },
    { vid: 'frame', type: 'merge2d' },
    { vid: 'solid', type: 'cube' },
    { vid: 'hidden', type: 'circle', visible: false },
    { vid: 'drawnOnly', type: 'circle' },
  ];
  const map = new Map([
    ['under', { cag: under }], ['frame', { cag: frame }], ['solid', { cag: rectangle(0, 0, 100, 100) }],
    ['hidden', { cag: rectangle(0, 0, 100, 100) }], ['drawnOnly', { cag: null, svg: 'M 0 0 L 100 0 L 100 100 Z' }],
  ]);
  const isFlat = window.QUVO3D.is2DObjectType;
  const cases = [
    [2, 2, 'frame'], [38, 20, 'frame'],
    // The frame's hole shows the object below, and beyond both there is nothing.
    [20, 20, 'under'], [12, 28, 'under'], [28, 20, 'under'], [32, 20, 'frame'],
    [50, 50, null], [-1, 20, null], [20, 45, null],
  ];
  for (const [x, y, vid] of cases) assert.equal(outlines.hitTest(objects, map, isFlat, x, y), vid, `${x},${y}`);
  assert.equal(outlines.hitTest(null, map, isFlat, 2, 2), null);
  assert.equal(outlines.containsPoint(frame, 20, 20), false, 'the hole is outside');
  assert.deepEqual({ ...outlines.boundsOf([frame, rectangle(-5, 2, 1, 50)]) }, { minX: -5, maxX: 40, minY: 0, maxY: 50 });
  assert.equal(outlines.boundsOf([]), null);
});

test('a guide is stored on a near vertex to 3 decimals, else at a whole millimetre or a tenth', () => {
  const cases = [
    [12.04, 12], [12.07, 12.1], [12.05, 12], [12.051, 12.1], [11.95, 12], [-3.96, -4], [-3.94, -3.9], [0.02, 0], [7.25, 7.3],
  ];
  for (const [value, stored] of cases) assert.equal(guides.guidePosition(value, null), stored, String(value));

  const map = new Map([
    ['r', { cag: rectangle(12.3456, 0, 30, 10), visible: true }],
    ['hidden', { cag: rectangle(12.31, 0, 12.32, 1), visible: false }],
    ['far', { cag: rectangle(12.33, 500, 40, 510), visible: true }],
  ]);
  const area = { minX: -10, maxX: 100, minY: -10, maxY: 100 };
  const scale = 10;
  const offset = outlines.nearestVertexOffset(map, 'x', 12.3, area, 8 / scale);
  close(offset, 0.0456, 'the visible vertex in the window');
  assert.equal(guides.guidePosition(12.3, offset), 12.346);
  // At scale 1 the edge x = 30 is near from 22.5, not from exactly 8 px away.
  assert.equal(outlines.nearestVertexOffset(map, 'x', 22.5, area, 8), 7.5);
  assert.equal(outlines.nearestVertexOffset(map, 'x', 22, area, 8), null);
  close(outlines.nearestVertexOffset(map, 'y', 9.7, area, 8 / scale), 0.3, 'along y');
});

test('the guide label shows a new guide\'s place and a moved one\'s distance', () => {
  const cases = [
    [{ index: -1, pos: 12.1, startPos: 3 }, '12.1'],
    [{ index: -1, pos: -0.0001, startPos: 0 }, '0'],
    [{ index: 0, pos: 12.5, startPos: 10 }, '+2.5'],
    [{ index: 2, pos: 7, startPos: 10 }, '-3'],
    [{ index: 1, pos: 10, startPos: 10 }, '0'],
    [{ index: 1, pos: 10.0001, startPos: 10 }, '0'],
    [{ index: 1, pos: 10.3456, startPos: 0 }, '+10.346'],
  ];
  for (const [drag, label] of cases) assert.equal(guides.guideLabel(drag), label, JSON.stringify(drag));
});

test('rulers and guide picking on the canvas', () => {
  const height = 800;
  const rulers = [[10, 500, 'x'], [21.9, 0, 'x'], [22, 500, null], [500, 778, 'y'], [500, 777.9, null], [10, 790, null], [500, 300, null]];
  for (const [x, y, axis] of rulers) assert.equal(guides.rulerAt(x, y, height), axis, `${x},${y}`);

  const documentValue = { guides: [{ axis: 'x', pos: 10 }, 'junk', { axis: 'z', pos: 1 }, { axis: 'x', pos: '11' }, { axis: 'x', pos: 11 }, { axis: 'y', pos: 0 }] };
  const screen = { scale: 2, originX: 100, originY: 400 };
  // Guide x=10 lies at 120 px, x=11 at 122 px, y=0 at 400 px.
  const picks = [[121, 10, 0], [121.5, 10, 4], [126, 10, 4], [127.5, 10, null], [300, 404, 5], [300, 406, null]];
  for (const [x, y, index] of picks) {
    const found = guides.nearestGuide(documentValue, screen, x, y);
    assert.equal(found ? found.index : null, index, `${x},${y}`);
  }
  assert.equal(guides.nearestGuide({ guides: 'none' }, screen, 120, 10), null);
});

test('a dragged box snaps its nearest edge onto a guide within 8 px, per free direction', () => {
  const box = { minX: 0, maxX: 20, minY: 0, maxY: 10 };
  const vertical = { axis: 'x', pos: 30 };
  const other = { axis: 'x', pos: -8 };
  const horizontal = { axis: 'y', pos: -12 };
  const documentValue = { guides: [other, vertical, horizontal] };
  const cases = [
    // [dx, dy, lock, scale, expected dx, dy, guide]
    [5, 0, null, 1, 10, 0, vertical],
    [9.5, 3, null, 1, 10, 3, vertical],
    [9.5, -11, null, 1, 10, -12, horizontal],
    [9.5, -11, 'y', 1, 9.5, -12, horizontal],
    [9.5, -11, 'x', 1, 10, -11, vertical],
    [2.1, 0, null, 1, 10, 0, vertical],
    [1.9, 0, null, 1, 1.9, 0, null],
    [2.1, 0, null, 10, 2.1, 0, null],
    [-7, 0, null, 1, -8, 0, other],
    [-20, 0, null, 1, -20, 0, null],
  ];
  for (const [dx, dy, lock, scale, ex, ey, guide] of cases) {
    const snapped = guides.snapToGuides(box, dx, dy, documentValue, lock, scale);
    close(snapped.dx, ex, `dx of ${dx},${dy} ${lock}`);
    close(snapped.dy, ey, `dy of ${dx},${dy} ${lock}`);
    assert.equal(snapped.guide, guide, `guide of ${dx},${dy} ${lock} ${scale}`);
  }
});

test('the dark look darkens hexadecimal colours and leaves other colour texts alone', () => {
  const cases = [
    ['#3498db', '#2c81ba'], ['#888888', '#747474'], ['#FFF', '#d9d9d9'], ['#000000', '#000000'],
    ['#3498db80', '#2c81ba80'], ['#3498dbAa', '#2c81baAa'], ['red', 'red'], ['#12345', '#12345'], ['rgb(1,2,3)', 'rgb(1,2,3)'], [null, null],
  ];
  for (const [color, dark] of cases) assert.equal(palette.darkenColor(color), dark, String(color));
  assert.equal(view.formatLength(-0.0004), '0');
  assert.equal(view.formatLength(12.34567), '12.346');
});

test('outlines are chained into closed loops that fill as the sides do, also where shapes touch at a corner', () => {
  const evenOdd = (loops, x, y) => {
    let inside = false;
    for (const points of loops) {
      for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
        const [p0, p1] = [points[j], points[i]];
        if ((p0.y > y) !== (p1.y > y) && x < (p1.x - p0.x) * (y - p0.y) / (p1.y - p0.y) + p0.x) inside = !inside;
      }
    }
    return inside;
  };
  const frame = rectangle(0, 0, 40, 40).subtract(rectangle(10, 10, 30, 30));
  const cases = [
    ['a frame', frame, 2],
    // Two squares meeting at one corner: two sides leave the shared point, and either may be taken
    // (one figure-eight loop or two squares fill alike).
    ['corner-touching squares', rectangle(0, 0, 10, 10).union(rectangle(10, 10, 20, 20)), null],
    ['a frame through the compact form', window.CAG.fromCompactBinary(frame.toCompactBinary()), 2],
    ['a circle', window.eval('CAG.circle({ center: [3, 4], radius: 5, resolution: 64 })'), 1],
  ];
  for (const [name, cag, count] of cases) {
    const loops = outlines.outlineLoops(cag);
    if (count !== null) assert.equal(loops.length, count, `${name}: loops`);
    assert.equal(loops.reduce((sum, points) => sum + points.length, 0), cag.sides.length, `${name}: every side once`);
    for (let x = -2.5; x < 42; x += 1.7) {
      for (let y = -2.5; y < 42; y += 1.3) assert.equal(evenOdd(loops, x, y), outlines.containsPoint(cag, x, y), `${name} at ${x},${y}`);
    }
  }
  const open = window.eval('CAG.fromSides(CAG.fromPoints([[0, 0], [10, 0], [10, 10]]).sides.slice(1))');
  assert.equal(outlines.outlineLoops(open), null, 'an outline that is not closed has no loops');
  assert.equal(outlines.outlineLoops(window.eval('new CAG()')).length, 0, 'an empty outline has none');
});
