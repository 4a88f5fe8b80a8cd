// Benchmark: the repair worker (WebAssembly module in a worker thread) decimating the 327,680-face
// icosphere to 100,000 faces, as the large-STL import asks it to. Prints, per set of limits, the
// median time of the "decimate" request (the shape is loaded before each run, untimed) and what
// the decimation reached. The native counterpart is build/bench/meshfix-decimate.
import { startClassicWorker } from '../tests/support/classic-worker.mjs';

const WORKER = 'addons/import_STLminify/vendor/meshfix-wasm/worker.js';
const RUNS = 3;
const SETTINGS = [
  { name: 'quadric only', limits: {} },
  { name: 'normal deviation 15, Hausdorff 0.1', limits: { normalDeviation: 15, hausdorffError: 0.1 } },
  // The import's lowest triangle quality 0.1 is the decimater's aspect ratio (edge over height) 10.
  { name: 'import limits (aspect ratio 10, normal 15, Hausdorff 0.1)', limits: { aspectRatio: 10, normalDeviation: 15, hausdorffError: 0.1 } },
];

const worker = startClassicWorker(WORKER);
let id = 0;
async function call(method, params = {}) {
  const reply = await worker.request({ id: ++id, method, params });
  if (reply.error) throw new Error(`${method}: ${reply.error.message}`);
  return reply.result;
}

try {
  await call('init', { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' });
  for (const { name, limits } of SETTINGS) {
    const times = [];
    let result;
    for (let run = 0; run < RUNS; run++) {
      await call('analyzeTestShape', { name: 'icosphere7' });
      const start = performance.now();
      result = await call('decimate', { targetFaces: 100000, ...limits });
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    console.log(`wasm decimate icosphere7 327680 faces -> target 100000 faces, ${name}: median ${Math.round(times[RUNS >> 1])} ms ` +
      `(${RUNS} runs), reached ${result.verticesAfter} vertices, ${result.facesAfter} faces`);
  }
} finally {
  await worker.terminate();
}
