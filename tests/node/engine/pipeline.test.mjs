// The engine pipeline on the real module: `build` for every object type and for "_all_", the value
// readers and defaults, booleans, stretch and mirror, patterns, placement (Z, then Y, then X),
// colours, imported meshes and included projects, text and drawings, reliefs, and the documents it
// must answer with the empty solid: broken JSON, cycles, counts beyond their bounds.
import test from 'node:test';
import assert from 'node:assert/strict';

import { assertClose, colourTexts, doc, loadEngine, outlineFacts, pipelineOf, solidFacts } from '../../support/engine.mjs';

const printed = [];
const m = await loadEngine({ print: (line) => printed.push(line) });
const pipeline = pipelineOf(m, { segments: 16 });

const build = (document, vid, pipe = pipeline) => solidFacts(pipe.build(JSON.stringify(document), vid));
const regularArea = (n, r) => (n / 2) * r * r * Math.sin((2 * Math.PI) / n);

function check(name, facts, expected) {
  assert.equal(facts.empty, Boolean(expected.empty), `${name}: empty`);
  if (expected.volume !== undefined) assertClose(assert, facts.volume, expected.volume, 1e-6 * Math.max(1, Math.abs(expected.volume)), name);
  if (expected.bounds) assert.deepEqual(facts.bounds, expected.bounds, name);
  if (expected.numVert !== undefined) assert.equal(facts.numVert, expected.numVert, `${name}: vertices`);
}

test('solids from numbers read their sizes with defaults, minimums and plain-number sizes', () => {
  const cases = [
    ['cube defaults', { type: 'cube' }, { volume: 1000, bounds: [[0, 0, 0], [10, 10, 10]], numVert: 8 }],
    ['cube of plain size 5', { type: 'cube', size: 5 }, { volume: 125, bounds: [[0, 0, 0], [5, 5, 5]] }],
    ['cube of numeric text size', { type: 'cube', size: '=2+2' }, { volume: 64 }],
    ['width stands in for an x of 10', { type: 'cube', size: { x: 10, width: 30 } }, { bounds: [[0, 0, 0], [30, 10, 10]] }],
    ['x of 0 is 0.0001', { type: 'cube', size: { x: 0 } }, { volume: 0.01, bounds: [[0, 0, 0], [0.0001, 10, 10]] }],
    ['cube with a top inset', { type: 'cube', size: { x: 10, y: 20, z: 30, offset: 2 } }, { volume: 4360, bounds: [[0, 0, 0], [10, 20, 30]] }],
    ['cylinder with 2 segments takes the pipeline count', { type: 'cylinder', size: { segments: 2 } }, { volume: regularArea(16, 5) * 20, numVert: 32 }],
    ['cylinder with 7 segments', { type: 'cylinder', size: { segments: 7 } }, { volume: regularArea(7, 5) * 20, numVert: 14 }],
    ['cylinder of plain size', { type: 'cylinder', size: 4 }, { volume: regularArea(4, 2) * 4, numVert: 8 }],
    ['cone', { type: 'cone', size: { diameter: 10, height: 6 } }, { volume: regularArea(16, 5) * 2, numVert: 17 }],
    ['sphere', { type: 'sphere', size: { diameter: 10 } }, { bounds: [[-5, -5, -5], [5, 5, 5]] }],
    ['torus', { type: 'torus' }, { bounds: [[-12.5, -12.5, -2.5], [12.5, 12.5, 2.5]] }],
    ['triangle prism', { type: 'triangle', size: { width: 4, height: 3, depth: 5 } }, { volume: 30, bounds: [[0, 0, 0], [4, 5, 3]] }],
    ['thread with a standard', { type: 'thread', size: { standard: 'M8', diameter: 5, height: 4 } }, { bounds: [[-4, -4, 0], [4, 4, 4]] }],
    ['custom thread keeps its diameter', { type: 'thread', size: { standard: 'custom', diameter: 5, height: 4 } }, { bounds: [[-2.5, -2.5, 0], [2.5, 2.5, 4]] }],
  ];
  for (const [name, object, expected] of cases) check(name, build(doc({ vid: 'a', ...object }), 'a'), expected);
});

test('placement turns about Z, then Y, then X, and then moves', () => {
  // An off-centre bar: x from 5 to 15, 1 thick, turned as a whole by the union that holds it.
  const bar = { vid: 'bar', type: 'cube', size: { x: 10, y: 1, z: 1 }, move: { x: 5 } };
  const turned = (rotate, move) => build(doc({ vid: 'u', type: 'union', baseObjects: ['bar'], rotate, move }, bar), 'u');
  const cases = [
    [{ z: 90 }, undefined, [[-1, 5, 0], [0, 15, 1]]],
    [{ y: 90 }, undefined, [[0, 0, -15], [1, 1, -5]]],
    [{ x: 90 }, undefined, [[5, -1, 0], [15, 0, 1]]],
    // Z first stands the bar along y, X then raises it: x first would leave it along y.
    [{ x: 90, z: 90 }, undefined, [[-1, -1, 5], [0, 0, 15]]],
    // Y first lays it along -z, X then turns it along +y: X first would end below the plane.
    [{ x: 90, y: 90 }, undefined, [[0, 5, 0], [1, 15, 1]]],
    [{ z: '=45*2' }, { x: 5, y: '=1+1', z: -3 }, [[4, 7, -3], [5, 17, -2]]],
  ];
  for (const [rotate, move, bounds] of cases) {
    const facts = turned(rotate, move);
    assert.deepEqual(facts.bounds, bounds, JSON.stringify({ rotate, move }));
    assertClose(assert, facts.volume, 10, 1e-9);
  }
  const oblique = turned({ x: 30, y: 20, z: 10 });
  assertClose(assert, oblique.volume, 10, 1e-9, 'an oblique turn keeps the volume');
});

test('booleans, stretch and mirror take their operands by vid', () => {
  const a = { vid: 'a', type: 'cube', size: 10 };
  const b = { vid: 'b', type: 'cube', size: 10, move: { x: 5 } };
  const cases = [
    ['union', { type: 'union', baseObjects: ['a', 'missing', 'b'] }, { volume: 1500, bounds: [[0, 0, 0], [15, 10, 10]] }],
    ['subtract', { type: 'subtract', baseObjects: ['a'], subtractObjects: ['b'] }, { volume: 500, bounds: [[0, 0, 0], [5, 10, 10]] }],
    ['subtract without a base', { type: 'subtract', baseObjects: ['missing'], subtractObjects: ['b'] }, { empty: true }],
    ['subtract of nothing keeps the base', { type: 'subtract', baseObjects: ['a'], subtractObjects: ['missing'] }, { volume: 1000 }],
    ['intersect', { type: 'intersect', baseObjects: ['a'], intersectObjects: ['b'] }, { volume: 500, bounds: [[5, 0, 0], [10, 10, 10]] }],
    ['intersect with nothing keeps the base', { type: 'intersect', baseObjects: ['a'], intersectObjects: [] }, { volume: 1000 }],
    ['stretch in percent', { type: 'stretch', baseObjects: ['b'], scale: { x: 200, y: 50 } }, { volume: 1000, bounds: [[10, 0, 0], [30, 5, 10]] }],
    ['stretch through the origin keeps the solid outside in', { type: 'stretch', baseObjects: ['a'], scale: { x: -100 } }, { volume: 1000, bounds: [[-10, 0, 0], [0, 10, 10]] }],
    ['mirror in x by default', { type: 'mirror', baseObjects: ['b'] }, { volume: 1000, bounds: [[-15, 0, 0], [-5, 10, 10]] }],
    ['mirror axis compared in lower case', { type: 'mirror', baseObjects: ['b'], mirror: { axis: 'Y' } }, { bounds: [[5, -10, 0], [15, 0, 10]] }],
    ['mirror in z', { type: 'mirror', baseObjects: ['b'], mirror: { axis: 'z' } }, { bounds: [[5, 0, -10], [15, 10, 0]] }],
    ['any other axis text is x', { type: 'mirror', baseObjects: ['b'], mirror: { axis: 'constructor' } }, { bounds: [[-15, 0, 0], [-5, 10, 10]] }],
    ['stretch of nothing', { type: 'stretch', baseObjects: [] }, { empty: true }],
  ];
  for (const [name, object, expected] of cases) check(name, build(doc({ vid: 'x', ...object }, a, b), 'x'), expected);
});

test('patterns copy every operand by the grid record', () => {
  const unit = { vid: 'u', type: 'cube', size: 1 };
  const cases = [
    ['grid of 3 × 3 by default', { type: 'grid', grid: {} }, { volume: 9, bounds: [[0, 0, 0], [21, 21, 1]] }],
    ['rectangular grid with width and length steps', { type: 'rectangularGrid', grid: { rows: 2, columns: 3, width: 2, length: 5 } }, { volume: 6, bounds: [[0, 0, 0], [5, 6, 1]] }],
    ['grid without rows', { type: 'grid', grid: { rows: 0 } }, { empty: true }],
    ['hexagonal grid shifts odd rows by half a step', { type: 'hexagonalGrid', grid: { rows: 2, columns: 2, x: 4, y: 3 } }, { volume: 4, bounds: [[0, 0, 0], [7, 4, 1]] }],
    ['hexagonal grid of 4 × 4 by default', { type: 'hexagonalGrid', grid: {} }, { volume: 16, bounds: [[0, 0, 0], [36, 31, 1]] }],
    // n copies over the angle in n - 1 steps: over 360 degrees the fourth copy falls onto the first.
    ['radial array of 4 over 360 degrees', { type: 'radialArray', grid: { count: 4, angle: 360, radius: 20 } }, { volume: 3 }],
    ['radial array of 4 over 90 degrees', { type: 'array', grid: { instanceCount: 4, degree: 90, radius: 20 } }, { volume: 4 }],
    ['radial array rises step by step', { type: 'radialArray', grid: { count: 3, angle: 0, height: 10 } }, { volume: 3, bounds: [[0, 0, 0], [1, 1, 11]] }],
    ['radial array of 6 by default', { type: 'radialArray', grid: { count: 0, radius: 10 } }, { volume: 5 }],
  ];
  for (const [name, object, expected] of cases) check(name, build(doc({ vid: 'p', baseObjects: ['u', 'missing'], ...object }, unit), 'p'), expected);
  const copy = build(doc({ vid: 'p', type: 'radialArray', baseObjects: ['u'], grid: { count: 1, radius: 10 } }, unit), 'p');
  assert.deepEqual(copy.bounds, [[10, 0, 0], [11, 1, 1]], 'a single copy is moved by the radius');
});

test('"_all_" unites the visible parts and leaves out what has no solid', () => {
  const cube = { vid: 'c', type: 'cube' };
  const far = { vid: 'y', type: 'cylinder', size: { diameter: 10, height: 20, segments: 8 }, move: { x: 100 } };
  check('cube and far cylinder', build(doc(cube, far), '_all_'), { volume: 1000 + regularArea(8, 5) * 20, bounds: [[0, -5, 0], [105, 10, 20]] });
  check('parameters and invisible objects', build(doc({ vid: 'p', type: 'parameter' }, { ...cube, visible: false }, { ...far, visible: 0 }), '_all_'), { empty: true });
  check('objects without a vid or geometry', build(doc({ type: 'cube' }, { vid: 'f', type: 'fdm' }, { vid: 'q', type: 'nonsense' }), '_all_'), { empty: true });
  // A failing part (a ring point that is a text) is left out, the others still count.
  const broken = { vid: 't', type: 'svg', _polygons: [[[0, 0], ['a', 0], [1, 1]]] };
  check('a failing part', build(doc(cube, broken), '_all_'), { volume: 1000 });
  check('the failing part alone', build(doc(cube, broken), 't'), { empty: true });
});

test('types without geometry and unknown vids give the empty solid', () => {
  for (const type of ['parameter', 'slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe', 'constructor', '']) {
    check(type, build(doc({ vid: 'x', type, size: 5 }), 'x'), { empty: true });
  }
  check('missing vid', build(doc({ vid: 'x', type: 'cube' }), 'y'), { empty: true });
  check('no objects', build({ objects: 'none' }, 'x'), { empty: true });
});

test('text that is not JSON, or fails while evaluated, gives the empty solid without throwing', () => {
  for (const text of ['{objects', '', '// comment\n{}', 'null', '[1, 2]']) check(JSON.stringify(text), solidFacts(pipeline.build(text, 'x')), { empty: true });
  // A part value applied to an important parameter whose importance is a text ends the whole call.
  const nested = { objects: [{ vid: 'p', type: 'parameter', value: { value: 1 }, info: { isimportant: 'high' } }, { vid: 'k', type: 'cube' }] };
  const included = { vid: 'i', type: 'includepart', attachmentVid: 'n', partvalues: [2] };
  check('type error in an included project', build({ objects: [included], attachments: [{ vid: 'n', filetype: 'quvo', content: nested }] }, 'i'), { empty: true });
  assert.throws(() => pipeline.build({}, 'x'), /non-string/, 'the binding layer still refuses a document that is no text');
});

test('colours are vertex properties when wanted', () => {
  const coloured = pipelineOf(m, { segments: 8, wantColors: true });
  const colours = (document, vid) => colourTexts(coloured.build(JSON.stringify(document), vid));
  const red = { vid: 'r', type: 'cube', color: { color: '#ff000080' } };
  const blue = { vid: 'b', type: 'cube', move: { x: 20 }, color: { color: '#00f' } };
  assert.deepEqual(colours(doc(red), 'r'), ['1,0,0']);
  assert.deepEqual(colours(doc({ vid: 'c', type: 'cube', color: { color: '808080' } }), 'c'), ['0.501961,0.501961,0.501961']);
  assert.deepEqual(colours(doc({ vid: 'c', type: 'cube' }), 'c'), ['0,1,0']);
  assert.deepEqual(colours(doc({ vid: 'c', type: 'cube', color: { color: '#12345' } }), 'c'), ['0,1,0'], 'five digits are no colour');
  assert.deepEqual(colours(doc({ vid: 'c', type: 'cube', color: { color: '#zz0000' } }), 'c'), ['0,1,0'], 'a pair that is no hex number');
  // Alpha 00 keeps the colours of the parts inside.
  const union = { vid: 'u', type: 'union', baseObjects: ['r', 'b'], color: { color: '#ff000000' } };
  assert.deepEqual(colours(doc(union, red, blue), 'u'), ['0,0,1', '1,0,0']);
  assert.deepEqual(colours(doc({ ...union, color: { color: '#00ff00' } }, red, blue), 'u'), ['0,1,0']);
  const facts = solidFacts(coloured.build(JSON.stringify(doc(red)), 'r'));
  assert.equal(facts.numProp, 3, 'three colour properties after x, y, z');
  assert.equal(solidFacts(pipeline.build(JSON.stringify(doc(red)), 'r')).numProp, 0, 'no colours unless wanted');
});

// A binary STL file of the solid's triangles, as base64 text with line breaks in it.
function stlBase64(solid) {
  const mesh = solid.getMesh();
  solid.delete();
  const bytes = Buffer.alloc(84 + 50 * mesh.numTri);
  bytes.writeUInt32LE(mesh.numTri, 80);
  for (let t = 0; t < mesh.numTri; t++) {
    for (let corner = 0; corner < 3; corner++) {
      for (let axis = 0; axis < 3; axis++) {
        bytes.writeFloatLE(mesh.vertProperties[3 * mesh.triVerts[3 * t + corner] + axis], 84 + 50 * t + 12 + 12 * corner + 4 * axis);
      }
    }
  }
  return bytes.toString('base64').replace(/(.{76})/g, '$1\n');
}

test('imported meshes are read from base64 attachments and united in order', () => {
  const attachments = [
    { vid: 's1', filetype: 'model/stl', content: stlBase64(m.Manifold.cube([1, 2, 3])) },
    { vid: 's2', filetype: 'model/stl', content: stlBase64(m.Manifold.cube([1, 2, 3]).translate([10, 0, 0])) },
    { vid: 'other', filetype: 'image/png', content: stlBase64(m.Manifold.cube([5, 5, 5])) },
  ];
  printed.length = 0;
  check('two meshes', build({ objects: [{ vid: 'p', type: 'polygons', attachmentVids: ['s1', 'missing', 'other', 's2'], move: { z: 1 } }], attachments }, 'p'), { volume: 12, bounds: [[0, 0, 1], [11, 2, 4]] });
  assert.deepEqual(printed, ['[Maniquvo STL] OK: 12 tris -> 8 verts (dedup) -> manifold', '[Maniquvo STL] OK: 12 tris -> 8 verts (dedup) -> manifold']);
  check('a broken mesh', build({ objects: [{ vid: 'p', type: 'polygons', attachmentVids: ['s1'] }], attachments: [{ vid: 's1', filetype: 'model/stl', content: 'AAAA=AAAA' }] }, 'p'), { empty: true });
  assert.match(printed.at(-1), /REJECTED: buffer too small \(3 bytes\)/, 'the first "=" ends the data');
});

test('included projects are built with their part values and caches of their own', () => {
  const nested = {
    objects: [
      { vid: 'w', type: 'parameter', value: { value: 2 }, info: { isimportant: 1 } },
      { vid: 'k', type: 'cube', size: { x: '={{w}}', y: 1, z: 1 } },
      { vid: 'hidden', type: 'cube', size: 50, visible: false },
    ],
  };
  const attachments = [{ vid: 'n', filetype: 'quvo', content: nested }, { vid: 'stl', filetype: 'model/stl', content: '' }];
  const outer = (...objects) => ({ objects: [{ vid: 'size', type: 'parameter', value: { value: 7 } }, ...objects], attachments });
  const part = (vid, partvalues, extra = {}) => ({ vid, type: 'includepart', attachmentVid: 'n', partvalues, ...extra });
  check('own values', build(outer(part('i', [])), 'i'), { volume: 2, bounds: [[0, 0, 0], [2, 1, 1]] });
  check('a part value', build(outer(part('i', [5])), 'i'), { volume: 5 });
  check('a part value from the including project', build(outer(part('i', ['{{size}}'])), 'i'), { volume: 7 });
  // The nested vid "k" is built twice with different values: the caches are not shared.
  const both = outer(part('i', [3]), part('j', [4], { move: { y: 10 } }), { vid: 'u', type: 'union', baseObjects: ['i', 'j'] });
  check('two includes of one project differ', build(both, 'u'), { volume: 7, bounds: [[0, 0, 0], [4, 11, 1]] });
  check('an attachment of another type', build(outer({ vid: 'i', type: 'includepart', attachmentVid: 'stl' }), 'i'), { empty: true });
  check('no attachment', build(outer({ vid: 'i', type: 'includepart', attachmentVid: '' }), 'i'), { empty: true });
  assert.equal(nested.objects[1].size.x, '={{w}}', 'the attachment itself is left as it was');
});

test('text and drawings are extruded from the outlines the page adds', () => {
  // Glyph frame: y points down, so the square from y = 0 to 5 stands at y = -5..0 once turned over.
  const square = [[0, 0], [4, 0], [4, 5], [0, 5]];
  const cases = [
    ['text', { type: 'text', size: { z: 2 }, _polygons: [square] }, { volume: 40, bounds: [[0, -5, 0], [4, 0, 2]] }],
    ['text with short points and rings', { type: 'text', _polygons: [[[0, 0], [1], [4, 0], [4, 5], [0, 5]], [[9, 9], [9, 10]], 'ring'] }, { volume: 60, bounds: [[0, -5, 0], [4, 0, 3]] }],
    ['text grown by an offset', { type: 'text', size: { z: 1, offset: 1 }, _polygons: [square] }, { bounds: [[-1, -6, 0], [5, 1, 1]] }],
    ['text of no height is 0.001 high', { type: 'text', size: { z: 0 }, _polygons: [square] }, { volume: 0.02 }],
    ['text without outlines', { type: 'text' }, { empty: true }],
    ['drawing keeps y up', { type: 'svg', size: { z: 2 }, _polygons: [square], move: { x: 1 } }, { volume: 40, bounds: [[1, 0, 0], [5, 5, 2]] }],
  ];
  for (const [name, object, expected] of cases) check(name, build(doc({ vid: 't', ...object }), 't'), expected);
});

test('the outlines of text and drawings also come as flat rings, in the text or handed beside it', () => {
  // Two rings: the square of the test above and a triangle beside it, each without its closing point.
  const coords = [0, 0, 4, 0, 4, 5, 0, 5, 10, 0, 12, 0, 10, 2];
  const offsets = [0, 4, 7];
  const flat = { coords: new Float64Array(coords), offsets: new Uint32Array(offsets) };
  const expected = { volume: 2 * (20 + 2), bounds: [[0, -5, 0], [12, 0, 2]] };
  const handed = (polygons, outlines) => {
    const pipe = pipelineOf(m, { segments: 16 });
    pipe.setOutlines(outlines);
    return build(doc({ vid: 't', type: 'text', size: { z: 2 }, _polygons: polygons }), 't', pipe);
  };
  const cases = [
    ['lists of points', build(doc({ vid: 't', type: 'text', size: { z: 2 }, _polygons: [[[0, 0], [4, 0], [4, 5], [0, 5]], [[10, 0], [12, 0], [10, 2]]] }), 't'), expected],
    ['flat lists in the text', build(doc({ vid: 't', type: 'text', size: { z: 2 }, _polygons: { coords, offsets } }), 't'), expected],
    ['typed arrays handed beside the text', handed({ outline: 1 }, [{ coords: [], offsets: [] }, flat]), expected],
    ['a place beyond the handed outlines', handed({ outline: 2 }, [flat, flat]), { empty: true }],
    ['a place that is no whole number', handed({ outline: '0' }, [flat]), { empty: true }],
    ['no outlines handed', handed({ outline: 0 }, 'none'), { empty: true }],
    ['a ring that runs past the points', build(doc({ vid: 't', type: 'text', _polygons: { coords, offsets: [0, 4, 9] } }), 't'), { empty: true }],
    ['a coordinate that is a text', build(doc({ vid: 't', type: 'text', _polygons: { coords: ['0', ...coords.slice(1)], offsets } }), 't'), { empty: true }],
    ['rings that are not lists', build(doc({ vid: 't', type: 'text', _polygons: { coords: 'x', offsets } }), 't'), { empty: true }],
  ];
  for (const [name, facts, want] of cases) check(name, facts, want);
  const outlinePipe = pipelineOf(m, { segments: 16 });
  outlinePipe.setOutlines([flat]);
  const drawn = outlineFacts(outlinePipe.resolve2DCrossSection(JSON.stringify(doc({ vid: 's', type: 'svg', _polygons: { outline: 0 } })), 's'));
  assert.deepEqual(drawn.bounds, [[0, 0], [12, 5]], 'the outline of a drawing from handed rings');
});

test('reliefs lift a box or a tube by the height map', () => {
  const relief = (type, map, columns, rows, size) => ({ vid: 'r', type, size, _heightmap: map, _heightmapWidth: columns, _heightmapHeight: rows });
  const cases = [
    ['a flat map is the plain box', relief('bumpmesh', [0, 0, 0, 0], 2, 2, { x: 10, y: 20, base: 2, z: 5 }), { volume: 400, bounds: [[0, 0, 0], [10, 20, 2]] }],
    ['a full map lifts the top by the relief height', relief('bumpmesh', [255, 255, 255, 255], 2, 2, { x: 10, y: 20, base: 2, z: 5 }), { volume: 1400, bounds: [[0, 0, 0], [10, 20, 7]] }],
    // Cells keep their lowest 8 bits: 511 is 255.
    ['a ramp rises towards image row 0 at the far side', relief('bumpmesh', [511, 255, 0, 0], 2, 2, { x: 10, y: 10, base: 1, z: 4 }), { volume: 100 + 200, bounds: [[0, 0, 0], [10, 10, 5]] }],
    ['a map shorter than its cells', relief('bumpmesh', [0, 0, 0], 2, 2, {}), { empty: true }],
    ['a map without its size', { vid: 'r', type: 'bumpmesh', _heightmap: [0, 0, 0, 0], _heightmapWidth: 2 }, { empty: true }],
    ['a flat tube', relief('bumpmeshCylinder', [0, 0, 0, 0], 2, 2, { diameter: 20, height: 10, base: 10 }), { bounds: [[-5, -5, 0], [5, 5, 10]], numVert: 4 * 3 + 2 }],
    ['a full tube', relief('bumpmeshCylinder', [255, 255, 255, 255], 2, 2, { diameter: 20, height: 10, base: 10 }), { volume: regularArea(4, 10) * 10, bounds: [[-10, -10, 0], [10, 10, 10]] }],
    ['one row is read as two', relief('bumpmeshCylinder', [255, 255, 255], 3, 1, { diameter: 20, height: 10, base: 10 }), { volume: regularArea(6, 10) * 10, numVert: 6 * 3 + 2 }],
  ];
  for (const [name, object, expected] of cases) check(name, build(doc(object), 'r'), expected);
  check('a text in the map ends the call', build(doc(relief('bumpmesh', [0, 'x', 0, 0], 2, 2, {})), 'r'), { empty: true });
});

test('objects that reach themselves give empty operands instead of endless recursion', () => {
  const cube = { vid: 'c', type: 'cube' };
  check('union of itself', build(doc({ vid: 'u', type: 'union', baseObjects: ['u', 'c'] }, cube), 'u'), { volume: 1000 });
  check('two unions of each other', build(doc({ vid: 'a', type: 'union', baseObjects: ['b'] }, { vid: 'b', type: 'union', baseObjects: ['a', 'c'] }, cube), 'a'), { volume: 1000 });
  check('a pattern of itself', build(doc({ vid: 'g', type: 'grid', baseObjects: ['g'] }), 'g'), { empty: true });
  check('a slice of its own shell', build(doc({ vid: 's', type: 'slice', outershell: 'e' }, { vid: 'e', type: 'extrudetwist', baseObjects: ['s'] }), 's'), { empty: true });
  check('the whole document inside a union', build(doc({ vid: 'u', type: 'union', baseObjects: ['_all_'] }, cube), 'u'), { volume: 1000 });
  const chain = [cube];
  for (let i = 0; i < 300; i++) chain.push({ vid: `n${i}`, type: 'union', baseObjects: [i === 0 ? 'c' : `n${i - 1}`] });
  check('a chain deeper than the bound', build(doc(...chain), 'n299'), { empty: true });
  check('a chain within the bound', build(doc(...chain), 'n190'), { volume: 1000 });
  build(doc(...chain), 'n299');
  assert.match(pipeline.lastFailure(), /^\(n\d+\): nested objects: 201 is more than the limit of 200$/);
});

test('the same text for several objects is parsed once and gives what a fresh pipeline gives', () => {
  const project = doc(
    { vid: 'p', type: 'parameter', value: { value: 4 } },
    { vid: 'a', type: 'cube', size: { x: '={{p}}', y: 2, z: 2 } },
    { vid: 'b', type: 'union', baseObjects: ['a'], move: { x: 10 } },
    { vid: 'i', type: 'includepart', attachmentVid: 'n', partvalues: [3] },
  );
  project.attachments.push({ vid: 'n', filetype: 'quvo', content: doc(
    { vid: 'q', type: 'parameter', value: { value: 1 }, info: { isimportant: 1 } },
    { vid: 'k', type: 'cube', size: '={{q}}' },
  ) });
  const json = JSON.stringify(project);
  const parse = JSON.parse;
  let parsed = 0;
  JSON.parse = (...args) => { parsed++; return parse(...args); };
  let shared;
  try {
    shared = ['a', 'b', 'i', 'a', 'i'].map((vid) => solidFacts(pipeline.build(json, vid)));
  } finally {
    JSON.parse = parse;
  }
  assert.equal(parsed, 1);
  const fresh = ['a', 'b', 'i', 'a', 'i'].map((vid) => solidFacts(pipelineOf(m, { segments: 16 }).build(json, vid)));
  assert.deepEqual(shared, fresh);
  assert.deepEqual(shared.map((facts) => facts.volume), [16, 16, 27, 16, 27]);
});

test('counts beyond their bounds end the call with the empty solid, and the pipeline names the object and the bound', () => {
  const cube = { vid: 'c', type: 'cube', size: 1 };
  const cases = [
    [{ vid: 'x', name: 'Raster', type: 'grid', baseObjects: ['c'], grid: { rows: 1000, columns: 1000 } }, '"Raster" (x): grid copies: 1000000 is more than the limit of 10000'],
    [{ vid: 'x', type: 'radialArray', baseObjects: ['c'], grid: { count: 1e9 } }, '(x): radial copies: 1000000000 is more than the limit of 10000'],
    [{ vid: 'x', type: 'cylinder', size: { segments: 1e9 } }, '(x): circular segments: 1000000000 is more than the limit of 4096'],
    [{ vid: 'x', type: 'thread', size: { diameter: 10, height: 1e6, screw: 0.01 } }, /^\(x\): thread stations: \d+ is more than the limit of 400000$/],
    // A million cells on 100 × 100 mm would refine the box into edges of 0.05.
    [{ vid: 'x', type: 'bumpmesh', _heightmap: new Array(1e6).fill(0), _heightmapWidth: 1000, _heightmapHeight: 1000 }, /^\(x\): relief triangles: \d+ is more than the limit of 4000000$/],
    // The innermost object: the one whose own values ask for too much.
    [{ vid: 'x', name: 'Hülle', type: 'union', baseObjects: ['g'] }, '"Innen" (g): grid copies: 1000000 is more than the limit of 10000',
      { vid: 'g', name: 'Innen', type: 'grid', baseObjects: ['c'], grid: { rows: 1000, columns: 1000 } }],
  ];
  for (const [object, failure, ...more] of cases) {
    check(object.type, build(doc(object, cube, ...more), 'x'), { empty: true });
    if (typeof failure === 'string') assert.equal(pipeline.lastFailure(), failure);
    else assert.match(pipeline.lastFailure(), failure);
  }
  build(doc(cube), 'c');
  assert.equal(pipeline.lastFailure(), '', 'a build that ends well names no bound');
  build(doc(cube), 'nirgends');
  assert.equal(pipeline.lastFailure(), '', 'nor does a missing object');
  assert.throws(() => m._quvoCylinder(10, 10, 0, 1e6), { name: 'LimitError', message: 'circular segments: 1000000 is more than the limit of 4096' });
  assert.throws(() => m._quvoMetricScrew(10, 1e6, 0.01, 64), { name: 'LimitError', message: /^thread stations: \d+ is more than the limit of 400000$/ });
});
