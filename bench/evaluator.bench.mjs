// Medians of the evaluator's typical heavy paths: solving a document full of Expressions, a plate
// of holes as a pattern, a radial array, a merged outline copied in a grid through
// polygon-clipping, a metric thread, a plate with threaded holes, a loft between coprime rings and
// a lathe part.
import { loadBlocksHere } from '../tests/support/page.mjs';
import { report } from './timing.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'polygon-clipping', 'quvo-utils', 'parameter', 'quvo-csg']);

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

const workshop = {
  objects: [
    { vid: 'm8', type: 'thread', size: { standard: 'M8', height: 20 } },
    { vid: 'm3', type: 'thread', size: { standard: 'M3', height: 10 }, move: { x: 10, y: 10 } },
    { vid: 'm4', type: 'thread', size: { standard: 'M4', height: 10 }, move: { x: 30, y: 10 } },
    { vid: 'stock', type: 'rectangle', size: { x: 40, y: 20, corners: 3 } },
    { vid: 'slot', type: 'rectangle', size: { x: 10, y: 4 }, move: { x: 15, y: 2 } },
    { vid: 'plate', type: 'plate', outershell: 'stock', size: { depth: 6, faseTopOuter: 1, faseTopInner: 0.5 },
      innercuts: [{ vid: 'm3', depth: 0 }, { vid: 'm4', depth: 4 }, { vid: 'slot', depth: 2 }] },
    { vid: 'ring45', type: 'circle', size: { diameter: 20, segments: 45 } },
    { vid: 'ring64', type: 'circle', size: { diameter: 12, segments: 64 } },
    { vid: 'loft', type: 'loft', bottom: ['ring45'], top: ['ring64'], size: { height: 15, wall: 1 } },
    { vid: 'profile', type: 'rectangle', size: { x: 10, y: 30 }, move: { x: 4 } },
    { vid: 'groove', type: 'circle', size: { diameter: 4 }, move: { x: 14, y: 15 } },
    { vid: 'lathe', type: 'lathe', outcut: ['profile'], innercuts: ['groove'] },
  ],
};
report('M8 x 20 thread at resolution 64', 5, () => QUVO3D.csgOps(workshop, 'm8', 64));
report('plate with two threaded holes, a slot and chamfers', 3, () => QUVO3D.csgOps(workshop, 'plate', 32));
report('hollow loft between rings of 45 and 64 points', 5, () => QUVO3D.csgOps(workshop, 'loft', 32));
report('lathe part with a groove', 5, () => QUVO3D.csgOps(workshop, 'lathe', 32));
