// The memory a running program holds with everything it started: its descendants (the web engine's
// processes, the geometry tool while it runs) and the geometry tool's resident engine, which is no
// child of the program (it detaches itself) but lives for it: its server, found by the program's
// socket name, and the server's workers. Each process counts with its proportional set size (Pss),
// so pages that forked workers share with their server count once. `openAndShowAll` opens a project
// in the desktop program's test build and measures it until every object is shown.
import fs from 'node:fs';
import { PROBE_PROGRAM, waitFor } from './desktop.mjs';
import { residentEngineSockets } from './resident-engines.mjs';

function numberedEntries(folder) {
  try {
    return fs.readdirSync(folder).filter((entry) => /^\d+$/.test(entry)).map(Number);
  } catch {
    return [];
  }
}

// pid -> parent pid, of every process that can be read now.
function parents() {
  const table = new Map();
  for (const pid of numberedEntries('/proc')) {
    try {
      table.set(pid, Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]));
    } catch {
      // Ended meanwhile.
    }
  }
  return table;
}

function descendantsOf(roots, table) {
  const found = new Set(roots);
  let grown = true;
  while (grown) {
    grown = false;
    for (const [pid, parent] of table) {
      if (!found.has(pid) && found.has(parent)) {
        found.add(pid);
        grown = true;
      }
    }
  }
  return found;
}

// The pid of a process that holds the socket of the inode and is `wanted`.
function holderOf(inode, wanted) {
  const link = `socket:[${inode}]`;
  for (const pid of numberedEntries('/proc')) {
    if (!wanted(pid)) continue;
    for (const fd of numberedEntries(`/proc/${pid}/fd`)) {
      try {
        if (fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === link) return pid;
      } catch {
        // Closed or ended meanwhile.
      }
    }
  }
  return null;
}

function pssBytes(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

function nameOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

// Samples the memory of `program` (a pid) every `intervalMs` until `stop()` is called, which answers
// the peak: {bytes, processes, byName (process name -> bytes)} at the sample of most bytes.
export function watchProgramMemory(program, intervalMs = 500) {
  const servers = new Map();
  let peak = { bytes: 0, processes: 0, byName: {} };
  const sample = () => {
    const table = parents();
    // The tool that starts a server binds its name before it forks the server, so for a moment the
    // name's holder is that tool (one of the program's own) or the fork between them: the server is
    // looked for again until it is the holder.
    const own = descendantsOf([program], table);
    const server = (pid) => pid !== null && table.has(pid) && !own.has(pid);
    for (const { inode } of residentEngineSockets(program)) {
      if (!server(servers.get(inode) ?? null)) servers.set(inode, holderOf(inode, (pid) => !own.has(pid)));
    }
    const roots = [program, ...[...servers.values()].filter(server)];
    const processes = descendantsOf(roots, table);
    const byName = {};
    let bytes = 0;
    for (const pid of processes) {
      const held = pssBytes(pid);
      const name = nameOf(pid);
      byName[name] = (byName[name] || 0) + held;
      bytes += held;
    }
    if (bytes > peak.bytes) peak = { bytes, processes: processes.size, byName };
  };
  sample();
  const timer = setInterval(sample, intervalMs);
  return {
    stop() {
      clearInterval(timer);
      sample();
      return peak;
    },
  };
}

const SAMPLE_MS = 200;
const SETTLE_MS = 3000;

// `n` cubes in rows of 100, each with a name, a colour and a place of its own.
export function cubeProject(n) {
  const objects = [];
  for (let i = 0; i < n; i++) {
    objects.push({ vid: 'c' + i, type: 'cube', name: 'Würfel ' + i, visible: true, color: { color: '#3498dbff' },
      size: { x: 4, y: 4, z: 4 }, move: { x: (i % 100) * 6, y: Math.floor(i / 100) * 6, z: 0 }, rotate: { x: 0, y: 0, z: 0 } });
  }
  return { name: n + ' Würfel', vid: 'vidCubes', fileformat: 'quvo3d', visible: true, objects, attachments: [] };
}

// Opens the project in start number `starts` of a desktop session (tests/support/desktop.mjs) and
// waits until every one of its objects has its view; answers the peak memory meanwhile and for
// SETTLE_MS after, the time from the launch to the last view (ms) and the page's report. The program
// is stopped again. A small project is shown within a second or two, while its processes still
// grow: measured only until then, a few samples would catch a moment of that growth rather than
// what the program holds for it, and a large project's figure would be set against that.
// No frame is drawn: drawing thousands of meshes on the software renderer of these machines takes
// most of a second per frame and would measure that renderer, not the program.
// Nor does the probe copy the document into its reports, as it does for other tests: that copy,
// made anew every 200 ms, would count as the page's memory.
export async function openAndShowAll({ user, launch, display }, project, starts) {
  const file = user.writeFile(`projekt-${starts}.zarni`, JSON.stringify(project));
  const launchedAt = Date.now();
  const program = launch(PROBE_PROGRAM, [file], { display: display.display, env: { QUVO_PROBE_NO_FRAMES: '1', QUVO_PROBE_NO_DOCUMENT: '1' } });
  const memory = watchProgramMemory(program.child.pid, SAMPLE_MS);
  const vids = project.objects.map((object) => object.vid);
  let report;
  let peak;
  try {
    report = await waitFor(() => user.reports().find((r) => r.loaded && r.starts === starts && r.views &&
      vids.every((vid) => vid in r.views)), { timeout: 900000, interval: 500, what: `the views of ${vids.length} objects` });
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
  } finally {
    peak = memory.stop();
    await program.stop();
  }
  const lastView = report.timeOrigin + Math.max(...vids.map((vid) => report.views[vid])) - launchedAt;
  return { peak, lastView, report };
}
