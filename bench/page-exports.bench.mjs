// The page thread's share of an STL or 3MF export through the page's own evaluator. Before, the
// geometry worker answered an export with the compact solid, and the page thread rebuilt it,
// repaired it (quvo-watertight) and wrote the file: seconds for a large model, in one block. Now
// the worker repairs and writes, and the page thread only wraps the written file for its download
// (or, for 3MF, takes the package as it is). Prints, for a few objects of the template, the median
// of both shares.
import { medianTime } from './timing.mjs';
import { PAGE_EXPORT_BLOCKS, loadBlocksHere, templateDocument } from '../tests/support/page.mjs';

globalThis.window = globalThis;
const QUVO3D = loadBlocksHere(PAGE_EXPORT_BLOCKS);

const template = templateDocument();
const solved = QUVO3D.utils.resolveDropdowns(QUVO3D.parameter.solveAllObjects(template));
const vidOf = (name) => template.objects.find((object) => object.name === name).vid;

// At the resolution of exports. The whole template takes its time to evaluate (it unites all its
// objects one by one); that part ran in the worker before as now and is not measured.
const FIXTURES = [
  { name: 'Text 25', vid: vidOf('Text 25') },
  { name: 'Wabe 29', vid: vidOf('Wabe 29') },
  { name: 'whole template', vid: '_all_' },
];
const RESOLUTION = 64;
const RUNS = 3;

// Times an asynchronous task by its synchronous part and its settling together.
async function medianAsync(runs, task) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await task();
    times.push(performance.now() - start);
  }
  return [...times].sort((a, b) => a - b)[Math.floor(runs / 2)];
}

const ms = (value) => `${value.toFixed(1)} ms`;

for (const fixture of FIXTURES) {
  const compact = QUVO3D.csgFromCAG(QUVO3D.csgOps(solved, fixture.vid, RESOLUTION)).toCompactBinary();
  const solid = () => CSG.fromCompactBinary(compact);
  console.log(`${fixture.name} at ${RESOLUTION}: ${compact.numPolygons} polygons`);

  const stl = QUVO3D.watertight.stl(solid());
  const written = medianTime(RUNS, () => QUVO3D.watertight.stl(solid()));
  const wrapped = medianTime(RUNS, () => new Blob([stl], { type: 'application/octet-stream' }));
  console.log(`  STL, page thread before (rebuild, repair, write): median ${ms(written)} over ${RUNS} runs; now in the worker`);
  console.log(`  STL, page thread now (wrap the worker's file): median ${ms(wrapped)} over ${RUNS} runs`);

  const packed = await medianAsync(RUNS, () => QUVO3D['3mf'].exportCSG(solid(), { name: fixture.name }));
  console.log(`  3MF, page thread before (rebuild, repair, write, pack): median ${ms(packed)} over ${RUNS} runs; now in the worker`);
  console.log('  3MF, page thread now: only the download of the written package');
}
