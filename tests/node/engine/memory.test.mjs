// The engine frees what it makes: after a build or an outline request only the result the caller
// got is alive, whatever the document holds, and the WebAssembly heap of the module stays the same
// size over 100 builds of the page's own template, view after view.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';

import { elementText } from '../../support/page.mjs';
import { engineWasm, loadEngine, pipelineOf, trackHandles } from '../../support/engine.mjs';

let memory = null;
const wasmBytes = engineWasm();
const m = await loadEngine({
  print: () => {},
  instantiateWasm(imports, receive) {
    const module = new WebAssembly.Module(wasmBytes);
    const instance = new WebAssembly.Instance(module, imports);
    memory = Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory);
    receive(instance, module);
    return {};
  },
});

// One object of every type, with its operands, attachments and page-made members.
function everyType() {
  const box = m.Manifold.cube([1, 2, 3]);
  const mesh = box.getMesh();
  box.delete();
  const stl = Buffer.alloc(84 + 50 * mesh.numTri);
  stl.writeUInt32LE(mesh.numTri, 80);
  for (let t = 0; t < mesh.numTri; t++) {
    for (let c = 0; c < 9; c++) stl.writeFloatLE(mesh.vertProperties[3 * mesh.triVerts[3 * t + Math.floor(c / 3)] + (c % 3)], 84 + 50 * t + 12 + 4 * c);
  }
  const square = [[0, 0], [5, 0], [5, 5], [0, 5]];
  const map = { _heightmap: [0, 255, 128, 7], _heightmapWidth: 2, _heightmapHeight: 2 };
  const objects = [
    { vid: 'cube', type: 'cube', size: { x: 10, y: 20, z: 30, offset: 2 }, color: { color: '#f00' }, rotate: { x: 10, z: 5 } },
    { vid: 'cyl', type: 'cylinder', size: { diameter: 4, height: 50 }, move: { x: 5, y: 5, z: -1 } },
    { vid: 'cone', type: 'cone' }, { vid: 'sphere', type: 'sphere' }, { vid: 'torus', type: 'torus' }, { vid: 'tri', type: 'triangle' },
    { vid: 'sub', type: 'subtract', baseObjects: ['cube'], subtractObjects: ['cyl'] },
    { vid: 'int', type: 'intersect', baseObjects: ['cube'], intersectObjects: ['cyl'] },
    { vid: 'uni', type: 'union', baseObjects: ['cube', 'uni', 'cone'], color: { color: '#00000000' } },
    { vid: 'radial', type: 'radialArray', baseObjects: ['cube'], grid: { count: 4, angle: 360 } },
    { vid: 'grid', type: 'grid', baseObjects: ['cone'], grid: { rows: 2, columns: 2 } },
    { vid: 'hex', type: 'hexagonalGrid', baseObjects: ['cone'], grid: { rows: 2, columns: 2 } },
    { vid: 'stretch', type: 'stretch', baseObjects: ['sphere'], scale: { x: -50 } },
    { vid: 'mirror', type: 'mirror', baseObjects: ['tri'] },
    { vid: 'thread', type: 'thread', size: { standard: 'M4', height: 5 } },
    { vid: 'rect', type: 'rectangle', size: { x: 40, y: 20, corners: 3 } },
    { vid: 'hole', type: 'circle', size: { diameter: 6 }, move: { x: 10, y: 10 } },
    { vid: 'tri2', type: 'triangle2d', size: { x: 5, y: 5 } },
    { vid: 'm5', type: 'thread', size: { standard: 'M5' }, move: { x: 30, y: 10 } },
    { vid: 'plate', type: 'plate', outershell: 'rect', size: { depth: 4, faseTopOuter: 1, faseTopInner: 0.5, offset: 1 }, innercuts: [{ vid: 'hole', depth: 2 }, { vid: 'm5', depth: 0 }] },
    { vid: 'onplate', type: 'plate', outershell: 'plate', size: { faseTopOuter: 0.5, faseTopInner: 0.3 }, innercuts: [{ vid: 'hole', depth: 1 }, { vid: 'm5' }] },
    { vid: 'onlathe', type: 'plate', outershell: 'lathe', size: { faseTopInner: 0.3 }, innercuts: [{ vid: 'hole', depth: 1 }, { vid: 'm5' }] },
    { vid: 'self', type: 'plate', outershell: 'self' },
    { vid: 'loft', type: 'loft', bottom: ['rect'], top: ['hole'], size: { height: 10, wall: 1 } },
    { vid: 'lathe', type: 'lathe', outcut: ['rect'], innercuts: ['hole'], size: { segments: 16 } },
    { vid: 'twist', type: 'extrudetwist', baseObjects: ['rect'], size: { height: 10, twist: 90 } },
    { vid: 'merge', type: 'merge2d', union: ['rect', 'merge'], subtract: ['hole'], intersect: ['rect'], size: { offset: 1, scalex: 50, mirror: 'x', copies: 'hex', copiesRows: 2, copiesColumns: 2 } },
    { vid: 'merge2', type: 'merge2d', union: ['tri2'], size: { copies: 'radial', copiesCount: 3 } },
    { vid: 'slice', type: 'slice', outershell: 'sphere', size: { z: 1 } },
    { vid: 'text', type: 'text', size: { z: 2, offset: 0.2 }, _polygons: [square] },
    { vid: 'svg', type: 'svg', size: { z: 2 }, _polygons: [square] },
    { vid: 'bad', type: 'svg', _polygons: [[[0, 0], ['x', 1], [1, 1]]] },
    { vid: 'bump', type: 'bumpmesh', size: { x: 20, y: 20, z: 2 }, ...map },
    { vid: 'bumpcyl', type: 'bumpmeshCylinder', size: { diameter: 20, height: 10, base: 16 }, ...map },
    { vid: 'stl', type: 'polygons', attachmentVids: ['mesh', 'broken'] },
    { vid: 'include', type: 'includepart', attachmentVid: 'nest', partvalues: [7] },
    { vid: 'huge', type: 'grid', baseObjects: ['cone'], grid: { rows: 1e4, columns: 1e4 } },
  ];
  const nested = { objects: [{ vid: 'p', type: 'parameter', value: { value: 3 }, info: { isimportant: 1 } }, { vid: 'k', type: 'cube', size: { x: '={{p}}' } }, { vid: 'i', type: 'includepart', attachmentVid: 'inner' }], attachments: [{ vid: 'inner', filetype: 'quvo', content: { objects: [{ vid: 'k', type: 'sphere' }] } }] };
  const attachments = [
    { vid: 'mesh', filetype: 'model/stl', content: stl.toString('base64') },
    { vid: 'broken', filetype: 'model/stl', content: stl.subarray(0, 200).toString('base64') },
    { vid: 'nest', filetype: 'quvo', content: nested },
  ];
  return { objects, attachments };
}

test('after every call only the result is alive', () => {
  const document = everyType();
  const json = JSON.stringify(document);
  const tracker = trackHandles();
  try {
    const pipeline = pipelineOf(m, { segments: 12 });
    for (const vid of document.objects.map((object) => object.vid)) {
      const solid = pipeline.build(json, vid);
      assert.deepEqual(tracker.live(), [solid], `build ${vid}`);
      solid.delete();
      const outline = pipeline.resolve2DCrossSection(json, vid);
      assert.deepEqual(tracker.live(), [outline], `outline ${vid}`);
      outline.delete();
    }
    // The whole document once more, every part coloured.
    pipeline.setWantColors(true);
    const solid = pipeline.build(json, '_all_');
    assert.deepEqual(tracker.live(), [solid], 'build _all_');
    solid.delete();
    pipeline.delete();
    const xml = m._quvoMultiObjectXML(json, ['cube', 'uni', 'stl', 'include'].map((vid) => [vid, vid, '']), 64);
    assert.ok(xml.length > 0);
    assert.deepEqual(tracker.live(), [], 'the multi-object model text');
    for (const text of ['{', 'null', JSON.stringify({ objects: [{ vid: 'x', type: 'cube', size: { segments: 1e9 } }] })]) {
      const pipeline = new m.QuvoPipeline();
      pipeline.build(text, 'x').delete();
      assert.deepEqual(tracker.live(), [], `failed build of ${text.slice(0, 20)}`);
    }
  } finally {
    tracker.stop();
  }
});

test('the heap stays the same size over 100 views of the template', () => {
  const context = { window: {} };
  vm.runInNewContext(elementText('quvo-template'), context);
  const template = JSON.parse(JSON.stringify(context.window.QUVO3DtemplateJson));
  for (const object of template.objects) {
    if (object.type === 'text' || object.type === 'svg') object._polygons = [[[0, 0], [30, 0], [30, 10], [0, 10]]];
  }
  const json = JSON.stringify(template);
  // The views the page asks for: each visible object, and the whole document every tenth time.
  const vids = template.objects.filter((object) => object.visible !== false).map((object) => object.vid);
  const pipeline = pipelineOf(m, { segments: 16, wantColors: true });
  const view = (i) => {
    const solid = pipeline.build(json, i % 10 === 9 ? '_all_' : vids[i % vids.length]);
    solid.getMesh();
    solid.delete();
  };
  for (let i = 0; i < 20; i++) view(i);
  const settled = memory.buffer.byteLength;
  for (let i = 0; i < 100; i++) view(i);
  assert.equal(memory.buffer.byteLength, settled);
});
