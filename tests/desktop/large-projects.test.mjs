// The desktop program with projects that are large or slow to build, as a user opens them: a
// generated project of 5,000 cubes opens and shows every cube while the program and everything it
// started (the web engine's processes, the geometry tool and its resident engine) hold at most twice
// the memory they hold for 100 cubes. The goal is one and a half times; the figures lie at 1.3-1.4
// times (bench/project-memory.bench.mjs gives them; no frame is drawn, see
// tests/support/program-memory.mjs), and move with the processes' shares of the libraries they map,
// which depend on what else runs on the machine, and with how far the resident engine's workers have
// warmed up; most of what 5,000 objects add in the web process is the rows of the object list. A
// project handed over at start that is built twice over (each second request holding the whole
// document's text until its run) passes the bound. And when the resident engine's
// server, or its workers, are killed while they build a slow object, the object's view still
// arrives, and nothing tells of a failure.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { PROBE_PROGRAM, desktopSession, mainPageReport, waitFor } from '../support/desktop.mjs';
import { cubeProject, openAndShowAll } from '../support/program-memory.mjs';
import { residentEngineSockets } from '../support/resident-engines.mjs';

const MIB = 1024 * 1024;

test('5,000 cubes open, every cube shown, within twice the memory of 100 cubes', async (t) => {
  const session = await desktopSession(t);
  const small = await openAndShowAll(session, cubeProject(100), 1);
  const large = await openAndShowAll(session, cubeProject(5000), 2);
  for (const { report } of [small, large]) assert.deepEqual([report.errors, report.alerts], [[], []]);
  const parts = (peak) => Object.entries(peak.byName).map(([name, bytes]) => `${name} ${(bytes / MIB).toFixed(0)}`).join(', ');
  const figures = `${(small.peak.bytes / MIB).toFixed(0)} MiB for 100 cubes (${parts(small.peak)}), ` +
    `${(large.peak.bytes / MIB).toFixed(0)} MiB for 5,000 (${parts(large.peak)})`;
  t.diagnostic(figures);
  assert.ok(large.peak.bytes <= 2 * small.peak.bytes, figures);
});

// The processes of the program's resident engine: its server and the server's workers.
function residentEngine(program) {
  const [socket] = residentEngineSockets(program);
  if (!socket) return null;
  const link = `socket:[${socket.inode}]`;
  const pids = fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry));
  const server = pids.find((pid) => {
    try {
      return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === link);
    } catch {
      return false;
    }
  });
  if (!server) return null;
  const workers = pids.filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1] === server;
    } catch {
      return false;
    }
  });
  return { server: Number(server), workers: workers.map(Number) };
}

// Whether a run of the geometry tool's "build" is under way for the program.
function buildUnderWay(program) {
  return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).some((pid) => {
    try {
      const [parent] = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ').slice(1, 2);
      return Number(parent) === program && fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').endsWith('maniquvo-cli\0build\0');
    } catch {
      return false;
    }
  });
}

test('the view of a slow object arrives although the resident engine\'s server or workers are killed while building it', async (t) => {
  const session = await desktopSession(t);
  const { user, launch, display } = session;
  const project = { name: 'Gewinde', objects: [{ vid: 'bolt', type: 'thread', name: 'Schraube', size: { standard: 'M8', height: 1500 } }], attachments: [] };
  for (const [index, killed] of ['server', 'workers'].entries()) {
    const starts = index + 1;
    const file = user.writeFile(`gewinde-${starts}.zarni`, JSON.stringify(project));
    const program = launch(PROBE_PROGRAM, [file], { display: display.display });
    await mainPageReport(user, starts, () => true, 'the page');
    // A view that comes without a run of the tool was built on another road; the failure says so.
    const viewOf = () => user.reports().find((r) => r.loaded && r.starts === starts && r.views && 'bolt' in r.views);
    await waitFor(() => buildUnderWay(program.child.pid) || viewOf(), { interval: 20, what: 'the build of the slow object' });
    const early = viewOf();
    assert.ok(!early, early && `the view came without a run of the geometry tool: ${JSON.stringify({ engineReady: early.engineReady, errors: early.errors, notices: early.notices })}`);
    const engine = await waitFor(() => residentEngine(program.child.pid), { what: 'the resident engine' });
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.ok(!user.reports().some((r) => r.starts === starts && r.views && 'bolt' in r.views), 'the build still runs');
    for (const pid of killed === 'server' ? [engine.server] : engine.workers) process.kill(pid, 'SIGKILL');
    const report = await waitFor(() => user.reports().find((r) => r.loaded && r.starts === starts && r.views && 'bolt' in r.views),
      { what: `the view after the ${killed} was killed` });
    assert.deepEqual([report.errors, report.alerts, report.notices], [[], [], []], killed);
    await program.stop();
  }
});
