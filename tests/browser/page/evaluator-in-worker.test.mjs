// The evaluator's blocks in a real browser: they load in the page without errors, and the texts of
// the page's script elements, joined in the geometry worker's order, run in a Worker that evaluates
// a document (a text in the embedded font among it) and hands back compact solids and outlines.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openIndexPage } from '../../support/browser.mjs';

let session;
let page;

before(async () => ({ session, page } = await openIndexPage()));
after(async () => session && session.close());

const DOCUMENT = {
  objects: [
    { vid: 'p', type: 'parameter', value: { value: '=5*2' } },
    { vid: 'box', type: 'cube', size: { x: '={{p}}', y: 10, z: 10 }, color: { color: '#ff000080' } },
    { vid: 'hole', type: 'cylinder', size: { diameter: 4, height: 10, segments: 8 }, move: { x: 5, y: 5, z: 0 } },
    { vid: 'cut', type: 'subtract', baseObjects: ['box'], subtractObjects: ['hole'] },
    { vid: 'ring', type: 'merge2d', union: ['outer'], subtract: ['inner'] },
    { vid: 'outer', type: 'circle', size: { diameter: 10, segments: 6 } },
    { vid: 'inner', type: 'rectangle', size: { x: 2, y: 2 } },
    { vid: 'label', type: 'text', text: { content: 'Hallo' }, size: { z: 2 } },
  ],
};

test('the page loads the libraries and evaluator blocks without errors', async () => {
  const facts = await page.evaluate((file) => {
    const solved = QUVO3D.parameter.solveAllObjects(file);
    const solid = QUVO3D.csgOps(solved, 'cut', 32);
    return { polygons: solid.polygons.length > 0, pc: QUVO3D.bridge2d.hasPC(), stl: typeof CSG.prototype.toStlBinary };
  }, DOCUMENT);
  assert.deepEqual(facts, { polygons: true, pc: true, stl: 'function' });
  assert.deepEqual(page.errors, []);
});

test('the joined block texts evaluate in a Worker and return compact forms', async () => {
  const reply = await page.evaluate(async (file) => {
    const order = ['csg-1', 'csg-2-formats', 'stl-parser', 'quvo-utils', 'polygon-clipping', 'opentype', 'engrave', 'quvo-csg', 'parameter'];
    const texts = order.map((id) => (document.getElementById(id) ? document.getElementById(id).textContent : ''));
    const handler = `self.onmessage = function (event) {
      try {
        var file = QUVO3D.parameter.solveAllObjects(event.data);
        var solid = QUVO3D.csgFromCAG(QUVO3D.csgOps(file, 'cut', 32)).toCompactBinary();
        var outline = QUVO3D.csgOps(file, 'ring', 32, '2d').toCompactBinary();
        var label = QUVO3D.csgOps(file, 'label', 32).toCompactBinary();
        self.postMessage({ solid: solid, outline: outline, label: label }, [solid.vertexData.buffer, outline.vertexData.buffer, label.vertexData.buffer]);
      } catch (error) {
        self.postMessage({ error: String(error && error.stack || error) });
      }
    };`;
    const url = URL.createObjectURL(new Blob([texts.join('\n') + '\n' + handler], { type: 'application/javascript' }));
    const worker = new Worker(url);
    const data = await new Promise((resolve, reject) => {
      worker.onmessage = (event) => resolve(event.data);
      worker.onerror = (event) => reject(new Error(event.message));
      worker.postMessage(file);
    });
    worker.terminate();
    if (data.error) return data;
    const solid = CSG.fromCompactBinary(data.solid);
    const outline = CAG.fromCompactBinary(data.outline);
    const [min, max] = solid.getBounds();
    const label = CSG.fromCompactBinary(data.label).getBounds();
    return {
      labelHeights: [label[0].z, label[1].z],
      bounds: [[min.x, min.y, min.z], [max.x, max.y, max.z]],
      colours: [...new Set(solid.polygons.map((polygon) => JSON.stringify(polygon.shared.color)))],
      area: outline.area(),
    };
  }, DOCUMENT);
  assert.equal(reply.error, undefined, reply.error);
  assert.deepEqual(reply.bounds, [[0, 0, 0], [10, 10, 10]]);
  // The text in the embedded font, engraved 2 high.
  assert.deepEqual(reply.labelHeights, [0, 2]);
  // The box's colour, and none on the walls of the hole, which come from the uncoloured cylinder.
  assert.deepEqual(reply.colours.sort(), [JSON.stringify([1, 0, 0, 128 / 255]), 'null']);
  assert.ok(Math.abs(reply.area - ((3 * Math.sqrt(3)) / 2 * 25 - 4)) < 1e-9, `area ${reply.area}`);
});
