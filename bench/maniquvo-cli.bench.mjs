// One "build" of a moderate document (a 100 × 100 plate less a 6 × 6 grid of holes, beside an M8
// thread, the whole document at 96 segments) three ways, each the median of five runs:
//
//   tool process   the built maniquvo-cli, started once per request as the program does it:
//                  JavaScriptCore start, engine load, build, base64 answer
//   Node process   a fresh Node process doing the same through the same operations
//   Node, loaded   the same operation inside this process, on an engine loaded once
//
// and where the tool's time goes: its "probe" is a run that only starts and loads the engine, the
// first build of a freshly loaded engine in this process shows what code that has not yet been
// compiled and optimised costs (every tool run pays it, being a new process), and the solid alone
// (without the answer's mesh arrays and their encoding) is timed in this process. The last line is
// what the tool adds per request over the same work in-process.
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { runOperation } from '../engine/cli/operations.js';
import { loadEngine } from '../tests/support/engine.mjs';
import { TOOL } from '../tests/node/cli/requests.mjs';
import { medianOf, medianTime, reportTimes } from './timing.mjs';

const RUNS = 5;
const document = {
  objects: [
    { vid: 'plate', type: 'cube', size: { x: 100, y: 100, z: 5 }, visible: false },
    { vid: 'hole', type: 'cylinder', size: { diameter: 4, height: 7 }, move: { x: 5, y: 5, z: -1 }, visible: false },
    { vid: 'holes', type: 'rectangularGrid', baseObjects: ['hole'], grid: { rows: 6, columns: 6, x: 15, y: 15 }, visible: false },
    { vid: 'cut', type: 'subtract', baseObjects: ['plate'], subtractObjects: ['holes'] },
    { vid: 'bolt', type: 'thread', size: { standard: 'M8', height: 20 }, move: { x: 120, y: 50 } },
  ],
  attachments: [],
};
const payload = JSON.stringify({ jsonStr: JSON.stringify(document), vid: '_all_', segments: 96, wantColors: false });

// The wall times of RUNS runs of the process and its last answer.
function processTimes(command, args, input = payload) {
  const times = [];
  let output = '';
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    const run = spawnSync(command, args, { input, maxBuffer: 1 << 30 });
    times.push(performance.now() - start);
    if (run.status !== 0) throw new Error(`${command} failed: ${run.stderr}`);
    output = run.stdout.toString();
  }
  return { times, answer: JSON.parse(output) };
}

const tool = processTimes(TOOL, ['build']);
console.log(`document: ${tool.answer.numTri} triangles, answer of ${Math.round((tool.answer.vp.length + tool.answer.tv.length) / 1024)} KB base64`);
reportTimes('tool process (JavaScriptCore)', tool.times);
const probe = processTimes(TOOL, ['probe'], '{}');
reportTimes('tool probe: process start and engine load', probe.times);

const operations = pathToFileURL(path.resolve('engine/cli/operations.js')).href;
const support = pathToFileURL(path.resolve('tests/support/engine.mjs')).href;
const nodeScript = `
  import { runOperation } from '${operations}';
  import { loadEngine } from '${support}';
  import fs from 'node:fs';
  const engine = await loadEngine({ print: () => {} });
  process.stdout.write(runOperation(engine, 'build', fs.readFileSync(0, 'utf8')) + '\\n');`;
const node = processTimes(process.execPath, ['--input-type=module', '-e', nodeScript]);
reportTimes('Node process', node.times);

const engine = await loadEngine({ print: () => {} });
const firstStart = performance.now();
runOperation(engine, 'build', payload);
const first = performance.now() - firstStart;
console.log(`Node, the first build of a freshly loaded engine: ${first.toFixed(1)} ms`);
const loaded = medianTime(RUNS, () => runOperation(engine, 'build', payload));
console.log(`Node, engine loaded: median ${loaded.toFixed(1)} ms over ${RUNS} runs`);
const pipeline = new engine.QuvoPipeline();
pipeline.setDefaultCircularSegments(96);
const { jsonStr, vid } = JSON.parse(payload);
const solidOnly = medianTime(RUNS, () => {
  const solid = pipeline.build(jsonStr, vid);
  solid.numTri();
  solid.delete();
}, { warmUp: true });
pipeline.delete();
console.log(`Node, engine loaded, the solid alone: median ${solidOnly.toFixed(1)} ms (the answer's mesh and encoding ${(loaded - solidOnly).toFixed(1)} ms)`);
console.log(`tool process / Node process: ${(medianOf(tool.times) / medianOf(node.times)).toFixed(2)}`);
const added = medianOf(tool.times) - loaded;
const startAndLoad = medianOf(probe.times);
const coldCode = first - loaded;
console.log(`the tool adds ${added.toFixed(0)} ms per request over the same work in-process: ${startAndLoad.toFixed(0)} ms process start and engine load, ` +
  `${(added - startAndLoad).toFixed(0)} ms more for the work itself in JavaScriptCore, of which a fresh engine in Node pays ${coldCode.toFixed(0)} ms too (code not yet compiled and optimised)`);
