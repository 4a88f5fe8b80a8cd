// Medians of the evaluator's typical heavy paths: solving a document full of Expressions, a plate
// of holes as a pattern, a radial array, and a merged outline copied in a grid through
// polygon-clipping.
import { loadBlocksHere } from '../tests/support/page.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'quvo-utils', 'parameter', 'quvo-csg']);

function median(runs, fn) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

function report(name, runs, fn) {
  console.log(`${name}: median ${median(runs, fn).toFixed(1)} ms over ${runs} runs`);
}

const solveDoc = { objects: [{ vid: 'p0', type: 'parameter', value: { value: 2 } }] };
for (let i = 1; i < 200; i++) {
  solveDoc.objects.push({ vid: 'p' + i, type: 'parameter', value: { value: `={{p${i - 1}}}*1.01+{{p0|2}}` } });
  solveDoc.objects.push({ vid: 'c' + i, type: 'cube', size: { x: `={{p${i}}}`, y: '=10/3', z: `=({{p${i}}}+1)*2` } });
}
report('solveAllObjects, 200 parameters and 199 cubes', 20, () => QUVO3D.parameter.solveAllObjects(solveDoc));

const plate = {
  objects: [
    { vid: 'plate', type: 'cube', size: { x: 100, y: 100, z: 5 } },
    { vid: 'hole', type: 'cylinder', size: { diameter: 4, height: 7, segments: 32 }, move: { x: 5, y: 5, z: -1 } },
    { vid: 'holes', type: 'rectangularGrid', baseObjects: ['hole'], grid: { rows: 6, columns: 6, x: 15, y: 15 } },
    { vid: 'cut', type: 'subtract', baseObjects: ['plate'], subtractObjects: ['holes'] },
    { vid: 'arm', type: 'cube', size: { x: 20, y: 2, z: 2 } },
    { vid: 'star', type: 'radialArray', baseObjects: ['arm'], grid: { count: 13, angle: 360, height: 12 } },
    { vid: 'dot', type: 'circle', size: { diameter: 3 } },
    { vid: 'frame', type: 'rectangle', size: { x: 5, y: 5, corners: 1 } },
    { vid: 'tile', type: 'merge2d', union: ['frame'], subtract: ['dot'], size: { copies: 'hex', copiesRows: 10, copiesColumns: 10, copiesX: 4, copiesY: 4 } },
  ],
};
report('100 x 100 plate minus a 6 x 6 grid of 32-segment holes', 5, () => QUVO3D.csgOps(plate, 'cut', 32));
report('radial array of 13 bars', 10, () => QUVO3D.csgOps(plate, 'star', 32));
report('merged outline in a 10 x 10 hex grid', 10, () => QUVO3D.csgOps(plate, 'tile', 32, '2d'));
