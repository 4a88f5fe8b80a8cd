// Exports of the geometry engine as a slicer reads them: the template as a whole and the objects
// that used to come out open or with triangles without area (the text, the plate, the hexagonal
// grid, a union and a subtraction of coloured members), written through the engine road's writers:
// the addon's binary STL and the 3MF packages of the helper module around the engine's model text.
// Every file must be closed (STL by position, 3MF by index), hold no triangle without area, keep the
// solid's volume, and pass admesh and lib3mf (strict) without repairs.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { templateDocument } from '../../support/page.mjs';
import { engineAddonWindow, loadEngine, pipelineOf } from '../../support/engine.mjs';
import { admeshRepairs, meshFacts, read3mfModel, readStl, strict3mf, writeTestFile } from '../../support/meshfiles.mjs';
import { importQuvomanifold } from './page-module.mjs';

const template = templateDocument();
const vidOf = (name) => template.objects.find((object) => object.name === name).vid;

// Exports ask for resolution 64: three times that as the engine's circular segments.
const SEGMENTS = 192;

let engine;
let helpers;
let window;
let request;
before(async () => {
  engine = await loadEngine();
  helpers = await importQuvomanifold();
  globalThis.JSZip = JSZip;
  window = await engineAddonWindow();
  // The document as the addon sends it: with the outlines of text and drawings the page makes,
  // beside the text for single objects, inside it for the whole document's 3MF.
  const prep = window.QUVO3D.enginePreprocess;
  const working = prep.preprocessDocument(window.JSON.parse(JSON.stringify(template)));
  request = { ...prep.requestText(working), selfContained: prep.selfContainedText(working),
    parts: JSON.parse(JSON.stringify(window.QUVO3D.engineRequests.partEntries(working))) };
});

// The solid of one object, by default at the test's segment count.
function build(vid, wantColors, settings = { segments: SEGMENTS }) {
  const pipeline = pipelineOf(engine, { ...settings, wantColors });
  pipeline.setOutlines(request.outlines);
  return pipeline.build(request.json, vid);
}

async function checkStl(slug, solid) {
  const expected = Math.abs(solid.volume());
  assert.ok(expected > 0, 'the solid is not empty');
  const blob = window.QUVO3D.engineResults.stlFromManifold(solid, helpers);
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const facts = meshFacts(readStl(bytes));
  assert.deepEqual([facts.openEdges, facts.zeroArea], [0, 0], 'STL closed and without flat triangles');
  assert.ok(Math.abs(facts.volume - expected) <= 1e-3 * expected, `STL volume ${facts.volume} against ${expected}`);
  assert.deepEqual(admeshRepairs(writeTestFile(`engine-${slug}.stl`, bytes)),
    { degenerate: 0, edgesFixed: 0, facetsRemoved: 0, facetsAdded: 0, backwardsEdges: 0 });
}

async function check3mf(slug, blob, expectedVolumes) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const objects = await read3mfModel(bytes);
  assert.equal(objects.length, expectedVolumes.length);
  objects.forEach((object, index) => {
    const facts = meshFacts(object);
    assert.deepEqual([facts.openEdges, facts.zeroArea], [0, 0], `3MF object ${index + 1} closed by index and without flat triangles`);
    const expected = expectedVolumes[index];
    assert.ok(Math.abs(facts.volume - expected) <= 1e-3 * expected, `3MF object ${index + 1}: volume ${facts.volume} against ${expected}`);
  });
  const read = strict3mf(writeTestFile(`engine-${slug}.3mf`, bytes));
  assert.equal(read.ok, true, read.message);
  assert.deepEqual(read.warnings, []);
}

test('STL and 3MF of single objects are closed, without flat triangles, of the solid\'s volume', async (t) => {
  for (const name of ['Text 25', 'Platte 18', 'Wabe 29', 'Vereinigung 8', 'Abzug 9']) {
    await t.test(name, async () => {
      const slug = name.replace(/\W+/g, '-');
      const plain = build(vidOf(name), false);
      await checkStl(slug, plain);
      plain.delete();
      // The one-object 3MF is built with the colours of the members.
      const coloured = build(vidOf(name), true);
      const volume = Math.abs(coloured.volume());
      await check3mf(slug, await helpers.manifoldTo3MFBlob(engine, coloured, name), [volume]);
      coloured.delete();
    });
  }
});

test('the plate builder itself makes no triangle without area, with chamfers outside and in its pockets', () => {
  // The writers leave such triangles out; the builder must not make them in the first place.
  const plate = JSON.parse(JSON.stringify(template.objects.find((object) => object.type === 'plate')));
  const cases = [['as in the template', {}], ['with a chamfer into its pockets', { faseTopInner: 1 }], ['with blind pockets', { faseTopInner: 1, blind: true }]];
  for (const [name, change] of cases) {
    const object = { ...plate, size: { ...plate.size, ...change } };
    if (change.blind) object.innercuts = object.innercuts.map((cut) => ({ ...cut, depth: 3 }));
    const documentValue = { ...template, objects: template.objects.map((o) => (o.vid === plate.vid ? object : o)) };
    const solid = pipelineOf(engine, { segments: SEGMENTS }).build(JSON.stringify(documentValue), plate.vid);
    const closure = helpers.analyzeMeshClosure(solid.getMesh());
    solid.delete();
    assert.deepEqual([closure.degenerateTris, closure.boundaryEdges, closure.nonManifoldEdges], [0, 0, 0], name);
  }
});

test('the whole template as STL and as a 3MF of one closed object per part', async () => {
  const whole = build('_all_', false);
  await checkStl('template', whole);
  whole.delete();
  // The parts are built as the engine's multi-object writer builds them: colours on, 64 segments.
  const volumes = request.parts.map(([vid]) => {
    const solid = build(vid, true, {});
    const volume = Math.abs(solid.volume());
    solid.delete();
    return volume;
  }).filter((volume) => volume > 0);
  await check3mf('template', await helpers.multiObject3MFBlob(engine, request.selfContained, request.parts), volumes);
});
