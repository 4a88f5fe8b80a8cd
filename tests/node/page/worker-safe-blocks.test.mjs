// The blocks that the geometry worker joins must load in a global that has nothing but `self` and
// what a worker has besides (blobs, timers): no window, no document, no location,
// no storage. The libraries before them leave only their own
// globals, and the evaluator then works there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { elementText } from '../../support/page.mjs';

const LIBRARIES = { 'csg-1': ['CSG', 'CAG'], 'csg-2-formats': [], 'polygon-clipping': ['polygonClipping'], opentype: ['opentype'], jszip: ['JSZip', 'setImmediate', 'clearImmediate'] };
const WORKER_SAFE_BLOCKS = ['stl-parser', 'quvo-utils', 'parameter', 'engrave', 'quvo-csg', 'quvo-watertight', 'quvo-3mf'];
// The logger the CSG library's T-junction fix reports to (see quvo-watertight).
const BLOCK_GLOBALS = ['OpenJsCad'];

test('worker-safe blocks load with only self', async () => {
  const WORKER_FACILITIES = { Blob, setTimeout };
  const context = vm.createContext({ ...WORKER_FACILITIES });
  vm.runInContext('var self = this;', context);
  for (const id of [...Object.keys(LIBRARIES), ...WORKER_SAFE_BLOCKS]) {
    vm.runInContext(elementText(id), context, { filename: `${id}.js` });
  }
  const keys = vm.runInContext('Object.keys(self.QUVO3D)', context);
  for (const key of ['utils', 'parameter', 'engrave', 'csgOps', 'csgFromCAG', 'is2DObjectType', 'bridge2d', 'rings', 'parseStlFromBase64', 'isBinaryStl', 'watertight', '3mf']) {
    assert.ok(keys.includes(key), `${key} is defined`);
  }
  assert.equal(vm.runInContext('typeof window', context), 'undefined', 'no block creates a window');
  const allowed = ['self', 'QUVO3D', ...Object.keys(WORKER_FACILITIES), ...Object.values(LIBRARIES).flat(), ...BLOCK_GLOBALS];
  assert.deepEqual(JSON.parse(vm.runInContext('JSON.stringify(Object.keys(self))', context)).filter((k) => !allowed.includes(k)), [],
    'no block leaves a global beside the namespace and the libraries');

  // The whole chain of the worker: solve, evaluate, encode.
  const result = vm.runInContext(`
    var file = self.QUVO3D.parameter.solveAllObjects({ objects: [
      { vid: 'p', type: 'parameter', value: { value: '=2+3' } },
      { vid: 'c', type: 'cube', size: { x: '={{p}}', y: 2, z: 1 } },
      { vid: 'r', type: 'rectangle', size: { x: 4, y: 4 } },
      { vid: 'half', type: 'rectangle', size: { x: 2, y: 4 } },
      { vid: 'm', type: 'merge2d', union: ['r'], subtract: ['half'] },
      { vid: 't', type: 'text', text: { content: 'Hi' } } ] });
    var solid = self.QUVO3D.csgFromCAG(self.QUVO3D.csgOps(file, 'c', 32)).toCompactBinary();
    var outline = self.QUVO3D.csgOps(file, 'm', 32, '2d').toCompactBinary();
    var text = self.QUVO3D.csgOps(file, 't', 32);
    JSON.stringify({ polygons: solid.numPolygons, bounds: CSG.fromCompactBinary(solid).getBounds(), area: CAG.fromCompactBinary(outline).area(), text: text.polygons.length > 0 });
  `, context);
  assert.deepEqual(JSON.parse(result), { polygons: 6, bounds: [{ _x: 0, _y: 0, _z: 0 }, { _x: 5, _y: 2, _z: 1 }], area: 8, text: true });

  // The files of exports, written as the worker writes them.
  const files = await vm.runInContext(`
    var cube = CSG.cube({ corner1: [0, 0, 0], corner2: [1, 2, 3] });
    self.QUVO3D['3mf'].exportCSG(cube, { name: 'Würfel' }).then(function (pack) {
      return { stl: self.QUVO3D.watertight.stl(cube), pack: pack };
    });
  `, context);
  assert.equal(files.stl.size, 84 + 50 * 12);
  assert.equal(files.pack.type, 'application/zip');
});
