// The geometry tool's resident engine: the first request of a program starts a detached server that
// answers its later requests on engines kept loaded. Its answers must be the tool's own in-process
// ones byte for byte, under load too; the server lives only as long as the program that runs the
// tool and outlives a tool that is ended half-way, and drops connections with broken frames; where
// it dies, refuses or is not the tool's own, the tool answers by itself. Every request carries its
// deadline; a request past it, or whose tool is gone, is dropped and its worker process replaced;
// a short build does not wait behind a long one, also on a machine of one or two cores; a worker
// has a memory bound, and the server's idle end is not held up by a stuck worker. Servers are
// found by their abstract socket names in /proc/net/unix ("@quvo-maniquvo-cli/UID/PARENT/KEY");
// their workers are their child processes. The deadlines, the idle limit and the memory bound are
// shortened through the tool's environment; times are asserted only as orders and generous bounds.
import '../../support/private-temp.mjs';
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { runOperation } from '../../../engine/cli/operations.js';
import { loadEngine } from '../../support/engine.mjs';
import { residentEngineSockets } from '../../support/resident-engines.mjs';
import { CLASSIC_SCRIPT, ENGINE_LIBRARY, ENGINE_WASM, TOOL, buildPayload, runTool, buildXmlPayload, crossSectionPayload, multiXmlPayload } from './requests.mjs';

const IN_PROCESS = { ...process.env, QUVO_MANIQUVO_RESIDENT: '0' };
// One frame of the wire between the tool and its resident engine: the length, then the bytes.
const frame = (text) => { const bytes = Buffer.from(text); const length = Buffer.alloc(4); length.writeUInt32LE(bytes.length); return Buffer.concat([length, bytes]); };

// The pids of the processes that hold a socket of the inode.
function holdersOf(inode) {
  const holders = [];
  for (const pid of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      if (fs.readdirSync(`/proc/${pid}/fd`).some((fd) => fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === `socket:[${inode}]`)) holders.push(Number(pid));
    } catch {
      // A process that ended or is not ours.
    }
  }
  return holders;
}

// The worker processes of the server `pid`: its children.
function workersOf(pid) {
  return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((child) => {
    try {
      return Number(fs.readFileSync(`/proc/${child}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]) === pid;
    } catch {
      return false;
    }
  }).map(Number);
}

const alive = (pid) => fs.existsSync(`/proc/${pid}`) && !/^State:\s+Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));

// The promise's value, or a failure after the time: a fault must not hold the test up for good.
function within(promise, what, timeoutMs = 120_000) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeoutMs); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function waitFor(condition, what, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The tool with its two engine files in a folder of its own, so that its engine key is its own.
function copyOfTool(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `${name}-`));
  const [tool, library, script, wasm] = [TOOL, ENGINE_LIBRARY, CLASSIC_SCRIPT, ENGINE_WASM].map((file) => {
    const copy = path.join(dir, path.basename(file));
    fs.copyFileSync(file, copy);
    return copy;
  });
  fs.chmodSync(tool, 0o755);
  return { dir, tool, library, script, wasm };
}

// The rendezvous name the tool computes for its files and the parent process.
function rendezvousName(files, parent) {
  const identities = [files.tool, files.library, files.script, files.wasm].map((file) => {
    const { dev, ino, size, mtimeNs } = fs.statSync(file, { bigint: true });
    return `${dev}:${ino}:${size}:${mtimeNs / 1_000_000_000n}.${mtimeNs % 1_000_000_000n};`;
  }).join('');
  const key = crypto.createHash('sha256').update(identities).digest('hex').slice(0, 32);
  return `quvo-maniquvo-cli/${os.userInfo().uid}/${parent}/${key}`;
}

const BUILT = { tool: TOOL, library: ENGINE_LIBRARY, script: CLASSIC_SCRIPT, wasm: ENGINE_WASM };
// The listening socket of the resident engine of the built tool that serves this process.
const builtServer = () => residentEngineSockets(process.pid).find(({ name }) => name === `@${rendezvousName(BUILT, process.pid)}`);

const documentPayload = (objects, vid, attachments = []) => JSON.stringify({ jsonStr: JSON.stringify({ objects, attachments }), vid, segments: 96 });
// A build that takes the engine a good second: long enough to end its server half-way.
const slowPayload = documentPayload([{ vid: 'bolt', type: 'thread', size: { standard: 'M8', height: 1000 } }], 'bolt');
// A build that takes the engine far longer than any test waits (twenty long bolts united): it
// stands for one that hangs.
const bolts = Array.from({ length: 20 }, (_, i) => ({ vid: `bolt${i}`, type: 'thread', visible: false, move: { x: 20 * i }, size: { standard: 'M8', height: 5000 } }));
const hangPayload = documentPayload([...bolts, { vid: 'bolts', type: 'union', baseObjects: bolts.map(({ vid }) => vid) }], 'bolts');
const OUT_OF_TIME = 'maniquvo-cli: Zeitlimit ueberschritten, die Berechnung wurde abgebrochen\n';
const withLimits = (limits) => ({ ...process.env, ...Object.fromEntries(Object.entries(limits).map(([name, value]) => [`QUVO_MANIQUVO_${name}`, String(value)])) });

test('answers through the resident engine are the in-process answers byte for byte', async () => {
  const requests = [
    ['probe', '{}'],
    ['build', buildPayload('_all_')],
    ['build', buildPayload('cube', true)],
    ['build', buildPayload('missing')],
    ['build', documentPayload([{ vid: 'x', name: 'Rolle', type: 'cylinder', size: { segments: 1e9 } }], 'x')],
    ['build', documentPayload([{ vid: 'p', type: 'polygons', attachmentVids: ['s'] }], 'p', [{ vid: 's', filetype: 'model/stl', content: 'AAAA' }])],
    ['build_xml', buildXmlPayload('cyl', 'Würfel & Rolle')],
    ['multi_xml', multiXmlPayload([['cube', 'Würfel', '#ff0000'], ['cyl', 'Rolle', '']])],
    ['cross_section', crossSectionPayload('rect')],
    ['build', '{"jsonStr": '],
    ['build', '[]'],
    ['build', JSON.stringify({ vid: 'cube', segments: 96 })],
    ['render', '{}'],
    ['', ''],
  ];
  const inProcess = await Promise.all(requests.map(([op, payload]) => runTool([op], payload, { env: IN_PROCESS })));
  assert.ok(inProcess.some((run) => run.code === 2), 'the table holds a wrong request');
  assert.ok(inProcess.some((run) => run.code === 0 && run.stderr !== ''), 'the table holds report lines');
  // Twice over, the second time on engines that have answered the whole table before, and one by
  // one in reverse order, each request on an engine that has answered the others.
  for (const round of ['first', 'second']) {
    const resident = await Promise.all(requests.map(([op, payload]) => runTool([op], payload)));
    requests.forEach(([op, payload], i) => assert.deepEqual(resident[i], inProcess[i], `${round} round: ${op} ${payload.slice(0, 60)}`));
  }
  for (let i = requests.length - 1; i >= 0; i--) {
    const [op, payload] = requests[i];
    assert.deepEqual(await runTool([op], payload), inProcess[i], `one by one: ${op} ${payload.slice(0, 60)}`);
  }
  assert.ok(builtServer(), 'a resident engine serves this process');
});

test('failures of the engine through the resident engine are the in-process ones', async () => {
  const copy = copyOfTool('maniquvo-broken');
  try {
    fs.writeFileSync(copy.wasm, 'no WebAssembly');
    const requests = [['probe', '{}'], ['build', buildPayload('cube')], ['build', '[]'], ['probe', '{}']];
    for (const [op, payload] of requests) {
      const expected = await runTool([op], payload, { tool: copy.tool, env: IN_PROCESS });
      assert.notEqual(expected.code, 0);
      assert.deepEqual(await runTool([op], payload, { tool: copy.tool }), expected, `${op} ${payload}`);
    }
    assert.equal(residentEngineSockets(process.pid).filter(({ name }) => name === `@${rendezvousName(copy, process.pid)}`).length, 1,
      'the failures came from a resident engine');
  } finally {
    fs.rmSync(copy.dir, { recursive: true, force: true });
  }
});

test('many requests at once each get their own answer', async () => {
  const engine = await loadEngine({ print: () => {} });
  const payloads = Array.from({ length: 32 }, (_, i) => documentPayload([
    { vid: 'c', type: 'cube', size: { x: 10 + i, y: 10, z: 10 } },
    { vid: 's', type: 'sphere', size: { diameter: 5 + i % 7 }, move: { x: 40 } },
    { vid: 'u', type: 'union', baseObjects: ['c', 's'] },
  ], 'u'));
  const runs = await Promise.all(payloads.map((payload) => runTool(['build'], payload)));
  payloads.forEach((payload, i) => {
    assert.equal(runs[i].code, 0, runs[i].stderr);
    assert.equal(runs[i].stdout, `${runOperation(engine, 'build', payload)}\n`, `request ${i}`);
  });
});

// A program of its own that runs the tool (under `taskset -c CORES` where given): it runs the
// requests [op, payload, delay in ms], each after its delay, and writes each outcome as a line
// { index, code, stdout, stderr } as it comes, and ends when its standard input closes, killing the
// tools that still run, as the runner does when the program ends. `outcomes` resolves with the
// first `count` outcomes (all by default) in the order they came.
function startProgram(env, requests = [['probe', '{}']], { cores, count = requests.length } = {}) {
  const script = `
    const { spawn } = require('node:child_process');
    const requests = ${JSON.stringify(requests)};
    const running = new Set();
    requests.forEach(([op, payload, delay = 0], index) => setTimeout(() => {
      const child = spawn(${JSON.stringify(TOOL)}, [op], { env: ${JSON.stringify(env)} });
      running.add(child);
      const out = [];
      const err = [];
      child.stdout.on('data', (chunk) => out.push(chunk));
      child.stderr.on('data', (chunk) => err.push(chunk));
      child.on('close', (code) => running.delete(child) && process.stdout.write(JSON.stringify({ index, code, stdout: Buffer.concat(out).toString(), stderr: Buffer.concat(err).toString() }) + '\\n'));
      child.stdin.end(payload);
    }, delay));
    process.stdin.resume();
    process.stdin.on('end', () => {
      for (const child of running) child.kill('SIGKILL');
      process.exit(0);
    });`;
  const [command, args] = cores ? ['taskset', ['-c', cores, process.execPath]] : [process.execPath, []];
  const program = spawn(command, [...args, '-e', script], { stdio: ['pipe', 'pipe', 'inherit'] });
  const outcomes = new Promise((resolve) => {
    const lines = [];
    let text = '';
    program.stdout.on('data', (chunk) => {
      text += chunk;
      for (let end; (end = text.indexOf('\n')) >= 0; text = text.slice(end + 1)) lines.push(JSON.parse(text.slice(0, end)));
      if (lines.length === count) resolve(lines);
    });
  });
  return { program, outcomes };
}

test('the resident engine ends with the program that runs the tool, and is not started when switched off', async () => {
  const off = startProgram(IN_PROCESS);
  assert.equal((await off.outcomes)[0].code, 0);
  assert.deepEqual(residentEngineSockets(off.program.pid), []);
  off.program.stdin.end();

  const { program, outcomes } = startProgram(process.env);
  const [probe] = await outcomes;
  assert.equal(probe.code, 0);
  assert.equal(JSON.parse(probe.stdout).ok, true);
  const [server] = residentEngineSockets(program.pid);
  assert.ok(server, 'a resident engine serves the program');
  const [pid] = holdersOf(server.inode);
  // Detached: no child of the program, in the root folder, its standard streams on /dev/null.
  const parentOfServer = Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
  assert.notEqual(parentOfServer, program.pid);
  assert.equal(fs.readlinkSync(`/proc/${pid}/cwd`), '/');
  assert.deepEqual([0, 1, 2].map((fd) => fs.readlinkSync(`/proc/${pid}/fd/${fd}`)), ['/dev/null', '/dev/null', '/dev/null']);
  program.stdin.end();
  await waitFor(() => residentEngineSockets(program.pid).length === 0, 'the resident engine to end');
  await waitFor(() => !fs.existsSync(`/proc/${pid}`), 'its process to end');
});

// Before requests had deadlines, a build that never ended kept its server from its idle end.
test('the server ends after its idle time, with its workers, also after a worker was stuck in a build', async () => {
  const { program, outcomes } = startProgram(withLimits({ TIME_LIMIT_S: 2, IDLE_LIMIT_S: 2 }), [['build', hangPayload]]);
  try {
    await waitFor(() => residentEngineSockets(program.pid).length === 1, 'the resident engine to start');
    const [pid] = holdersOf(residentEngineSockets(program.pid)[0].inode);
    // On a loaded machine the two seconds may be over before a look finds the worker: then the
    // server has ended already, and its workers with it.
    await waitFor(() => workersOf(pid).length > 0 || !alive(pid), 'its worker to start', 30_000);
    const workers = workersOf(pid);
    const [outcome] = await within(outcomes, 'the answer');
    assert.deepEqual([outcome.code, outcome.stderr], [1, OUT_OF_TIME]);
    await waitFor(() => residentEngineSockets(program.pid).length === 0 && !alive(pid) && !workers.some(alive), 'the server and its workers to end', 30_000);
    assert.equal(program.exitCode, null, 'the program still runs');
  } finally {
    program.stdin.end();
  }
});

// A worker may hold a bounded part of the machine's memory; a build that needs more fails with the
// bound, and builds beside it are answered.
test('a build past its worker\'s memory bound fails with the bound', async () => {
  const heavy = documentPayload([{ vid: 'bolt', type: 'thread', size: { standard: 'M8', height: 5000 } }], 'bolt');
  const { program, outcomes } = startProgram(withLimits({ WORKER_MEMORY_MIB: 256 }), [['build', heavy], ['build', buildPayload('cube'), 300]]);
  const byIndex = await within(outcomes, 'the answers').finally(() => program.stdin.end());
  byIndex.sort((a, b) => a.index - b.index);
  assert.deepEqual([byIndex[0].code, byIndex[0].stderr], [1, 'maniquvo-cli: Die Berechnung braucht mehr als 256 MiB Speicher und wurde abgebrochen\n']);
  assert.equal(byIndex[1].code, 0, byIndex[1].stderr);
});

// A server or workers killed during a slow build: the tool sends the request once more, to the
// fresh workers that replace the killed ones or to a fresh server it starts, and its answer is the
// in-process one. The tool never loads the engine itself then (its own road, after a second break).
test('a request whose resident server or worker dies half-way is sent again to a fresh one', async () => {
  const expected = await runTool(['build'], slowPayload, { env: IN_PROCESS });
  assert.equal(expected.code, 0, expected.stderr);
  for (const killed of ['server', 'workers']) {
    assert.equal((await runTool(['probe'], '{}')).code, 0);
    const [pid] = holdersOf(builtServer().inode);
    await waitFor(() => workersOf(pid).length >= 2, 'the workers to start');
    const workers = workersOf(pid);
    const child = spawn(TOOL, ['build'], { stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    const closed = new Promise((resolve) => child.on('close', (code) => resolve({ code, stdout: Buffer.concat(out).toString(), stderr: Buffer.concat(err).toString() })));
    child.stdin.end(slowPayload);
    let loadedEngine = false;
    const watch = setInterval(() => {
      try {
        loadedEngine ||= fs.readFileSync(`/proc/${child.pid}/maps`, 'utf8').includes('maniquvo-engine.so');
      } catch {
        // Ended.
      }
    }, 20);
    await new Promise((resolve) => setTimeout(resolve, 300));
    for (const victim of killed === 'server' ? [pid] : workers) process.kill(victim, 'SIGKILL');
    const answer = await within(closed, `the answer after the ${killed} died`).finally(() => clearInterval(watch));
    assert.deepEqual(answer, expected, killed);
    assert.equal(loadedEngine, false, `${killed}: a resident engine answered, not the tool itself`);
    const [servedBy] = holdersOf(builtServer().inode);
    if (killed === 'server') assert.notEqual(servedBy, pid, 'a fresh server');
    else {
      assert.equal(servedBy, pid, 'the same server');
      assert.ok(workersOf(pid).every((worker) => !workers.includes(worker)), 'fresh workers');
    }
  }
});

// The runner ends a tool that overruns its time limit: its request is dropped, its worker ended and
// replaced, and the server serves on.
test('a request whose tool is gone is dropped: its worker is ended and replaced', async () => {
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const server = builtServer();
  const [pid] = holdersOf(server.inode);
  await waitFor(() => workersOf(pid).length >= 2, 'the workers to start');
  const before = workersOf(pid);
  const child = spawn(TOOL, ['build'], { stdio: ['pipe', 'ignore', 'ignore'] });
  child.stdin.end(hangPayload);
  await new Promise((resolve) => setTimeout(resolve, 500));
  child.kill('SIGKILL');
  await new Promise((resolve) => child.on('close', resolve));
  await waitFor(() => before.some((worker) => !alive(worker)), 'the worker of the dropped request to end');
  await waitFor(() => workersOf(pid).length === before.length, 'a fresh worker in its place');
  const expected = await runTool(['build'], buildPayload('cube'), { env: IN_PROCESS });
  assert.deepEqual(await runTool(['build'], buildPayload('cube')), expected);
  assert.deepEqual(builtServer(), server);
  assert.ok(holdersOf(server.inode).includes(pid), 'the same server answered');
});

test('a request past its deadline fails with the time-out, and its worker is replaced', async () => {
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const server = builtServer();
  const [pid] = holdersOf(server.inode);
  await waitFor(() => workersOf(pid).length >= 2, 'the workers to start');
  const before = workersOf(pid);
  const started = Date.now();
  assert.deepEqual(await runTool(['build'], hangPayload, { env: withLimits({ TIME_LIMIT_S: 1 }) }), { code: 1, stdout: '', stderr: OUT_OF_TIME });
  assert.ok(Date.now() - started < 30_000, 'the tool gave up at its deadline');
  await waitFor(() => before.some((worker) => !alive(worker)), 'the worker of the late request to end');
  await waitFor(() => workersOf(pid).length === before.length, 'a fresh worker in its place');
  assert.equal((await runTool(['build'], buildPayload('cube'))).code, 0);
  assert.ok(holdersOf(server.inode).includes(pid), 'the same server answered');
});

// The deadline travels with the request: the server ends the work at the deadline and answers with
// the failure, even to a peer that keeps waiting.
test('the server ends a request at the deadline it carries', async () => {
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const server = builtServer();
  const deadline = process.hrtime.bigint() + 1_000_000_000n;
  const received = await new Promise((resolve, reject) => {
    const socket = net.createConnection(`\0${server.name.slice(1)}`, () => socket.write(Buffer.concat([frame('build'), frame(hangPayload), frame(String(deadline))])));
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => resolve(Buffer.concat(chunks)));
  });
  assert.ok(process.hrtime.bigint() >= deadline);
  assert.deepEqual(received, Buffer.concat([frame('1'), frame(OUT_OF_TIME.slice('maniquvo-cli: '.length, -1)), frame('')]));
});

// One core, as a busy school laptop may leave the program: the server still has two workers, and
// a short build that comes while a long one runs is answered at once.
test('a short build does not wait behind a long one, also on one core', async () => {
  const { program, outcomes } = startProgram(process.env, [['build', hangPayload], ['build', buildPayload('cube'), 300]], { cores: '0', count: 1 });
  try {
    const [first] = await within(outcomes, 'the first answer');
    assert.equal(first.index, 1, 'the short build answered first');
    assert.equal(first.code, 0, first.stderr);
    assert.equal(JSON.parse(first.stdout).empty, false);
    const [pid] = holdersOf(residentEngineSockets(program.pid)[0].inode);
    assert.equal(workersOf(pid).length, 2);
  } finally {
    program.stdin.end();
  }
});

// Raw frames to the resident engine: a length beyond its bound, a frame that ends early and a
// request without its payload or its deadline are each the end of that connection, and the engine
// serves on.
test('the resident engine drops a connection whose frames are out of bounds or cut short', async () => {
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const server = builtServer();
  const cases = [
    ['a length of 4 GiB', Buffer.from([0xff, 0xff, 0xff, 0xff])],
    ['a length beyond the bound', Buffer.concat([frame('probe'), Buffer.from([0x01, 0x00, 0x00, 0x40])])],
    ['a frame cut short', Buffer.concat([frame('probe'), Buffer.from([10, 0, 0, 0]), Buffer.from('{}')])],
    ['no payload frame', frame('probe')],
    ['no deadline frame', Buffer.concat([frame('probe'), frame('{}')])],
    ['a deadline that is no number', Buffer.concat([frame('probe'), frame('{}'), frame('soon')])],
  ];
  for (const [name, bytes] of cases) {
    const received = await new Promise((resolve, reject) => {
      const socket = net.createConnection(`\0${server.name.slice(1)}`, () => socket.end(bytes));
      const chunks = [];
      socket.on('data', (chunk) => chunks.push(chunk));
      socket.on('error', reject);
      socket.on('close', () => resolve(Buffer.concat(chunks)));
    });
    assert.equal(received.length, 0, `${name}: no answer`);
  }
  const probe = await new Promise((resolve, reject) => {
    const deadline = process.hrtime.bigint() + 60_000_000_000n;
    const socket = net.createConnection(`\0${server.name.slice(1)}`, () => socket.write(Buffer.concat([frame('probe'), frame('{}'), frame(String(deadline))])));
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => resolve(Buffer.concat(chunks)));
  });
  const text = '{"ok":true,"operations":["build","build_xml","multi_xml","cross_section"]}';
  assert.deepEqual(probe, Buffer.concat([frame('0'), frame(text), frame('')]), 'a whole request is answered');
  assert.deepEqual(builtServer(), server, 'the same engine still serves');
});

test('a rebuilt engine never reaches the server of the old one', async () => {
  const copy = copyOfTool('maniquvo-rebuilt');
  try {
    const old = await runTool(['probe'], '{}', { tool: copy.tool });
    assert.equal(JSON.parse(old.stdout).ok, true);
    const oldName = rendezvousName(copy, process.pid);
    assert.ok(residentEngineSockets(process.pid).some(({ name }) => name === `@${oldName}`), 'the rendezvous name is as computed');
    // The rebuilt script answers every request with a text of its own.
    fs.appendFileSync(copy.script, '\nManiquvoTool = Object.assign({}, ManiquvoTool, { runTool(factory, wasm, op, payload, host) { host.answer(\'"rebuilt"\'); } });\n');
    const rebuilt = await runTool(['probe'], '{}', { tool: copy.tool });
    assert.deepEqual(rebuilt, { code: 0, stdout: '"rebuilt"\n', stderr: '' });
    const names = residentEngineSockets(process.pid).map(({ name }) => name);
    assert.ok(names.includes(`@${oldName}`) && names.includes(`@${rendezvousName(copy, process.pid)}`), 'the old and the new engine each have a server');
  } finally {
    fs.rmSync(copy.dir, { recursive: true, force: true });
  }
});

test('a name held by a program that is not the tool is not trusted: the tool answers by itself', async () => {
  const copy = copyOfTool('maniquvo-squatted');
  // It answers every connection at once with a whole answer of its own: "{}" with exit code 0.
  let connections = 0;
  const squatter = net.createServer((socket) => {
    connections++;
    socket.on('error', () => {});
    socket.end(Buffer.from([1, 0, 0, 0, 0x30, 2, 0, 0, 0, 0x7b, 0x7d, 0, 0, 0, 0]));
  });
  try {
    await new Promise((resolve) => squatter.listen(`\0${rendezvousName(copy, process.pid)}`, resolve));
    const expected = await runTool(['build'], buildPayload('cube'), { tool: copy.tool, env: IN_PROCESS });
    assert.equal(expected.code, 0);
    assert.deepEqual(await runTool(['build'], buildPayload('cube'), { tool: copy.tool }), expected);
    assert.equal(connections, 1, 'the tool reached the name and turned away');
  } finally {
    squatter.close();
    fs.rmSync(copy.dir, { recursive: true, force: true });
  }
});
