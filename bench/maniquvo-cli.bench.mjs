// One "build" of a moderate document (a 100 × 100 plate less a 6 × 6 grid of holes, beside an M8
// thread, the whole document at 96 segments) through the built maniquvo-cli, started once per
// request as the program does it, against the same work in-process; each figure the median of five
// runs:
//
//   tool, in-process      QUVO_MANIQUVO_RESIDENT=0: the tool runs the request itself (JavaScriptCore
//                         start, engine load, build, base64 answer)
//   tool, first request   the first request of a program (a Node process of its own that runs the
//                         tool), which starts the program's resident engine and waits for its load
//   tool, warm            later requests of the same program, answered by its resident engine
//   Node process          a fresh Node process doing the same through the same operations
//   Node, loaded          the same operation inside this process, on an engine loaded once
//
// and the page's start as the desktop program sees it: one probe, then 19 builds of the document
// at once, from the probe to the last answer, with the resident engine and without it. The last
// lines are what the tool adds per request over the same work in-process, before (in-process) and
// with the resident engine (warm).
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { runOperation } from '../engine/cli/operations.js';
import { loadEngine } from '../tests/support/engine.mjs';
import { TOOL } from '../tests/node/cli/requests.mjs';
import { medianOf, medianTime, reportTimes } from './timing.mjs';

const RUNS = 5;
const PAGE_START_BUILDS = 19;
const IN_PROCESS = { ...process.env, QUVO_MANIQUVO_RESIDENT: '0' };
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
function processTimes(command, args, { input = payload, env = process.env } = {}) {
  const times = [];
  let output = '';
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    const run = spawnSync(command, args, { input, env, maxBuffer: 1 << 30 });
    times.push(performance.now() - start);
    if (run.status !== 0) throw new Error(`${command} failed: ${run.stderr}`);
    output = run.stdout.toString();
  }
  return { times, answer: JSON.parse(output) };
}

// A program of its own that runs the tool: `builds` requests one after another, each timed, or,
// with `pageStart`, a probe and then that many builds at once, timed as a whole. Its resident engine
// ends with it.
const PROGRAM = `
  const { spawn } = require('node:child_process');
  const [tool, payload, builds, pageStart] = process.argv.slice(1);
  const run = (op, input) => new Promise((resolve, reject) => {
    const child = spawn(tool, [op], { stdio: ['pipe', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('close', (code) => (code === 0 ? resolve() : reject(new Error(stderr))));
    child.stdin.end(input);
  });
  const timed = async (work) => { const start = performance.now(); await work(); return performance.now() - start; };
  (async () => {
    const times = [];
    if (pageStart === 'yes') {
      times.push(await timed(async () => {
        await run('probe', '{}');
        await Promise.all(Array.from({ length: Number(builds) }, () => run('build', payload)));
      }));
    } else {
      for (let i = 0; i < Number(builds); i++) times.push(await timed(() => run('build', payload)));
    }
    process.stdout.write(JSON.stringify(times));
  })();`;

function programTimes(builds, { pageStart = false, env = process.env } = {}) {
  const program = spawnSync(process.execPath, ['-e', PROGRAM, TOOL, payload, String(builds), pageStart ? 'yes' : 'no'], { env });
  if (program.status !== 0) throw new Error(`the program failed: ${program.stderr}`);
  return JSON.parse(program.stdout.toString());
}

const inProcess = processTimes(TOOL, ['build'], { env: IN_PROCESS });
console.log(`document: ${inProcess.answer.numTri} triangles, answer of ${Math.round((inProcess.answer.vp.length + inProcess.answer.tv.length) / 1024)} KB base64`);
reportTimes('tool, in-process (JavaScriptCore)', inProcess.times);
const probe = processTimes(TOOL, ['probe'], { input: '{}', env: IN_PROCESS });
reportTimes('tool, in-process probe: process start and engine load', probe.times);

const firstRequests = [];
const warmRequests = [];
for (let i = 0; i < 3; i++) {
  const [first, ...later] = programTimes(1 + RUNS);
  firstRequests.push(first);
  warmRequests.push(...later);
}
reportTimes('tool, first request of a program (starts its resident engine)', firstRequests);
reportTimes('tool, warm (resident engine)', warmRequests);
const residentProbe = processTimes(TOOL, ['probe'], { input: '{}' });
reportTimes('tool, probe on a running resident engine', residentProbe.times);

const pageStartResident = Array.from({ length: 3 }, () => programTimes(PAGE_START_BUILDS, { pageStart: true })[0]);
reportTimes(`page start, probe and ${PAGE_START_BUILDS} builds at once, resident engine`, pageStartResident);
const pageStartInProcess = Array.from({ length: 3 }, () => programTimes(PAGE_START_BUILDS, { pageStart: true, env: IN_PROCESS })[0]);
reportTimes(`page start, probe and ${PAGE_START_BUILDS} builds at once, in-process`, pageStartInProcess);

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
const addedInProcess = medianOf(inProcess.times) - loaded;
const startAndLoad = medianOf(probe.times);
console.log(`in-process, the tool adds ${addedInProcess.toFixed(0)} ms per request over the same work in-process: ${startAndLoad.toFixed(0)} ms process start and engine load, ` +
  `${(addedInProcess - startAndLoad).toFixed(0)} ms more for the work itself in JavaScriptCore, of which a fresh engine in Node pays ${(first - loaded).toFixed(0)} ms too (code not yet compiled and optimised)`);
console.log(`with the resident engine, the tool adds ${(medianOf(warmRequests) - loaded).toFixed(0)} ms per request over the same work in-process ` +
  `(its first request in a program ${(medianOf(firstRequests) - loaded).toFixed(0)} ms)`);
