// The geometry tool's resident engine: the first request of a program starts a detached server that
// answers its later requests on engines kept loaded. Its answers must be the tool's own in-process
// ones byte for byte, under load too; the server lives only as long as the program that runs the
// tool and outlives a tool that is ended half-way, and drops connections with broken frames; where
// it dies, refuses or is not the tool's own, the tool answers by itself. Servers are found by their abstract socket
// names in /proc/net/unix ("@quvo-maniquvo-cli/UID/PARENT/KEY").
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

// A program of its own that runs the tool: it answers the tool's outcome on its standard output
// and ends when its standard input closes.
function startProgram(env) {
  const script = `
    const { spawnSync } = require('node:child_process');
    const run = spawnSync(${JSON.stringify(TOOL)}, ['probe'], { input: '{}', env: ${JSON.stringify(env)} });
    process.stdout.write(JSON.stringify({ code: run.status, stdout: run.stdout.toString() }) + '\\n');
    process.stdin.resume();
    process.stdin.on('end', () => process.exit(0));`;
  const program = spawn(process.execPath, ['-e', script], { stdio: ['pipe', 'pipe', 'inherit'] });
  const answered = new Promise((resolve) => program.stdout.once('data', (chunk) => resolve(JSON.parse(chunk.toString()))));
  return { program, answered };
}

test('the resident engine ends with the program that runs the tool, and is not started when switched off', async () => {
  const off = startProgram(IN_PROCESS);
  assert.equal((await off.answered).code, 0);
  assert.deepEqual(residentEngineSockets(off.program.pid), []);
  off.program.stdin.end();

  const { program, answered } = startProgram(process.env);
  const probe = await answered;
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

test('a resident engine that dies in the middle of a request leaves the answer to the tool', async () => {
  const expected = await runTool(['build'], slowPayload, { env: IN_PROCESS });
  assert.equal(expected.code, 0, expected.stderr);
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const [pid] = holdersOf(builtServer().inode);
  const request = runTool(['build'], slowPayload);
  await new Promise((resolve) => setTimeout(resolve, 300));
  process.kill(pid, 'SIGKILL');
  assert.deepEqual(await request, expected);
  // The next request starts a new one.
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const next = builtServer();
  assert.ok(next && !holdersOf(next.inode).includes(pid), 'a new resident engine');
});

// The runner ends a tool that overruns its time limit: only that tool ends, its engine serves on.
test('a tool ended in the middle of its request leaves the resident engine serving', async () => {
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const server = builtServer();
  const [pid] = holdersOf(server.inode);
  const child = spawn(TOOL, ['build'], { stdio: ['pipe', 'ignore', 'ignore'] });
  child.stdin.end(slowPayload);
  await new Promise((resolve) => setTimeout(resolve, 300));
  child.kill('SIGKILL');
  await new Promise((resolve) => child.on('close', resolve));
  const expected = await runTool(['build'], buildPayload('cube'), { env: IN_PROCESS });
  assert.deepEqual(await runTool(['build'], buildPayload('cube')), expected);
  assert.deepEqual(builtServer(), server);
  assert.ok(holdersOf(server.inode).includes(pid), 'the same server answered');
});

// Raw frames to the resident engine: a length beyond its bound, a frame that ends early and a
// request of one frame only are each the end of that connection, and the engine serves on.
test('the resident engine drops a connection whose frames are out of bounds or cut short', async () => {
  assert.equal((await runTool(['probe'], '{}')).code, 0);
  const server = builtServer();
  const frame = (text) => { const bytes = Buffer.from(text); const length = Buffer.alloc(4); length.writeUInt32LE(bytes.length); return Buffer.concat([length, bytes]); };
  const cases = [
    ['a length of 4 GiB', Buffer.from([0xff, 0xff, 0xff, 0xff])],
    ['a length beyond the bound', Buffer.concat([frame('probe'), Buffer.from([0x01, 0x00, 0x00, 0x40])])],
    ['a frame cut short', Buffer.concat([frame('probe'), Buffer.from([10, 0, 0, 0]), Buffer.from('{}')])],
    ['no payload frame', frame('probe')],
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
    const socket = net.createConnection(`\0${server.name.slice(1)}`, () => socket.write(Buffer.concat([frame('probe'), frame('{}')])));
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
