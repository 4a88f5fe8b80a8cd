// The engine module's page interface: what `setup()` registers and in which order, the two checked
// list types, the binding layer's errors, the pipeline class and the conversions, and the classic
// script form loaded by a host without module loader that instantiates the WebAssembly itself.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

import { REPO_DIR } from '../../support/page.mjs';
import { doc, engineFactory, engineWasm, loadEngine, outlineFacts, solidFacts } from '../../support/engine.mjs';

const m = await loadEngine();

const BUILDERS = [
  '_quvoCube', '_quvoCylinder', '_quvoCone', '_quvoSphere', '_quvoTorus', '_quvoTriangle3D', '_quvoRectangle', '_quvoCircle',
  '_quvoTriangle2D', '_quvoPolygon2D', '_quvoUnion2D', '_quvoDifference2D', '_quvoIntersection2D', '_quvoScale2D',
  '_quvoTranslate2D', '_quvoRotate2D', '_quvoOffset2D', '_quvoPlate', '_quvoPlateShell', '_quvoLathe', '_quvoLoft',
  '_quvoExtrudeTwist', '_quvoMetricScrew', '_quvoTextToCrossSection', '_quvoSvgToCrossSection', '_quvoBumpMeshToManifold',
  '_quvoBumpMeshToCylinderManifold', '_quvoSliceToCrossSection', '_quvoStlBufferToManifold',
];

test('setup registers the lists, the 29 builders, the pipeline and the conversions in order', async () => {
  const names = Object.keys(m).filter((name) => /^(Vector[23]_double|_quvo|QuvoPipeline|_crossSectionToPolygons)/.test(name));
  assert.deepEqual(names, ['Vector2_double', 'Vector3_double', ...BUILDERS, 'QuvoPipeline', '_crossSectionToPolygons', '_quvoModelXML', '_quvoMultiObjectXML']);
  for (const name of ['Manifold', 'CrossSection', 'Mesh', 'Vector_f64', 'Vector_crossSection']) assert.ok(m[name], `the library's ${name}`);
  const Maniquvo = await engineFactory();
  const fresh = await Maniquvo({ wasmBinary: engineWasm() });
  assert.equal(fresh._quvoCube, undefined, 'nothing is registered before setup');
  fresh.setup();
  fresh.setup();
  assert.equal(typeof fresh._quvoCube, 'function', 'a second setup changes nothing');
});

test('Vector2_double and Vector3_double check their indices', () => {
  const numbers = (...values) => {
    const list = new m.Vector_f64();
    for (const value of values) list.push_back(value);
    return list;
  };
  const plain = (element) => {
    const values = [];
    for (let i = 0; i < element.size(); i++) values.push(element.get(i));
    element.delete();
    return values;
  };
  const points = new m.Vector2_double();
  const a = numbers(1, 2);
  points.push_back(a);
  points.push_back(numbers(3, 4));
  assert.equal(points.size(), 2);
  assert.deepEqual(plain(points.get(1)), [3, 4]);
  assert.equal(points.get(2), undefined);
  assert.equal(points.get(-1), undefined);
  assert.equal(points.set(2, a), false);
  assert.equal(points.size(), 2, 'set out of range changes nothing');
  assert.equal(points.set(0, numbers(9)), true);
  assert.deepEqual([...points].map(plain), [[9], [3, 4]], 'iterable');
  points.resize(3, numbers(7, 7));
  assert.deepEqual([...points].map(plain), [[9], [3, 4], [7, 7]]);
  points.resize(1, a);
  assert.equal(points.size(), 1);
  a.push_back(5);
  assert.deepEqual(plain(points.get(0)), [9], 'elements are copies');
  assert.throws(() => points.push_back([1, 2]), { name: 'BindingError' });
  assert.throws(() => points.get('0'), TypeError);

  const polygons = new m.Vector3_double();
  polygons.push_back(points);
  assert.equal(polygons.get(0).size(), 1);
  assert.equal(polygons.get(1), undefined);
  assert.equal(polygons.set(1, points), false);
  points.delete();
  assert.throws(() => points.size(), { name: 'BindingError' });
  assert.throws(() => points.delete(), { name: 'BindingError' }, 'a second delete throws');
  assert.throws(() => polygons.push_back(points), { name: 'BindingError' }, 'a deleted list is no element');
  polygons.delete();
  a.delete();
});

test('the binding layer checks counts and kinds of arguments', () => {
  assert.throws(() => m._quvoCube(1, 2, 3), { name: 'BindingError', message: 'function _quvoCube called with 3 arguments, expected 6' });
  assert.throws(() => m._quvoSphere('10', 8), TypeError);
  assert.throws(() => m._quvoRotate2D({}, 90), { name: 'BindingError' });
  const circle = m._quvoCircle(2, 8);
  circle.delete();
  assert.throws(() => m._quvoRotate2D(circle, 90), { name: 'BindingError', message: /deleted/ });
  for (const name of ['_quvoPlate', '_quvoPlateShell', '_quvoBumpMeshToManifold', '_quvoBumpMeshToCylinderManifold', '_quvoStlBufferToManifold']) {
    assert.throws(() => m[name](), { name: 'UnboundTypeError', message: new RegExp(`^Cannot call ${name} due to unbound types: `) });
  }
  // Integers are truncated to 32 bits: 2^32 + 6 segments are 6.
  assert.equal(outlineFacts(m._quvoCircle(10, 2 ** 32 + 6)).numVert, 6);
  assert.throws(() => new m.QuvoPipeline(1), { name: 'BindingError' });
});

test('a fresh pipeline uses 64 segments and keeps its settings between calls', () => {
  const pipeline = new m.QuvoPipeline();
  const json = JSON.stringify(doc({ vid: 'c', type: 'cylinder' }, { vid: 'o', type: 'circle', size: 5 }));
  assert.equal(solidFacts(pipeline.build(json, 'c')).numVert, 128);
  assert.equal(outlineFacts(pipeline.resolve2DCrossSection(json, 'o')).numVert, 64);
  pipeline.setDefaultCircularSegments(12);
  assert.equal(solidFacts(pipeline.build(json, 'c')).numVert, 24);
  assert.equal(solidFacts(pipeline.build(json, 'c')).numVert, 24);
  assert.throws(() => pipeline.build(json), { name: 'BindingError' });
  pipeline.delete();
  assert.throws(() => pipeline.build(json, 'c'), { name: 'BindingError' });
});

test('outlines become flat rings of numbers', () => {
  const rings = (outline) => {
    const list = m._crossSectionToPolygons(outline);
    outline.delete();
    const result = [...list].map((ring) => {
      const numbers = [];
      for (let i = 0; i < ring.size(); i++) numbers.push(ring.get(i));
      ring.delete();
      return numbers;
    });
    list.delete();
    return result;
  };
  const frame = m._quvoDifference2D(m._quvoRectangle(4, 4, 0, 0), (() => {
    const list = new m.Vector_crossSection();
    const hole = m._quvoRectangle(2, 2, 0, 0);
    list.push_back(hole);
    hole.delete();
    return list;
  })());
  const result = rings(frame);
  assert.equal(result.length, 2);
  assert.deepEqual(result.map((ring) => ring.length), [8, 8]);
  assert.deepEqual(rings(m._quvoCircle(0, 8)), [], 'an empty outline gives no rings');
});

test('the 3MF model texts come from the module', () => {
  const cube = m._quvoCube(1, 1, 1, 0, false, 0);
  const xml = m._quvoModelXML(cube, 'A & B');
  cube.delete();
  assert.match(xml, /^<\?xml version="1.0" encoding="UTF-8"\?><model unit="millimeter"/);
  assert.match(xml, /<object id="1" type="model" name="A &amp; B">/);
  assert.equal((xml.match(/<triangle /g) || []).length, 12);
  const empty = m._quvoCircle(0, 8);
  const json = JSON.stringify(doc(
    { vid: 'a', type: 'cube', color: { color: '#ff0000' } },
    { vid: 'b', type: 'cube', move: { x: 20 } },
    { vid: 'c', type: 'cylinder', size: { segments: 2 } },
  ));
  const parts = [['a', 'Red', '#ff0000'], ['b', 'Plain', ''], ['c', 'Round', ''], ['missing', 'None', '']];
  const multi = m._quvoMultiObjectXML(json, parts, 64);
  // Built by a fresh pipeline with colours: the uncoloured parts are the default green.
  assert.match(multi, /<m:colorgroup id="1"><m:color color="#FF0000"\/><\/m:colorgroup><m:colorgroup id="2"><m:color color="#00FF00"\/><\/m:colorgroup>/);
  assert.equal((multi.match(/<object /g) || []).length, 3, 'the empty part is left out');
  assert.equal((multi.match(/<vertex /g) || []).length, 8 + 8 + 128, 'the cylinder has the 64 segments asked for');
  assert.equal((m._quvoMultiObjectXML(json, parts, 192).match(/<vertex /g) || []).length, 8 + 8 + 384, 'an export\'s 192 segments');
  assert.equal(m._quvoMultiObjectXML('{', [['a', 'A', '']], 64), '');
  assert.equal(m._quvoMultiObjectXML(json, 'parts', 64), '');
  empty.delete();
});

test('the classic script runs where there is no module loader and no host API', async () => {
  const source = fs.readFileSync(path.join(process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build'), 'engine/maniquvo-classic.js'), 'utf8');
  assert.doesNotMatch(source, /import\.meta|^export /m);
  // A bare context: no window, worker, process or fetch, as in JavaScriptCore; the host compiles and
  // instantiates the WebAssembly synchronously.
  const context = vm.createContext({ WebAssembly, wasmBytes: engineWasm(), printed: [] });
  vm.runInContext(source, context, { filename: 'maniquvo-classic.js' });
  const result = await vm.runInContext(`
    Maniquvo({
      print: (line) => printed.push(line),
      instantiateWasm(imports, receive) {
        const module = new WebAssembly.Module(wasmBytes);
        receive(new WebAssembly.Instance(module, imports), module);
        return {};
      },
    }).then((engine) => {
      engine.setup();
      const pipeline = new engine.QuvoPipeline();
      const solid = pipeline.build(JSON.stringify({ objects: [{ vid: 'c', type: 'cube', size: 2 }] }), 'c');
      const volume = solid.volume();
      solid.delete();
      return volume;
    })`, context);
  assert.equal(result, 8);
});
