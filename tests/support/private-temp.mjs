// A temporary folder of this test process's own: made inside the system's temporary folder, made the
// temporary folder of the process and of every program it starts (TMPDIR), and removed with whatever
// a browser or a library left in it when the process ends. Import it before anything that reads the
// temporary folder while it loads (playwright-core does).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const PROCESS_TEMP_DIR = fs.mkdtempSync(path.join(os.tmpdir(), 'quvo3d-test-'));
process.env.TMPDIR = PROCESS_TEMP_DIR;
process.on('exit', () => fs.rmSync(PROCESS_TEMP_DIR, { recursive: true, force: true }));
// A test stopped from outside (an interrupted run, a runner's time limit) still cleans up.
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15], ['SIGHUP', 1]]) {
  process.on(signal, () => process.exit(128 + number));
}
