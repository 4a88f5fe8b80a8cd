// Imported meshes whose parts touch along an edge (an edge of four facets, as a printer's bed mesh or
// a set of blocks placed corner to corner may have), exported as a slicer reads them. On the
// geometry engine's road (its STL reader, the addon's writer) and on the page's own road (its STL
// reader and evaluator, its STL writer) the file holds what the input holds: every edge of two
// facets, nothing for admesh to mend, and the input's volume for admesh and prusa-slicer whatever
// order the input's facets come in (prusa-slicer pairs the facets at such an edge by their order in
// the file, so a file that keeps the edge reads as another object once its facets are reordered).
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import Module from 'manifold-3d';
import { PAGE_EXPORT_BLOCKS, loadBlocksHere } from '../../support/page.mjs';
import { engineAddonWindow, loadEngine, pipelineOf } from '../../support/engine.mjs';
import { admeshRepairs, admeshVolume, meshFacts, prusaSlicerInfo, readStl, writeTestFile } from '../../support/meshfiles.mjs';
import { importQuvomanifold } from '../engine/page-module.mjs';

globalThis.window = globalThis;
const QUVO3D = loadBlocksHere([...PAGE_EXPORT_BLOCKS, 'stl-parser']);

const library = await Module();
library.setup();
let engine;
let helpers;
let addon;
before(async () => {
  engine = await loadEngine({ print: () => {} });
  helpers = await importQuvomanifold();
  addon = await engineAddonWindow();
});

// The triangles of a 10 mm cube at the corner, as corner lists.
function cube(x, y, z) {
  const solid = library.Manifold.cube([10, 10, 10]).translate([x, y, z]);
  const { vertProperties, triVerts } = solid.getMesh();
  solid.delete();
  const corner = (index) => [0, 1, 2].map((axis) => vertProperties[3 * index + axis]);
  const triangles = [];
  for (let t = 0; t < triVerts.length; t += 3) triangles.push([corner(triVerts[t]), corner(triVerts[t + 1]), corner(triVerts[t + 2])]);
  return triangles;
}

function binaryStl(triangles) {
  const bytes = new Uint8Array(84 + 50 * triangles.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(80, triangles.length, true);
  triangles.forEach((triangle, t) => triangle.flat().forEach((value, i) => view.setFloat32(84 + 50 * t + 12 + 4 * i, value, true)));
  return bytes;
}

// [name, the input's facets, the volume they enclose]
const CASES = [
  ['two cubes along an edge, facets interleaved', (() => {
    const [a, b] = [cube(0, 0, 0), cube(10, 0, 10)];
    return a.flatMap((triangle, t) => [triangle, b[b.length - 1 - t]]);
  })(), 2000],
  ['three cubes in a row of edges', (() => {
    const [a, b, c] = [cube(0, 0, 0), cube(10, 0, 10), cube(20, 0, 0)];
    return a.flatMap((triangle, t) => [triangle, c[t], b[b.length - 1 - t]]);
  })(), 3000],
  ['four cubes in a checkerboard, touching along six edges', (() => {
    const [a, b, c, d] = [cube(0, 0, 0), cube(10, 10, 0), cube(10, 0, 10), cube(0, 10, 10)];
    return a.flatMap((triangle, t) => [triangle, b[11 - t], c[t], d[(5 * t) % 12]]);
  })(), 4000],
];

const meshDocument = (bytes) => ({
  objects: [{ vid: 'vidMesh', type: 'polygons', name: 'Netz', attachmentVids: ['vidStl'] }],
  attachments: [{ vid: 'vidStl', filetype: 'model/stl', filename: 'netz.stl', content: Buffer.from(bytes).toString('base64') }],
});

async function engineExport(bytes) {
  const pipeline = pipelineOf(engine);
  const solid = pipeline.build(JSON.stringify(meshDocument(bytes)), 'vidMesh');
  try {
    return new Uint8Array(await addon.QUVO3D.engineResults.stlFromManifold(solid, helpers).arrayBuffer());
  } finally {
    solid.delete();
    pipeline.delete();
  }
}

async function pageExport(bytes) {
  return new Uint8Array(await QUVO3D.watertight.stl(QUVO3D.csgOps(meshDocument(bytes), 'vidMesh', 64)).arrayBuffer());
}

test('parts that touch along an edge export with the input\'s volume on both roads, closed for admesh and prusa-slicer', async (t) => {
  const files = [];
  for (const [name, triangles, volume] of CASES) {
    for (const [road, exported] of [['engine', engineExport], ['page', pageExport]]) {
      await t.test(`${name}, on the ${road}'s road`, async () => {
        const bytes = await exported(binaryStl(triangles));
        const facts = meshFacts(readStl(bytes));
        assert.deepEqual([facts.openEdges, facts.zeroArea], [0, 0], 'every edge has two facets, none without area');
        assert.ok(Math.abs(facts.volume - volume) < 1e-4 * volume, `volume ${facts.volume}`);
        const file = writeTestFile(`touching-parts-${road}-${files.length}.stl`, bytes);
        assert.deepEqual(admeshRepairs(file), { degenerate: 0, edgesFixed: 0, facetsRemoved: 0, facetsAdded: 0, backwardsEdges: 0 });
        assert.ok(Math.abs(admeshVolume(file) - volume) < 1e-4 * volume);
        files.push({ name: `${name}, ${road}`, file, volume });
      });
    }
  }
  // prusa-slicer reads every export as it is, as the object the input is.
  const read = prusaSlicerInfo(files.map((entry) => entry.file));
  files.forEach((entry, i) => {
    const { manifold, facetsReversed, openEdges, volume } = read[i];
    assert.deepEqual({ manifold, facetsReversed, openEdges }, { manifold: true, facetsReversed: 0, openEdges: 0 }, entry.name);
    assert.ok(Math.abs(volume - entry.volume) < 1e-4 * entry.volume, `${entry.name}: prusa-slicer reads ${volume} mm³`);
  });
});
