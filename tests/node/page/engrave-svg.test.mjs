// SVG outlines of the engraving module, run from the assembled page: path data with every command
// and arcs, read by SVG's grammar, transform lists, the element scanner, the shapes, what is filled
// and what only stroked (checked against librsvg's raster where the drawing fills), the frame and
// its scaling, the svg branch of the evaluator, and drawings that are malformed or hostile, which
// give empty or partial outlines and never an exception.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';
import { outlineBounds, assertClose, regularPolygonArea, bounds, volume } from '../../support/geometry.mjs';
import { rasterArea } from '../../support/svg-raster.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'opentype', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg']);
const { csgOps, engrave } = QUVO3D;

const round = (value) => Math.round(value * 1e6) / 1e6 + 0;
const roundPoints = (points) => points.map(([x, y]) => [round(x), round(y)]);
const base64 = (text) => Buffer.from(text).toString('base64');
const svgDoc = (content, object = {}) => ({
  objects: [{ vid: 's', type: 'svg', svgVid: 'a', ...object }],
  attachments: [{ vid: 'a', filetype: 'image/svg+xml', content }],
});
const svgOutline = (markup, size = {}) => csgOps(svgDoc(base64(markup), { size }), 's', 32, '2d');
// An outline's area; an empty drawing comes back as an empty solid.
const areaOf = (result) => (result instanceof CAG ? result.area() : (assert.equal(result.polygons.length, 0), 0));

test('path data', async (t) => {
  const cases = [
    { name: 'a triangle and a two-point subpath after Z', d: 'M 0 0 L 10 0 L 10 10 Z L 0 10 Z',
      subpaths: [{ points: [[0, 0], [10, 0], [10, 10]], closed: true }, { points: [[0, 0], [0, 10]], closed: true }] },
    { name: 'relative moves repeat as relative lines', d: 'm 10 10 20 0 0 20 z', subpaths: [{ points: [[10, 10], [30, 10], [30, 30]], closed: true }] },
    { name: 'absolute moves repeat as lines', d: 'M1 1 2 1 2 2', subpaths: [{ points: [[1, 1], [2, 1], [2, 2]], closed: false }] },
    { name: 'H and V, absolute and relative', d: 'M0 0H5V5h-2v1Z', subpaths: [{ points: [[0, 0], [5, 0], [5, 5], [3, 5], [3, 6]], closed: true }] },
    { name: 'numbers without blanks, signs and exponents', d: 'M-1-1L2e1-1,.5.5', subpaths: [{ points: [[-1, -1], [20, -1], [0.5, 0.5]], closed: false }] },
    { name: 'a second M ends the first subpath', d: 'M0 0L1 0M5 5L6 5L6 6z', subpaths: [{ points: [[0, 0], [1, 0]], closed: false }, { points: [[5, 5], [6, 5], [6, 6]], closed: true }] },
    { name: 'a lone M is no subpath', d: 'M0 0M1 1L2 2', subpaths: [{ points: [[1, 1], [2, 2]], closed: false }] },
    { name: 'drawing before the first M ends the parsing', d: 'L 5 5 M 0 0 L 1 1', subpaths: [] },
    { name: 'a command short of numbers ends the parsing', d: 'M0 0 L1 0 L 2', subpaths: [{ points: [[0, 0], [1, 0]], closed: false }] },
    { name: 'an unknown letter separates tokens', d: 'M0 0 X L1 0 L1 1 Z', subpaths: [{ points: [[0, 0], [1, 0], [1, 1]], closed: true }] },
    { name: 'numbers after Z end the parsing', d: 'M0 0 L1 0 L1 1 Z 5 5', subpaths: [{ points: [[0, 0], [1, 0], [1, 1]], closed: true }] },
    // A short cubic from (0, 0) to (3, 0) takes 4 steps; its end point is exact.
    { name: 'cubic curve', d: 'M0 0 C0 3 3 3 3 0', last: [3, 0], count: 1 + 4, through: [1.5, 2.25] },
    { name: 'S mirrors the last cubic control', d: 'M0 0 C0 3 3 3 3 0 S6 -3 6 0', last: [6, 0], count: 1 + 4 + 4, through: [4.5, -2.25] },
    { name: 'S without a cubic before it uses the current point', d: 'M0 0 S3 3 3 0', count: 1 + 4, through: [1.5, 1.125] },
    { name: 'quadratic curve', d: 'M0 0 Q1.5 3 3 0', last: [3, 0], count: 1 + 4, through: [1.5, 1.5] },
    { name: 'T mirrors the last quadratic control', d: 'M0 0 Q1.5 3 3 0 T6 0', count: 1 + 4 + 4, through: [4.5, -1.5] },
    { name: 'a long curve takes one step per 1.5 units of chord', d: 'M0 0 Q50 10 60 0', count: 1 + 40 },
    { name: 'a very long curve takes 48 steps', d: 'M0 0 Q50 10 600 0', count: 1 + 48 },
    // Sweep 1 runs towards growing angles, which on the drawing's downward y is clockwise.
    { name: 'half circle arc, sweep 1', d: 'M0 0 A5 5 0 0 1 10 0', last: [10, 0], count: 1 + 16, through: [5, -5] },
    { name: 'half circle arc, sweep 0', d: 'M0 0 A5 5 0 0 0 10 0', count: 1 + 16, through: [5, 5] },
    { name: 'radii too small are scaled up', d: 'M0 0 A1 1 0 0 1 10 0', count: 1 + 16, through: [5, -5] },
    { name: 'an ellipse turned by its x-axis rotation', d: 'M0 0 A10 5 90 0 1 0 20', last: [0, 20], count: 1 + 16, through: [5, 10] },
    { name: 'large arc of a quarter chord', d: 'M0 0 a10 10 0 1 0 10 10', last: [10, 10], count: 1 + 24 },
    { name: 'an arc of radius 0 is a line', d: 'M0 0 A0 5 0 0 1 10 0', subpaths: [{ points: [[0, 0], [10, 0]], closed: false }] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const subpaths = engrave._parsePathD(c.d).map((subpath) => ({ points: roundPoints(subpath.points), closed: subpath.closed }));
      if (c.subpaths) assert.deepEqual(subpaths, c.subpaths);
      const points = subpaths.length ? subpaths[0].points : [];
      if (c.count) assert.equal(points.length, c.count);
      if (c.last) assert.deepEqual(points[points.length - 1], c.last);
      if (c.through) assert.ok(points.some(([x, y]) => Math.abs(x - c.through[0]) < 1e-6 && Math.abs(y - c.through[1]) < 1e-6), `passes ${c.through}: ${JSON.stringify(points)}`);
    });
  }
});

test('path data is read by the grammar of SVG: packed arc flags, numbers without separators, exponents', async (t) => {
  // Each packed form must read as the spaced one beside it.
  const same = [
    { name: 'flags written together with the next number', packed: 'M0 0a1 1 0 011.048 2', spaced: 'M0 0 a1 1 0 0 1 1.048 2' },
    { name: 'a half circle with both flags packed', packed: 'M0 0a5 5 0 1010 0', spaced: 'M0 0 a5 5 0 1 0 10 0' },
    { name: 'flags after commas and before a sign', packed: 'M0 0A5,5,0,1,1-10,0', spaced: 'M0 0 A 5 5 0 1 1 -10 0' },
    { name: 'repeated arcs, each with packed flags', packed: 'M4 12a8 8 0 1016 0a8 8 0 10-16 0z', spaced: 'M4 12 a 8 8 0 1 0 16 0 a 8 8 0 1 0 -16 0 z' },
    { name: 'a second point starts a number', packed: 'M1.5.5L-.5-.5.25.75', spaced: 'M 1.5 0.5 L -0.5 -0.5 L 0.25 0.75' },
    { name: 'exponents and a leading plus', packed: 'M1e1-2E-1L+3,4e0', spaced: 'M 10 -0.2 L 3 4' },
  ];
  for (const c of same) {
    await t.test(c.name, () => {
      const packed = engrave._parsePathD(c.packed);
      assert.ok(packed.length > 0 && packed[0].points.length > 1, 'the path is read to its end');
      assert.deepEqual(packed, engrave._parsePathD(c.spaced));
    });
  }
  await t.test('the packed arc of 1.048 ends where its numbers say', () => {
    const [subpath] = engrave._parsePathD('M0 0a1 1 0 011.048 2');
    assert.deepEqual(roundPoints([subpath.points[subpath.points.length - 1]]), [[1.048, 2]]);
  });
  await t.test('a flag other than 0 or 1 ends the path there, as SVG renders up to an error', () => {
    assert.deepEqual(engrave._parsePathD('M0 0 L5 0 A5 5 0 2 0 10 0 L 9 9').map((subpath) => roundPoints(subpath.points)), [[[0, 0], [5, 0]]]);
  });
});

test('filled figures without a closepath are areas, as SVG fills them; figures that are only stroked stay out', async (t) => {
  // A five-pointed star, its points from the top clockwise; the area by the shoelace sum.
  const star = [[12, 2], [14.5, 9], [22, 9], [16, 13.5], [18.5, 21], [12, 16.5], [5.5, 21], [8, 13.5], [2, 9], [9.5, 9]];
  const starArea = Math.abs(star.reduce((sum, [x, y], i) => sum + x * star[(i + 1) % 10][1] - star[(i + 1) % 10][0] * y, 0)) / 2;
  const starPath = 'M' + star.map((p) => p.join(' ')).join(' L') + 'Z';
  const cases = [
    { name: 'a menu of three bars, each an open subpath', markup: '<path d="M3 6h18v2H3M3 11h18v2H3M3 16h18v2H3"/>', area: 3 * 36 },
    { name: 'a ring drawn as two open subpaths, outer and inner', markup: '<path d="M2 2H22V22H2M6 6V18H18V6"/>', area: 400 - 144 },
    { name: 'a stroke-only open path stays out', markup: '<path d="M2 2L22 2L12 20" fill="none" stroke="black"/>', area: 0 },
    { name: 'a stroke-only closed star is still a shape', markup: `<path d="${starPath}" fill="none" stroke="black" stroke-width="2"/>`, area: starArea },
    { name: 'a fill of none inherited from a group; a child fills again', markup: '<g fill="none" stroke="#000"><path d="M2 2H22V22"/><path fill="red" d="M2 2H12V12"/></g>', area: 50 },
    { name: 'the style attribute wins over the fill attribute', markup: '<path style="fill: none; stroke: black" d="M2 2H22V22"/><path fill="none" style="fill:#000" d="M2 2H12V12"/>', area: 50 },
    { name: 'a style sheet\'s rule by class, inside CDATA', markup: '<style><![CDATA[ .a { fill: none; stroke: #000 } ]]></style><path class="a" d="M2 2H22V22"/><path d="M2 2H12V12"/>', area: 50 },
    { name: 'an element neither filled nor stroked draws nothing', markup: '<path d="M0 0h24v24H0z" fill="none"/><rect x="2" y="2" width="4" height="4"/>', area: 16 },
    { name: 'definitions, clip paths and hidden elements draw nothing', markup: '<defs><rect width="24" height="24"/></defs><clipPath id="c"><rect width="24" height="24"/></clipPath><rect width="24" height="24" display="none"/><g style="display:none"><rect width="24" height="24"/></g><rect x="2" y="2" width="4" height="4"/>', area: 16 },
    { name: 'an open subpath of two points encloses nothing', markup: '<path d="M2 2L22 22"/>', area: 0 },
    { name: 'a "use" draws its element from the definitions where it says', markup: '<defs><rect id="r" width="4" height="4"/></defs><use href="#r" x="2" y="2"/><use xlink:href="#r" x="10" y="10"/>', area: 32 },
    { name: 'a "use" of a symbol draws its content, with the paint of the use', markup: '<symbol id="s"><path d="M0 0h4v4"/></symbol><use href="#s" x="2" fill="none" stroke="#000"/><use href="#s" x="8"/>', area: 8 },
    { name: 'a "use" of its own group draws nothing more', markup: '<g id="g"><rect width="2" height="2"/><use href="#g" x="3"/></g>', area: 4 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assertClose(areaOf(svgOutline(`<svg viewBox="0 0 24 24">${c.markup}</svg>`, { x: 24, y: 24 })), c.area, 1e-9);
    });
  }
});

test('filled drawings cover the area that librsvg paints', async (t) => {
  const cases = [
    { name: 'a menu of three bars', markup: '<path d="M3 6h18v2H3M3 11h18v2H3M3 16h18v2H3"/>' },
    { name: 'a ring of two open subpaths', markup: '<path d="M2 2H22V22H2M6 6V18H18V6"/>' },
    { name: 'a disc with a hole, both of packed arcs', markup: '<path d="M4 12a8 8 0 1016 0a8 8 0 10-16 0zM12 8a4 4 0 010 8a4 4 0 010-8z"/>' },
    { name: 'open figures and a polyline beside closed ones', markup: '<path d="M2 2h8v8"/><polyline points="14,2 22,2 18,9"/><rect x="2" y="14" width="8" height="8"/>' },
    { name: 'a drawing whose group does not fill, with filled children', markup: '<g fill="none"><path d="M2 2H22V8H2" fill="#000"/><circle cx="12" cy="16" r="5" style="fill:#000"/></g>' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const markup = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">${c.markup}</svg>`;
      const painted = rasterArea(markup, 24, 24);
      const outline = areaOf(svgOutline(markup, { x: 24, y: 24 }));
      assert.ok(painted > 10, `librsvg paints ${painted}`);
      assert.ok(Math.abs(outline - painted) <= 0.02 * painted, `outline ${outline} against the raster's ${painted}`);
    });
  }
});

test('transform lists', async (t) => {
  const cases = [
    { transform: 'matrix(0 1 -1 0 0 0)', point: [1, 0], expect: [0, 1] },
    { transform: 'matrix(2)', point: [1, 1], expect: [2, 1] },
    { transform: 'scale(2)', point: [1, 3], expect: [2, 6] },
    { transform: 'scale(2, 0)', point: [1, 3], expect: [2, 0] },
    { transform: 'translate(5)', point: [1, 1], expect: [6, 1] },
    { transform: 'translate(5,-2)', point: [1, 1], expect: [6, -1] },
    { transform: 'rotate(90)', point: [1, 0], expect: [0, 1] },
    { transform: 'rotate(90 10 10)', point: [10, 0], expect: [20, 10] },
    { transform: 'skewX(45)', point: [0, 1], expect: [1, 1] },
    { transform: 'skewY(45)', point: [1, 0], expect: [1, 1] },
    // The last item acts first on the points.
    { transform: 'translate(10 0) scale(2)', point: [1, 1], expect: [12, 2] },
    { transform: 'scale(2) translate(10 0)', point: [1, 1], expect: [22, 2] },
    { transform: 'scale(abc)', point: [1, 1], expect: [1, 1] },
    { transform: 'wobble(3) translate(1 1)', point: [0, 0], expect: [1, 1] },
    { transform: '', point: [3, 4], expect: [3, 4] },
  ];
  for (const c of cases) {
    await t.test(c.transform || '(empty)', () => {
      assert.deepEqual(roundPoints([engrave._applyMat(engrave._parseTransform(c.transform), c.point)]), [c.expect]);
    });
  }
  await t.test('nested groups multiply their transforms', () => {
    const outline = svgOutline('<svg viewBox="0 0 100 100"><g transform="translate(50 0)"><g transform="scale(2)"><rect width="5" height="5"/></g></g></svg>');
    // The square from (50, 0) to (60, 10) in the drawing, y pointing up afterwards.
    assert.deepEqual(outlineBounds(outline), [[50, 90], [60, 100]]);
  });
});

test('the element scanner', async (t) => {
  await t.test('comments, CDATA, declarations and self-closing tags', () => {
    const root = engrave._parseXml(`<?xml version="1.0"?>
      <!DOCTYPE svg>
      <!-- <rect width="99"/> in a comment -->
      <SVG viewBox='0 0 10 10' xmlns="http://www.w3.org/2000/svg">
        <![CDATA[ <circle r="3"/> ]]>
        <g id="a"><rect width="1" height="2"/><rect width="3" height="4" /></g>
        <path d="M0 0"></path>
      </SVG>`);
    assert.equal(root.tag, '#root');
    assert.equal(root.children.length, 1);
    const [svg] = root.children;
    assert.equal(svg.tag, 'svg');
    assert.equal(svg.attributes.viewBox, '0 0 10 10');
    assert.deepEqual(svg.children.map((child) => child.tag), ['g', 'path']);
    assert.deepEqual(svg.children[0].children.map((child) => [child.tag, child.attributes.width, child.children.length]), [['rect', '1', 0], ['rect', '3', 0]]);
  });
  await t.test('an unclosed comment or CDATA ends the scan; stray closing tags never close the root', () => {
    assert.deepEqual(engrave._parseXml('<a/><!-- <b/>').children.map((c) => c.tag), ['a']);
    assert.deepEqual(engrave._parseXml('<a/><![CDATA[ <b/>').children.map((c) => c.tag), ['a']);
    const root = engrave._parseXml('</x></y><a><b></a></a><c/>');
    assert.deepEqual(root.children.map((c) => c.tag), ['a', 'c']);
  });
  await t.test('the first svg element in document order is the drawing', () => {
    const outline = svgOutline('<x><svg viewBox="0 0 10 10"><rect width="10" height="10"/></svg></x><svg viewBox="0 0 1 1"><rect width="1" height="1"/></svg>');
    assertClose(outline.area(), 10000);
  });
});

test('shapes', async (t) => {
  await t.test('a circle of radius 5 is a 16-gon, one of radius 100 a 150-gon', () => {
    assert.equal(engrave._ellipseRing(0, 0, 5, 5).length, 16);
    assert.equal(engrave._ellipseRing(0, 0, 100, 100).length, 150);
    assert.deepEqual(roundPoints([engrave._ellipseRing(1, 2, 5, 3)[0]]), [[6, 2]]);
    const outline = svgOutline('<svg viewBox="0 0 200 200"><circle cx="100" cy="100" r="100"/></svg>', { x: 200, y: 200 });
    assertClose(outline.area(), regularPolygonArea(150, 100), 1e-6);
  });
  await t.test('a rect with rx 5 and no ry has round corners of 5 both ways and straight sides', () => {
    const ring = engrave._rectRing(0, 0, 20, 10, 5);
    const xs = ring.map(([x]) => x);
    const ys = ring.map(([, y]) => y);
    assert.deepEqual([Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)].map(round), [0, 20, 0, 10]);
    // Both ends of every side are points of the ring.
    for (const corner of [[15, 0], [20, 5], [15, 10], [5, 10], [0, 5], [5, 0]]) {
      assert.ok(roundPoints(ring).some(([x, y]) => x === corner[0] && y === corner[1]), `${corner} on the ring`);
    }
    const quarter = regularPolygonArea(24, 5) / 4;
    assertClose(QUVO3D.bridge2d.ringArea2(ring) / 2, 200 - 4 * 25 + 4 * quarter, 1e-9);
  });
  await t.test('rect radii are limited to half the sides; without radii it has 4 corners', () => {
    assert.equal(engrave._rectRing(0, 0, 4, 2, 0, 0).length, 4);
    const ring = engrave._rectRing(0, 0, 4, 2, 10, 10);
    const ys = ring.map(([, y]) => y);
    assertClose(Math.max(...ys), 2);
    assert.ok(ring.every(([x]) => x >= -1e-9 && x <= 4 + 1e-9));
  });
  const cases = [
    { name: 'polygon', markup: '<polygon points="0,0 10,0 10,10"/>', area: 50 },
    { name: 'polygon of two points', markup: '<polygon points="0,0 10,0"/>', area: 0 },
    { name: 'ellipse', markup: '<ellipse cx="5" cy="5" rx="4" ry="2"/>', area: (16 / 2) * 8 * Math.sin((2 * Math.PI) / 16) },
    { name: 'ellipse without ry', markup: '<ellipse cx="5" cy="5" rx="4"/>', area: 0 },
    { name: 'rect without a height', markup: '<rect width="5"/>', area: 0 },
    { name: 'a filled open path, closed by a straight line', markup: '<path d="M0 0 L10 0 L10 10"/>', area: 50 },
    { name: 'a filled polyline likewise', markup: '<polyline points="0,0 5,0 5,5"/>', area: 12.5 },
    { name: 'lines and text draw nothing', markup: '<line x2="10" y2="10"/><text>A</text>', area: 0 },
    { name: 'a ring inside another is a hole', markup: '<rect width="10" height="10"/><rect x="2" y="2" width="6" height="6"/>', area: 64 },
    { name: 'a ring inside a hole is filled again', markup: '<rect width="10" height="10"/><rect x="2" y="2" width="6" height="6"/><rect x="4" y="4" width="2" height="2"/>', area: 68 },
    { name: 'overlapping shapes are united', markup: '<rect width="6" height="4"/><rect x="4" width="6" height="4"/>', area: 40 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      // A frame of 10 by 10 units drawn at 10 by 10 mm.
      assertClose(areaOf(svgOutline(`<svg viewBox="0 0 10 10">${c.markup}</svg>`, { x: 10, y: 10 })), c.area, 1e-9);
    });
  }
});

test('the frame and its scaling', async (t) => {
  const cases = [
    { name: 'viewBox maps to the size, y pointing up', markup: '<svg viewBox="10 20 50 100"><rect x="10" y="20" width="10" height="10"/></svg>', size: { x: 100, y: 100, keepRatio: false }, bounds: [[0, 90], [20, 100]] },
    { name: 'keepRatio uses the smaller factor', markup: '<svg viewBox="10 20 50 100"><rect x="10" y="20" width="10" height="10"/></svg>', size: { x: 100, y: 100 }, bounds: [[0, 90], [10, 100]] },
    { name: 'viewBox with commas', markup: '<svg viewBox="0,0,10,10"><rect width="10" height="5"/></svg>', size: { x: 10, y: 10 }, bounds: [[0, 5], [10, 10]] },
    { name: 'a viewBox without area falls back to width and height', markup: '<svg viewBox="0 0 0 10" width="20" height="20"><rect width="20" height="20"/></svg>', size: { x: 10, y: 10 }, bounds: [[0, 0], [10, 10]] },
    { name: 'width and height in mm', markup: '<svg width="210mm" height="297mm"><rect width="210" height="297"/></svg>', size: { x: 100, y: 100 }, bounds: [[0, 0], [round((210 * 100) / 297), 100]] },
    { name: 'without a frame 100 by 100', markup: '<svg><rect width="50" height="50"/></svg>', size: { x: 10, y: 10 }, bounds: [[0, 5], [5, 10]] },
    { name: 'a missing size is 100 mm', markup: '<svg viewBox="0 0 1 1"><rect width="1" height="1"/></svg>', size: {}, bounds: [[0, 0], [100, 100]] },
    { name: 'the drawing is not centred', markup: '<svg viewBox="0 0 10 20"><rect width="10" height="20"/></svg>', size: { x: 100, y: 100 }, bounds: [[0, 0], [50, 100]] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.deepEqual(outlineBounds(svgOutline(c.markup, c.size)), c.bounds));
  }
});

test('a shape inside another is its hole whichever the file lists first', async (t) => {
  const box = (x, y, w, h, clockwise = false) => {
    const corners = [[x, y], [x + w, y], [x + w, y + h], [x, y + h]];
    return 'M' + (clockwise ? corners.reverse() : corners).map((p) => p.join(' ')).join(' L') + ' Z';
  };
  const cases = [
    { name: 'a path listing the hole before its outline', shapes: `<path d="${box(2, 2, 6, 6, true)} ${box(0, 0, 10, 10)}"/>`, area: 100 - 36 },
    { name: 'a hole drawn the same way round as its outline', shapes: `<path d="${box(2, 2, 6, 6)} ${box(0, 0, 10, 10)}"/>`, area: 100 - 36 },
    { name: 'a hole of its own element before the outline', shapes: '<rect x="2" y="2" width="6" height="6"/><rect width="10" height="10"/>', area: 100 - 36 },
    { name: 'an island in a hole in a ring, innermost first', shapes: `<path d="${box(4, 4, 2, 2)} ${box(2, 2, 6, 6)} ${box(0, 0, 10, 10)}"/>`, area: 100 - 36 + 4 },
    { name: 'a hole whose first corner lies on the outline', shapes: '<polygon points="0,5 5,2 5,8"/><rect width="10" height="10"/>', area: 100 - 15 },
    { name: 'shapes that overlap are united', shapes: '<rect width="6" height="6"/><rect x="4" y="4" width="6" height="6"/>', area: 36 + 36 - 4 },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const markup = `<svg viewBox="0 0 10 10">${c.shapes}</svg>`;
      assertClose(svgOutline(markup, { x: 10, y: 10 }).area(), c.area, 1e-9);
      assertClose(volume(csgOps(svgDoc(base64(markup), { size: { x: 10, y: 10, z: 2 } }), 's', 32)), 2 * c.area, 1e-9);
    });
  }
});

test('the svg branch', async (t) => {
  const square = base64('<svg viewBox="0 0 10 10"><rect width="10" height="10"/></svg>');
  await t.test('a solid from z = 0 to its height, placed and coloured', () => {
    const file = svgDoc(square, { size: { x: 10, y: 10, z: 2 }, move: { x: 5, y: 0, z: 1 }, color: { color: '#ff0000' } });
    const solid = csgOps(file, 's', 32);
    assert.deepEqual(bounds(solid), [[5, 0, 1], [15, 10, 3]]);
    assertClose(volume(solid), 200);
    assert.deepEqual(solid.polygons[0].shared.color, [1, 0, 0, 1]);
  });
  await t.test('a missing height is 3, a height of 0 is 0.001', () => {
    assert.deepEqual(bounds(csgOps(svgDoc(square, { size: { x: 10, y: 10 } }), 's', 32))[1], [10, 10, 3]);
    assert.deepEqual(bounds(csgOps(svgDoc(square, { size: { x: 10, y: 10, z: 0 } }), 's', 32))[1], [10, 10, 0.001]);
  });
  await t.test('in mode "2d" the outline is placed with move.rotate, x and y and carries no stacking height', () => {
    const outline = csgOps(svgDoc(square, { size: { x: 10, y: 10 }, move: { x: 1, y: 2, rotate: 90 } }), 's', 32, '2d');
    assert.deepEqual(outlineBounds(outline), [[-9, 2], [1, 12]]);
    assert.equal(outline._zOffset, undefined);
  });
  await t.test('an offset grows the outline; one that shrinks it away leaves an empty solid', () => {
    const grown = csgOps(svgDoc(square, { size: { x: 10, y: 10, offset: 1 } }), 's', 32, '2d');
    assert.deepEqual(outlineBounds(grown), [[-1, -1], [11, 11]]);
    const gone = csgOps(svgDoc(square, { size: { x: 10, y: 10, offset: -6 } }), 's', 32, '2d');
    assert.ok(gone instanceof CSG && gone.polygons.length === 0);
  });
  await t.test('as an operand the outline is placed and has no offset', () => {
    const file = svgDoc(square, { size: { x: 10, y: 10, offset: 3 }, move: { x: 20, y: 0, rotate: 0 } });
    file.objects.push({ vid: 'm', type: 'merge2d', union: ['s'] });
    assert.deepEqual(outlineBounds(csgOps(file, 'm', 32, '2d')), [[20, 0], [30, 10]]);
  });
});

test('malformed drawings give empty or partial outlines without an exception', async (t) => {
  const empty = (file) => {
    const result = csgOps(file, 's', 32, '2d');
    assert.ok(result instanceof CSG && result.polygons.length === 0, 'an empty solid');
  };
  const cases = [
    { name: 'no attachment', file: { objects: [{ vid: 's', type: 'svg', svgVid: 'a' }] } },
    { name: 'an attachment of another file type', file: { objects: [{ vid: 's', type: 'svg', svgVid: 'a' }], attachments: [{ vid: 'a', filetype: 'image/png', content: base64('<svg><rect width="1" height="1"/></svg>') }] } },
    { name: 'content that is no base64', file: svgDoc('<svg>!!!') },
    { name: 'content that is not a text', file: svgDoc({ svg: true }) },
    { name: 'no svg element', file: svgDoc(base64('<html><rect width="1" height="1"/></html>')) },
    { name: 'no shapes', file: svgDoc(base64('<svg viewBox="0 0 1 1"><g/></svg>')) },
    { name: 'binary garbage', file: svgDoc(Buffer.from(Array.from({ length: 512 }, (_, i) => (i * 97) % 256)).toString('base64')) },
    { name: 'numbers beyond the finite', file: svgDoc(base64('<svg viewBox="0 0 10 10"><path d="M0 0 L1e400 0 L0 5 Z"/><rect width="1e400" height="5"/><circle r="5" transform="scale(1e308) scale(1e308)"/></svg>')) },
  ];
  for (const c of cases) await t.test(c.name, () => empty(c.file));

  await t.test('Latin-1 text is read when it is no UTF-8', () => {
    const latin1 = Buffer.from('<svg viewBox="0 0 10 10"><!-- \xe4 --><rect width="10" height="10"/></svg>', 'latin1').toString('base64');
    assertClose(csgOps(svgDoc(latin1, { size: { x: 10, y: 10 } }), 's', 32, '2d').area(), 100);
  });
  await t.test('a self-crossing path still yields an outline', () => {
    const markup = '<svg viewBox="0 0 10 10"><path d="M0 0 L10 10 L10 0 L0 4 Z"/></svg>';
    assert.ok(areaOf(svgOutline(markup, { x: 10, y: 10 })) > 0);
    assert.ok(csgOps(svgDoc(base64(markup)), 's', 32).polygons.length > 0);
  });
  await t.test('groups nested far deeper than any call stack', () => {
    const depth = 100000;
    const markup = '<svg viewBox="0 0 10 10">' + '<g transform="translate(0 0)">'.repeat(depth) + '<rect width="10" height="10"/>' + '</g>'.repeat(depth) + '</svg>';
    assertClose(svgOutline(markup, { x: 10, y: 10 }).area(), 100);
  });
  await t.test('references of references are bounded in copies', () => {
    let groups = '<defs><g id="a0"><rect width="1" height="1"/></g>';
    for (let level = 1; level <= 40; level++) groups += `<g id="a${level}"><use href="#a${level - 1}"/><use href="#a${level - 1}" x="0.5"/></g>`;
    const markup = `<svg viewBox="0 0 10 10">${groups}</defs><use href="#a40"/></svg>`;
    assert.ok(areaOf(svgOutline(markup, { x: 10, y: 10 })) > 0);
  });
  await t.test('a huge circle is bounded in points', () => {
    assert.equal(engrave._ellipseRing(0, 0, 1e9, 1e9).length, 10000);
  });
});
