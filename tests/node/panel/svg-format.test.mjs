// The SVG outline file of a flat object: the path data of outlines whose sides come in any order,
// with holes and with open chains, and the whole file text with its view box, size and fill, read
// back by an XML parser. Outlines are the CSG library's own, as the evaluator makes them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'quvo-utils', 'quvo-svg-format']);
const { cagToSvgPath } = globalThis;
const { fileText, fileName } = QUVO3D.svgFormat;
const { CAG, CSG } = globalThis;

const square = (x0, y0, side) => CAG.fromPoints([[x0, y0], [x0 + side, y0], [x0 + side, y0 + side], [x0, y0 + side]]);
// An outline made of the given sides, each [[x, y], [x, y]], in that order.
const sidesOf = (pairs) => CAG.fromSides(pairs.map(([a, b]) => new CAG.Side(new CAG.Vertex(new CSG.Vector2D(a)), new CAG.Vertex(new CSG.Vector2D(b)))));

test('outlines become path data, one closed loop per ring', () => {
  const cases = [
    {
      name: 'the unit square',
      outline: sidesOf([[[0, 0], [1, 0]], [[1, 0], [1, 1]], [[1, 1], [0, 1]], [[0, 1], [0, 0]]]),
      path: 'M 0.00000 0.00000L 1.00000 0.00000 L 1.00000 1.00000 L 0.00000 1.00000 L 0.00000 0.00000 Z',
    },
    {
      name: 'sides out of order are chained by their points',
      outline: sidesOf([[[1, 1], [0, 1]], [[0, 0], [1, 0]], [[0, 1], [0, 0]], [[1, 0], [1, 1]]]),
      path: 'M 1.00000 1.00000L 0.00000 1.00000 L 0.00000 0.00000 L 1.00000 0.00000 L 1.00000 1.00000 Z',
    },
    {
      name: 'points that differ below the fifth decimal meet',
      outline: sidesOf([[[0, 0], [2, 0]], [[2.000001, 0], [0, 2]], [[0, 2], [0.000002, 0]]]),
      path: 'M 0.00000 0.00000L 2.00000 0.00000 L 0.00000 2.00000 L 0.00000 0.00000 Z',
    },
    {
      name: 'a chain that does not close ends where no side goes on',
      outline: sidesOf([[[0, 0], [3, 0]], [[3, 0], [3, 4]]]),
      path: 'M 0.00000 0.00000L 3.00000 0.00000 L 3.00000 4.00000 Z',
    },
    {
      name: 'a single side',
      outline: sidesOf([[[-1.5, 2.25], [7, -0.125]]]),
      path: 'M -1.50000 2.25000L 7.00000 -0.12500 Z',
    },
    { name: 'an outline without sides', outline: new CAG(), path: '' },
    { name: 'no outline', outline: null, path: '' },
    { name: 'sides that are no list', outline: { sides: 'M 0 0' }, path: '' },
  ];
  for (const { name, outline, path } of cases) assert.equal(cagToSvgPath(outline), path, name);
});

test('a square with a square hole gives two loops, each closed', () => {
  const ring = square(0, 0, 10).subtract(square(3, 3, 4));
  const loops = cagToSvgPath(ring).split(' Z').filter((part) => part.trim() !== '');
  assert.equal(loops.length, 2);
  for (const loop of loops) {
    const points = loop.trim().replace(/^M /, '').split(/L /).map((point) => point.trim());
    assert.equal(points.length, 5, loop);
    assert.equal(points[0], points[4], 'the loop ends on its first point');
  }
});

function parsed(text) {
  const { window } = new JSDOM('');
  const xml = new window.DOMParser().parseFromString(text, 'image/svg+xml');
  assert.equal(xml.getElementsByTagName('parsererror').length, 0, text);
  return xml.documentElement;
}

test('the file holds the outline mirrored in Y with its bounds as view box and size in millimetres', () => {
  const outline = CAG.rectangle({ center: [0, 0], radius: [20, 25] });
  const text = fileText(outline, '#ff000080');
  assert.ok(text.startsWith('<svg '), 'no XML declaration');
  assert.equal(text.includes('\n'), false, 'no line breaks');
  const svg = parsed(text);
  assert.equal(svg.namespaceURI, 'http://www.w3.org/2000/svg');
  assert.deepEqual([...svg.attributes].map((a) => [a.name, a.value]), [
    ['xmlns', 'http://www.w3.org/2000/svg'], ['viewBox', '-20.0000 -25.0000 40.0000 50.0000'],
    ['width', '40.0000mm'], ['height', '50.0000mm'], ['fill', '#ff0000'], ['fill-rule', 'evenodd'],
  ]);
  assert.equal(svg.children.length, 1);
  const path = svg.children[0];
  assert.equal(path.tagName, 'path');
  assert.equal(path.childNodes.length, 0);
  const mirrored = outline.transform(CSG.Matrix4x4.mirroring(new CSG.Plane(new CSG.Vector3D(0, 1, 0), 0)));
  assert.equal(path.getAttribute('d'), cagToSvgPath(mirrored));
});

test('an outline off the origin: the view box starts at its left edge and its mirrored top', () => {
  const svg = parsed(fileText(square(5, 10, 2.5), '#00ff00'));
  assert.equal(svg.getAttribute('viewBox'), '5.0000 -12.5000 2.5000 2.5000');
  const ys = [...svg.children[0].getAttribute('d').matchAll(/[ML] ([-\d.]+) ([-\d.]+)/g)].map((m) => Number(m[2]));
  assert.deepEqual([Math.min(...ys), Math.max(...ys)], [-12.5, -10], 'the path lies inside the view box');
});

test('the fill is a colour text or the default, never markup', () => {
  const cases = [
    ['#ff000080', '#ff0000'], ['#12AbEf', '#12AbEf'], ['#abc', '#abc'], [undefined, '#3498db'], ['', '#3498db'],
    ['red', '#3498db'], ['#12"/><script>alert(1)</script>', '#3498db'], ['#zzzzzz', '#3498db'], [42, '#3498db'],
  ];
  for (const [colour, fill] of cases) {
    const svg = parsed(fileText(square(0, 0, 1), colour));
    assert.equal(svg.getAttribute('fill'), fill, String(colour));
    assert.equal(svg.children.length, 1, String(colour));
  }
});

test('the file name is the object name, path separators replaced', () => {
  const cases = [['Logo', 'Logo.svg'], ['', 'quvo3d.svg'], [undefined, 'quvo3d.svg'], ['a/b\\c', 'a_b_c.svg'], [7, '7.svg']];
  for (const [name, file] of cases) assert.equal(fileName(name), file, String(name));
});
