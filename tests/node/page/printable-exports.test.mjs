// Exports of the page's own evaluator as a slicer reads them: the whole template and the objects
// that its booleans leave with T-junctions and cracks (text, plate, hexagonal grid, a union, a
// subtraction and an intersection of coloured members) written as binary STL and as 3MF through
// the page's writers. Every file must be closed (STL by position, 3MF by index), hold no triangle
// without area, keep the solid's volume, and pass admesh and lib3mf (strict) without repairs; the
// solid shown is left as it was. The whole template is the slow one: its evaluation at the export
// resolution unites all its objects one by one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PAGE_EXPORT_BLOCKS, loadBlocksHere, templateDocument } from '../../support/page.mjs';
import { volume } from '../../support/geometry.mjs';
import { admeshRepairs, meshFacts, read3mfModel, readStl, strict3mf, writeTestFile } from '../../support/meshfiles.mjs';

// The 3MF writer is a page block; this process's global stands in for the page's window.
globalThis.window = globalThis;
const QUVO3D = loadBlocksHere(PAGE_EXPORT_BLOCKS);

const template = templateDocument();
const solved = QUVO3D.utils.resolveDropdowns(QUVO3D.parameter.solveAllObjects(template));
const vidOf = (name) => (name === 'whole template' ? '_all_' : template.objects.find((object) => object.name === name).vid);

const FIXTURES = ['whole template', 'Text 25', 'Platte 18', 'Wabe 29', 'Vereinigung 8', 'Abzug 9', 'Schnitt 10'];

test('STL and 3MF of the page road are closed, without flat triangles, of the solid\'s volume', async (t) => {
  for (const name of FIXTURES) {
    await t.test(name, async () => {
      const solid = QUVO3D.csgOps(solved, vidOf(name), 64);
      const polygonsBefore = solid.polygons.length;
      const expected = volume(solid);
      const slug = name.replace(/\W+/g, '-');

      const stlBytes = new Uint8Array(await QUVO3D.watertight.stl(solid).arrayBuffer());
      const stl = meshFacts(readStl(stlBytes));
      assert.deepEqual([stl.openEdges, stl.zeroArea], [0, 0], 'STL closed and without flat triangles');
      assert.ok(Math.abs(stl.volume - expected) <= 1e-3 * expected, `STL volume ${stl.volume} against ${expected}`);
      assert.deepEqual(admeshRepairs(writeTestFile(`page-${slug}.stl`, stlBytes)),
        { degenerate: 0, edgesFixed: 0, facetsRemoved: 0, facetsAdded: 0, backwardsEdges: 0 });

      const blob = await QUVO3D['3mf'].exportCSG(solid, { name });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      const [model] = await read3mfModel(bytes);
      const facts = meshFacts(model);
      assert.deepEqual([facts.openEdges, facts.zeroArea], [0, 0], '3MF closed by index and without flat triangles');
      assert.ok(Math.abs(facts.volume - expected) <= 1e-3 * expected, `3MF volume ${facts.volume} against ${expected}`);
      const read = strict3mf(writeTestFile(`page-${slug}.3mf`, bytes));
      assert.equal(read.ok, true, read.message);
      assert.deepEqual(read.warnings, []);

      assert.equal(solid.polygons.length, polygonsBefore, 'the evaluated solid is not changed by the export');
    });
  }
});

test('a T-junction is closed and a side\'s inserted vertices never make a flat triangle', () => {
  // A 2 × 1 × 1 block whose top is one rectangle while the front is split at x = 1: the top's front
  // side runs past the vertex (1, 0, 1) of the two front faces.
  const P = (x, y, z) => new CSG.Vertex(new CSG.Vector3D(x, y, z));
  const face = (...corners) => new CSG.Polygon(corners.map(([x, y, z]) => P(x, y, z)));
  const block = CSG.fromPolygons([
    face([0, 0, 0], [0, 1, 0], [2, 1, 0], [2, 0, 0]),
    face([0, 0, 1], [2, 0, 1], [2, 1, 1], [0, 1, 1]),
    face([0, 0, 0], [1, 0, 0], [1, 0, 1], [0, 0, 1]),
    face([1, 0, 0], [2, 0, 0], [2, 0, 1], [1, 0, 1]),
    face([0, 1, 0], [0, 1, 1], [2, 1, 1], [2, 1, 0]),
    face([0, 0, 0], [0, 0, 1], [0, 1, 1], [0, 1, 0]),
    face([2, 0, 0], [2, 1, 0], [2, 1, 1], [2, 0, 1]),
  ]);
  const written = QUVO3D.watertight.solid(block);
  assert.ok(written.polygons.every((polygon) => polygon.vertices.length === 3));
  const corners = written.polygons.map((polygon) => polygon.vertices.map((vertex) => [vertex.pos.x, vertex.pos.y, vertex.pos.z]));
  const index = new Map();
  const vertices = [];
  const triangles = corners.map((triangle) => triangle.map((corner) => {
    const key = corner.join(',');
    if (!index.has(key)) index.set(key, vertices.push(corner) - 1);
    return index.get(key);
  }));
  const facts = meshFacts({ vertices, triangles });
  assert.deepEqual([facts.openEdges, facts.zeroArea, Math.round(facts.volume * 1e9) / 1e9], [0, 0, 2]);
  assert.ok(corners.some((triangle) => triangle.some(([x, y, z]) => x === 1 && y === 0 && z === 1) && triangle.every(([, , z]) => z === 1)),
    'the top takes the vertex of its side');
});
