// Starts that cannot go on end with exit code 101 after exactly one line on standard error and leave
// nothing behind: without a display, and when the lock of a running instance is held by a process
// that does not answer on its socket.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { DesktopUser, IDENTIFIER, PROGRAM, waitFor } from '../support/desktop.mjs';

test('without a display the start ends with 101 and one line', async (t) => {
  const user = new DesktopUser();
  t.after(() => user.remove());
  const program = user.launch(PROGRAM, [user.writeFile('a.zarni', '{}')]);
  assert.deepEqual(await program.exited, { code: 101, signal: null });
  assert.equal(program.stderr, 'building the application failed: cannot open the display\n');
  assert.equal(program.stdout, '');
  assert.deepEqual(fs.readdirSync(user.runtime), [`${IDENTIFIER}.lock`]);
});

test('a running instance that does not answer ends a later launch with 101 and one line', async (t) => {
  const user = new DesktopUser();
  const lock = path.join(user.runtime, `${IDENTIFIER}.lock`);
  const holder = spawn('flock', [lock, 'sleep', '60'], { stdio: 'ignore' });
  t.after(() => {
    holder.kill();
    user.remove();
  });
  await waitFor(() => spawnSync('flock', ['-n', lock, 'true']).status !== 0, { what: 'the lock to be held' });

  const program = user.launch(PROGRAM, [user.writeFile('a.zarni', '{}')]);
  assert.deepEqual(await program.exited, { code: 101, signal: null });
  assert.match(program.stderr, /^building the application failed: single-instance guard: cannot reach the running instance at .*\.sock: .*\n$/);
  assert.equal(program.stderr.split('\n').length, 2);
});
