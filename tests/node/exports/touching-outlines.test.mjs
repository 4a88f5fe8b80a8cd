// Outlines that touch themselves, exported as a slicer reads them: drawings whose shapes meet at a
// corner, whose hole reaches the outer ring (a "life ring"), whose holes meet at a corner or share
// part of an edge, and a merged outline of two rectangles corner to corner under a straight twisted
// extrusion. On the geometry engine's road (the page makes the drawings' rings, the engine the
// solid, the addon's writer the STL with its closure check) and on the page's own road (its
// evaluator and STL writer), every file must be closed by position, with no edge of four facets,
// pass admesh without repairs, read as manifold by prusa-slicer, and hold the area's volume for both;
// the engine road's writer shows no closure alert.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { PAGE_EXPORT_BLOCKS, loadBlocksHere } from '../../support/page.mjs';
import { engineAddonWindow, loadEngine, pipelineOf } from '../../support/engine.mjs';
import { admeshRepairs, admeshVolume, meshFacts, prusaSlicerInfo, readStl, writeTestFile } from '../../support/meshfiles.mjs';
import { importQuvomanifold } from '../engine/page-module.mjs';

globalThis.window = globalThis;
const QUVO3D = loadBlocksHere(PAGE_EXPORT_BLOCKS);

const base64 = (text) => Buffer.from(text).toString('base64');
const drawing = (vid, markup) => ({
  objects: [{ vid, type: 'svg', name: vid, svgVid: 'vidDrawing', size: { x: 20, y: 20, z: 2 }, move: { x: 0, y: 0, rotate: 0 } }],
  attachments: [{ vid: 'vidDrawing', filetype: 'image/svg+xml', filename: `${vid}.svg`, content: base64(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20">${markup}</svg>`) }],
});
const square = (x, y, size) => ({ type: 'rectangle', size: { x: size, y: size }, move: { x, y, rotate: 0 } });
const cornerToCorner = {
  objects: [
    { vid: 'vidA', name: 'A', visible: false, ...square(0, 0, 10) },
    { vid: 'vidB', name: 'B', visible: false, ...square(10, 10, 10) },
    { vid: 'vidMerge', name: 'merged', visible: false, type: 'merge2d', union: ['vidA', 'vidB'] },
    { vid: 'twist', name: 'twist', type: 'extrudetwist', baseObjects: ['vidMerge'], size: { height: 5, twist: 0, slices: 1 } },
  ],
  attachments: [],
};

// [name, document, vid, the volume the outline's area gives]
const CASES = [
  ['two squares corner to corner', drawing('corners', '<rect width="10" height="10"/><rect x="10" y="10" width="10" height="10"/>'), 'corners', 2 * 200],
  ['a ring whose hole reaches the outer ring at a corner', drawing('lifering', '<path d="M0 0H20V20H0Z M10 20 L16 10 L10 4 L4 10Z"/>'), 'lifering', 2 * (400 - 96)],
  ['two holes meeting at a corner', drawing('holes', '<path d="M0 0H20V20H0Z M2 2V10H10V2Z M10 10V18H18V10Z"/>'), 'holes', 2 * (400 - 128)],
  ['two holes sharing part of an edge', drawing('edge', '<path d="M0 0H20V20H0Z M2 2V10H8V2Z M8 4V12H14V4Z"/>'), 'edge', 2 * (400 - 96)],
  ['a merged outline of two rectangles corner to corner, extruded', cornerToCorner, 'twist', 5 * 200],
];

let engine;
let helpers;
let addon;
before(async () => {
  engine = await loadEngine();
  helpers = await importQuvomanifold();
  addon = await engineAddonWindow();
});

function checkFile(slug, bytes, expected) {
  const facts = meshFacts(readStl(bytes));
  assert.deepEqual([facts.openEdges, facts.zeroArea], [0, 0], 'every edge has two facets, none without area');
  assert.ok(Math.abs(facts.volume - expected) <= 1e-4 * expected, `volume ${facts.volume} against ${expected}`);
  const file = writeTestFile(`${slug}.stl`, bytes);
  assert.deepEqual(admeshRepairs(file), { degenerate: 0, edgesFixed: 0, facetsRemoved: 0, facetsAdded: 0, backwardsEdges: 0 });
  assert.ok(Math.abs(admeshVolume(file) - expected) <= 1e-4 * expected);
  return { file, expected };
}

// prusa-slicer reads each file as one closed object of the area's volume, mending nothing.
function assertSlicerReads(files) {
  prusaSlicerInfo(files.map((entry) => entry.file)).forEach(({ manifold, facetsReversed, openEdges, volume }, i) => {
    const { file, expected } = files[i];
    assert.deepEqual({ manifold, facetsReversed, openEdges }, { manifold: true, facetsReversed: 0, openEdges: 0 }, file);
    assert.ok(Math.abs(volume - expected) <= 1e-4 * expected, `${file}: prusa-slicer reads ${volume} mm³`);
  });
}

test('outlines that touch themselves export closed on the engine\'s road, without the closure alert', async (t) => {
  const files = [];
  for (const [name, documentValue, vid, expected] of CASES) {
    await t.test(name, async () => {
      const prep = addon.QUVO3D.enginePreprocess;
      const request = prep.requestText(prep.preprocessDocument(addon.JSON.parse(JSON.stringify(documentValue))));
      const pipeline = pipelineOf(engine, { segments: 192, wantColors: false });
      pipeline.setOutlines(request.outlines);
      const solid = pipeline.build(request.json, vid);
      try {
        const blob = addon.QUVO3D.engineResults.stlFromManifold(solid, helpers);
        files.push(checkFile(`touching-engine-${vid}`, new Uint8Array(await blob.arrayBuffer()), expected));
      } finally {
        solid.delete();
        pipeline.delete();
      }
      assert.equal(addon.document.querySelector('[role="alert"]'), null, 'no closure alert');
    });
  }
  assertSlicerReads(files);
});

test('outlines that touch themselves export closed on the page\'s own road', async (t) => {
  const files = [];
  for (const [name, documentValue, vid, expected] of CASES) {
    await t.test(name, async () => {
      const solid = QUVO3D.csgOps(documentValue, vid, 64);
      files.push(checkFile(`touching-page-${vid}`, new Uint8Array(await QUVO3D.watertight.stl(solid).arrayBuffer()), expected));
    });
  }
  assertSlicerReads(files);
});
