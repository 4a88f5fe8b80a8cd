// STL files into solids: binary and text files, broken ones (and the user's words for why), the weld
// of nearly equal corners, parts that touch along an edge, and the exact report line of each
// outcome.
import test from 'node:test';
import assert from 'node:assert/strict';

import Module from 'manifold-3d';

import { importStl, stlBufferToManifold } from '../../../engine/stl/stlImport.js';
import { admeshRepairs, admeshVolume, meshFacts, readStl, writeTestFile } from '../../support/meshfiles.mjs';
import { importQuvomanifold } from './page-module.mjs';

const wasm = await Module();
wasm.setup();

// The triangles of a solid (a 1 × 2 × 3 box unless given), each as three [x, y, z] corners.
function boxTriangles(solid = wasm.Manifold.cube([1, 2, 3])) {
  const { vertProperties, triVerts } = solid.getMesh();
  solid.delete();
  const corner = (index) => [0, 1, 2].map((axis) => vertProperties[3 * index + axis]);
  const triangles = [];
  for (let t = 0; t < triVerts.length; t += 3) triangles.push([corner(triVerts[t]), corner(triVerts[t + 1]), corner(triVerts[t + 2])]);
  return triangles;
}

function binaryStl(triangles, { header = '', count = triangles.length } = {}) {
  const bytes = new Uint8Array(84 + 50 * triangles.length);
  for (let i = 0; i < header.length; i++) bytes[i] = header.charCodeAt(i);
  const view = new DataView(bytes.buffer);
  view.setUint32(80, count, true);
  triangles.forEach((triangle, t) => {
    triangle.flat().forEach((value, i) => view.setFloat32(84 + 50 * t + 12 + 4 * i, value, true));
  });
  return bytes;
}

function textStl(triangles, lineEnd = '\n') {
  const lines = ['solid box'];
  for (const triangle of triangles) {
    lines.push('  facet normal 0 0 0', '\touter loop');
    for (const corner of triangle) lines.push('      vertex ' + corner.join(' ') + '  ');
    lines.push('    endloop', '  endfacet');
  }
  lines.push('endsolid box');
  return new TextEncoder().encode(lines.join(lineEnd));
}

function imported(bytes) {
  const { solid, line } = importStl(wasm, bytes);
  const result = { line, volume: solid.volume(), empty: solid.isEmpty() };
  solid.delete();
  return result;
}

test('closed binary and text files become the solid', () => {
  const triangles = boxTriangles();
  assert.deepEqual(imported(binaryStl(triangles)), { line: '[Maniquvo STL] OK: 12 tris -> 8 verts (dedup) -> manifold', volume: 6, empty: false });
  for (const lineEnd of ['\n', '\r\n']) {
    assert.deepEqual(imported(textStl(triangles, lineEnd)), { line: '[Maniquvo STL] OK (ASCII): 12 tris, 8 verts (dedup) -> manifold', volume: 6, empty: false });
  }
  assert.equal(imported(binaryStl(triangles).buffer).volume, 6, 'an ArrayBuffer is read too');
  // Many programs begin binary headers with "solid": a file of exactly the binary size is binary.
  const namedBinary = binaryStl(triangles, { header: 'solid made by a CAD program' });
  assert.deepEqual(imported(namedBinary), { line: '[Maniquvo STL] OK: 12 tris -> 8 verts (dedup) -> manifold', volume: 6, empty: false });
  const longer = new Uint8Array(namedBinary.length + 1);
  longer.set(namedBinary);
  assert.equal(imported(longer).line, '[Maniquvo STL] OK (ASCII): 0 tris, 0 verts (dedup) -> manifold', 'any other size stays text');
});

test('files of many triangles weld back to the mesh they were written from', () => {
  const sphere = wasm.Manifold.sphere(5, 64);
  const numVert = sphere.numVert();
  const triangles = boxTriangles(sphere);
  assert.equal(imported(binaryStl(triangles)).line, `[Maniquvo STL] OK: ${triangles.length} tris -> ${numVert} verts (dedup) -> manifold`);
  // Without facet ends every three corners are a triangle, however many the file holds.
  const fine = wasm.Manifold.sphere(5, 320);
  const fineVerts = fine.numVert();
  const fineTriangles = boxTriangles(fine);
  const unclosed = new TextDecoder().decode(textStl(fineTriangles)).split('\n').filter((line) => !/end(loop|facet)/.test(line)).join('\n');
  assert.equal(imported(new TextEncoder().encode(unclosed)).line,
    `[Maniquvo STL] OK (ASCII): ${fineTriangles.length} tris, ${fineVerts} verts (dedup) -> manifold`);
  const open = triangles.slice(1);
  assert.equal(imported(binaryStl(open)).line,
    `[Maniquvo STL] FAILED: Manifold status=2 (NotManifold), numVert=${numVert}, numTri=${open.length}, size=${84 + 50 * open.length} bytes, triCount=${open.length}`);
});

test('rejected and refused files give the empty solid and say why', () => {
  const triangles = boxTriangles();
  const open = triangles.slice(0, 11);
  const openText = textStl(open);
  const nonFinite = triangles.map((triangle, t) => (t === 0 ? [[NaN, 0, 0], triangle[1], triangle[2]] : triangle));
  const countTooLarge = binaryStl(triangles, { count: 13 });
  const cases = [
    [new Uint8Array(83), 'REJECTED: buffer too small (83 bytes)'],
    [binaryStl([]), 'OK: 0 tris -> 0 verts (dedup) -> manifold'],
    [countTooLarge, 'REJECTED: binary size mismatch (684 < 734 expected for 13 tris)'],
    [binaryStl(triangles, { count: 0xffffffff }), 'REJECTED: binary size mismatch (684 < 214748364834 expected for 4294967295 tris)'],
    [binaryStl(open), 'FAILED: Manifold status=2 (NotManifold), numVert=8, numTri=11, size=634 bytes, triCount=11'],
    // A NaN coordinate has the weld key 0: this corner and the box's origin become one vertex, which
    // keeps the coordinates seen first, the NaN.
    [binaryStl(nonFinite), 'FAILED: Manifold status=1 (NonFiniteVertex), numVert=8, numTri=12, size=684 bytes, triCount=12'],
    [openText, `FAILED (ASCII): Manifold status=2 (NotManifold), numVert=8, numTri=11, size=${openText.length} bytes`],
  ];
  for (const [bytes, line] of cases) {
    const result = imported(bytes);
    assert.equal(result.line, '[Maniquvo STL] ' + line);
    assert.equal(result.empty, true, line);
  }
});

test('a file that gives no solid says why in the user\'s words; one that gives a solid says nothing', () => {
  const triangles = boxTriangles();
  const cases = [
    [binaryStl(triangles), null],
    [new Uint8Array(83), 'die Datei ist zu kurz für eine STL-Datei'],
    [binaryStl(triangles, { count: 13 }), 'die Datei ist kürzer, als ihre Zahl von Dreiecken verlangt (abgeschnitten?)'],
    [textStl(triangles.slice(0, 11)), 'das Netz ist nicht geschlossen (es hat offene Kanten oder Kanten, an denen mehr als zwei Dreiecke liegen)'],
    [binaryStl(triangles.map((triangle, t) => (t === 0 ? [[NaN, 0, 0], triangle[1], triangle[2]] : triangle))), 'das Netz enthält ungültige Koordinaten'],
  ];
  for (const [bytes, problem] of cases) {
    const result = importStl(wasm, bytes);
    result.solid.delete();
    assert.equal(result.problem, problem);
  }
  const heard = [];
  stlBufferToManifold(wasm, new Uint8Array(83), () => {}, (problem) => heard.push(problem)).delete();
  stlBufferToManifold(wasm, binaryStl(triangles), () => {}, (problem) => heard.push(problem)).delete();
  assert.deepEqual(heard, ['die Datei ist zu kurz für eine STL-Datei']);
});

// Two 10 mm cubes that touch along an edge (x = 10, z = 10), their triangles interleaved, the second
// cube's backwards: an order in which the library used to join the cubes wrongly (1666.7 mm³) where
// the file holds 2000 mm³. (admesh itself may loop for good on such a file, so the input's volume is
// the one it is made with.)
test('parts that touch along an edge keep their volume, and their export is closed for a slicer', async () => {
  const first = boxTriangles(wasm.Manifold.cube([10, 10, 10]));
  const second = boxTriangles(wasm.Manifold.cube([10, 10, 10]).translate([10, 0, 10]));
  const interleaved = first.flatMap((triangle, t) => [triangle, second[second.length - 1 - t]]);
  const input = binaryStl(interleaved);

  const { solid, line } = importStl(wasm, input);
  assert.match(line, /^\[Maniquvo STL\] OK: 24 tris -> \d+ verts \(dedup\) -> manifold$/);
  assert.ok(Math.abs(solid.volume() - 2000) < 0.05, `the solid holds ${solid.volume()} mm³`);
  // Written as the page writes engine solids (admesh needs the facets' normals of such a file).
  const exported = (await importQuvomanifold()).meshGLToSTL(solid.getMesh(), false);
  solid.delete();
  const facts = meshFacts(readStl(exported));
  assert.deepEqual([facts.openEdges, facts.zeroArea], [0, 0], 'no edge of four facets once written');
  const file = writeTestFile('touching-parts-export.stl', exported);
  assert.deepEqual(admeshRepairs(file), { degenerate: 0, edgesFixed: 0, facetsRemoved: 0, facetsAdded: 0, backwardsEdges: 0 });
  assert.ok(Math.abs(admeshVolume(file) - 2000) < 0.05, 'admesh reads the export as the input');
});

test('text lines are read from their eighth character; bad vertex lines are skipped', () => {
  const triangles = boxTriangles();
  const text = new TextDecoder().decode(textStl(triangles));
  const lines = text.split('\n');
  const firstVertex = lines.findIndex((line) => line.includes('vertex'));
  // Two numbers only: the line is skipped and its facet, left with two corners, with it.
  lines[firstVertex] = '      vertex 1 2';
  const shifted = new TextEncoder().encode(lines.join('\n'));
  assert.match(imported(shifted).line, /^\[Maniquvo STL\] FAILED \(ASCII\): .*numTri=11,/);
  // Whatever stands in the seventh character is passed over; "VERTEX" is not a vertex line.
  lines[firstVertex] = 'vertex_' + triangles[0][0].join(' ');
  assert.equal(imported(new TextEncoder().encode(lines.join('\n'))).line, '[Maniquvo STL] OK (ASCII): 12 tris, 8 verts (dedup) -> manifold');
  lines[firstVertex] = 'VERTEX ' + triangles[0][0].join(' ');
  assert.match(imported(new TextEncoder().encode(lines.join('\n'))).line, /numTri=11,/);
});

test('corners closer than 1e-5 are welded, the first keeping its coordinates', () => {
  const moved = (offset) => boxTriangles().map((triangle, t) => (t === 11 ? triangle.map(([x, y, z]) => [x === 1 ? 1 + offset : x, y, z]) : triangle));
  assert.equal(imported(binaryStl(moved(0.000004))).line, '[Maniquvo STL] OK: 12 tris -> 8 verts (dedup) -> manifold');
  const movedCorners = boxTriangles()[11].filter(([x]) => x === 1).length;
  assert.match(imported(binaryStl(moved(0.00001))).line, new RegExp(`FAILED: .*numVert=${8 + movedCorners},`));

  const { solid } = importStl(wasm, binaryStl(moved(0.000004)));
  const { vertProperties } = solid.getMesh();
  solid.delete();
  assert.ok([...vertProperties].every((value) => value === 0 || value === 1 || value === 2 || value === 3), 'no moved copy survives');
});

// A square side written as two triangles whose shared corners were rounded apart: 6e-6 apart, so
// closer than the merge tolerance, yet on both sides of a weld key's rounding step.
test('a seam the weld keys split is closed by the library\'s vertex merge, as admesh closes it', () => {
  const seamed = boxTriangles(wasm.Manifold.cube([10, 10, 10])).map((triangle, t, all) => {
    const top = all.filter((other) => other.every(([, , z]) => z === 10));
    if (triangle !== top[1]) return triangle;
    const shared = (corner) => top[0].some((other) => other.join() === corner.join());
    return triangle.map(([x, y, z]) => (shared([x, y, z]) ? [x + (x === 10 ? -0.000006 : 0.000006), y, z] : [x, y, z]));
  });
  for (const [bytes, line] of [
    [binaryStl(seamed), '[Maniquvo STL] OK: 12 tris -> 10 verts (dedup) -> manifold'],
    [textStl(seamed), '[Maniquvo STL] OK (ASCII): 12 tris, 10 verts (dedup) -> manifold'],
  ]) {
    const result = imported(bytes);
    assert.equal(result.line, line);
    assert.ok(Math.abs(result.volume - 1000) < 1e-3, `volume ${result.volume}`);
  }
  // As text: admesh takes a binary file whose first bytes are all below 128 for text.
  assert.ok(Math.abs(admeshVolume(writeTestFile('engine-seamed-cube.stl', textStl(seamed))) - 1000) < 1e-3);

  // A hole stays a hole: the merge joins near corners only, it fills nothing.
  assert.match(imported(binaryStl(seamed.slice(1))).line, /FAILED: Manifold status=2 \(NotManifold\)/);
});

// A side written as one facet of four corners, as some programs write flat quads: the facet is a fan
// of two triangles, the facets after it keep their corners, and the cube is closed.
test('a facet of four corners gives its two triangles', () => {
  const triangles = boxTriangles(wasm.Manifold.cube([10, 10, 10]));
  const top = triangles.filter((triangle) => triangle.every(([, , z]) => z === 10));
  const shared = (corner) => top[1].some((other) => other.join() === corner.join());
  // The first triangle turned so that its middle corner is the one the second lacks: the quad's
  // fan from its first corner then gives both triangles back.
  let [a, b, c] = top[0];
  while (shared(b)) [a, b, c] = [b, c, a];
  const d = top[1].find((corner) => ![a, b, c].some((other) => other.join() === corner.join()));
  const lines = ['solid quad'];
  for (const triangle of triangles) {
    if (triangle === top[1]) continue;
    lines.push('facet normal 0 0 0', 'outer loop');
    for (const corner of triangle === top[0] ? [a, b, c, d] : triangle) lines.push('vertex ' + corner.join(' '));
    lines.push('endloop', 'endfacet');
  }
  lines.push('endsolid quad');
  const bytes = new TextEncoder().encode(lines.join('\n'));
  const result = imported(bytes);
  assert.equal(result.line, '[Maniquvo STL] OK (ASCII): 12 tris, 8 verts (dedup) -> manifold');
  assert.ok(Math.abs(result.volume - 1000) < 1e-3, `volume ${result.volume}`);
});

test('the engine entry prints the report line', () => {
  const printed = [];
  const solid = stlBufferToManifold(wasm, binaryStl(boxTriangles()), (line) => printed.push(line));
  assert.equal(solid.volume(), 6);
  solid.delete();
  assert.deepEqual(printed, ['[Maniquvo STL] OK: 12 tris -> 8 verts (dedup) -> manifold']);
});
