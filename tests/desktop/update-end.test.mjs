// An update that arrives right after an edit: the program's start-up check finds a newer release on
// a feed of the test's own (update-feed, with the updater tests' certificate authority and signing
// key), downloads and verifies it, starts its installer and ends the program, which first lets its
// page store the edit. The autosave interval is an hour here, so only the page's answer to the end
// can have stored the cube; the program ends with 0 and the next start shows the cube.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { BUILD_DIR, restartShowsTheCube, startAndAddCube, waitFor, xInput, desktopSession } from '../support/desktop.mjs';

const UPDATE_FEED = path.join(BUILD_DIR, 'test-tools', 'update-feed');

// The feed, serving `package` from `folder` once it has said so; `end()` stops it and answers the
// requests it was sent.
async function startFeed(t, folder, package_) {
  const feed = spawn(UPDATE_FEED, [folder, package_], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  feed.stdout.on('data', (chunk) => (stdout += chunk));
  feed.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => feed.on('exit', resolve));
  t.after(() => {
    if (feed.exitCode === null) feed.kill();
  });
  await waitFor(() => stdout.startsWith('ready\n') || feed.exitCode !== null, { what: 'the update feed', timeout: 30000 });
  assert.equal(feed.exitCode, null, stderr);
  return {
    async end() {
      feed.stdin.end();
      assert.equal(await exited, 0, stderr);
      return stdout.split('\n').slice(1).filter(Boolean);
    },
  };
}

test('an update right after an edit: the page stores it before the program ends', async (t) => {
  const session = await desktopSession(t);
  const { display, user } = session;
  const x = xInput(display.display);
  const folder = path.join(user.root, 'feed');
  const temporary = path.join(user.root, 'tmp');
  fs.mkdirSync(folder);
  fs.mkdirSync(temporary);
  const installed = path.join(user.root, 'installed');
  const installer = user.writeFile('installer.run', `#!/bin/sh\necho 999.0.0 > '${installed}'\n`);
  const feed = await startFeed(t, folder, installer);

  const env = { QUVO_PROBE_AUTOSAVE_MS: '3600000', QUVO_PROBE_UPDATE_FEED: folder, TMPDIR: temporary };
  const project = { vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] };
  const { program, added } = await startAndAddCube(session, x, project, { env });
  assert.equal(added.view.remembered, null, 'nothing stored before the update');
  // The check asks the feed now, right after the edit.
  fs.writeFileSync(path.join(folder, 'go'), '');

  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderr);
  assert.doesNotMatch(program.stderr, /closes without its page's answer/);
  await waitFor(() => fs.existsSync(installed) && fs.readFileSync(installed, 'utf8') === '999.0.0\n', { what: 'the installer to run' });
  assert.deepEqual(await feed.end(), ['GET /feed.json', 'GET /dl/ZARNI3D-tuvel.run']);
  await restartShowsTheCube(session, 'Werkstück');
});
