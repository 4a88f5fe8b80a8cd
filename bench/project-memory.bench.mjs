// The memory of the desktop program with projects of 100, 1,000, 5,000 and 20,000 cubes, opened as
// a user opens them (its test build under Xvfb, the project handed over at launch): the peak of
// what the program and everything it started hold (the web engine's processes, the geometry tool
// and its resident engine; proportional set sizes) until every cube is shown, and the time from the
// launch to the last view. The goals: growth in proportion to the project (a fixed base plus a small
// multiple of its size), and 5,000 cubes within one and a half times the peak of 100.
import { desktopSession } from '../tests/support/desktop.mjs';
import { cubeProject, openAndShowAll } from '../tests/support/program-memory.mjs';

const MIB = 1024 * 1024;
// `node bench/project-memory.bench.mjs 100 1000` measures those sizes alone (the first is the base).
const SIZES = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [100, 1000, 5000, 20000];

// A stand-in for node:test's context: what desktopSession registers runs at the end.
const cleanups = [];
const session = await desktopSession({ after: (fn) => cleanups.push(fn) });
try {
  let base = null;
  for (const [index, count] of SIZES.entries()) {
    const project = cubeProject(count);
    const { peak, lastView } = await openAndShowAll(session, project, index + 1);
    base = base || peak.bytes;
    console.log(`${count} cubes (${(JSON.stringify(project).length / 1e6).toFixed(2)} MB): peak ${(peak.bytes / MIB).toFixed(0)} MiB in ` +
      `${peak.processes} processes (${(peak.bytes / base).toFixed(2)} times the peak for ${SIZES[0]}), last view ${(lastView / 1000).toFixed(1)} s after the launch`);
  }
} finally {
  for (const fn of cleanups) await fn();
}
