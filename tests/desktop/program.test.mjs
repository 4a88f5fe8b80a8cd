// The desktop program under Xvfb, in a home of its own: it starts with the page of the asset table in
// "main", the page's calls go through the bridge and back (granted, refused, own commands, bytes,
// full screen), a plain download lands in the download folder, a ".zarni" of the command line
// opens as the start project of the page of "main", later launches (with and without a display) hand
// their file to the running program and end with 0, each file opening in a document window of the
// same origin as "main" (so all windows share one storage), and local storage outlives a restart,
// which brings back the project of the window that stored last. The program's geometry engine lives
// as long as the program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { testOutputPath } from '../support/page.mjs';
import { IDENTIFIER, PROBE_PROGRAM, PROGRAM, waitFor, desktopSession } from '../support/desktop.mjs';
import { residentEngineSockets } from '../support/resident-engines.mjs';

test('the program, its later launches and its restart', async (t) => {
  const { display, user, launch } = await desktopSession(t);

  const projectA = user.writeFile('a.zarni', '{"name":"Würfel","objects":[]}');
  const first = launch(PROBE_PROGRAM, [projectA, user.writeFile('other.zarni', '{}')], { display: display.display });
  const main = await user.waitForReport((r) => r.origin === 'ravik://localhost', 'the page of main');
  await display.screenshot(testOutputPath('desktop-main.png'));

  assert.equal(main.title, 'ZARNI3D');
  assert.equal(main.pageStarted, true, 'the page of the asset table started');
  assert.equal(main.injected, true, 'the injected script ran');
  assert.deepEqual(main.errors, []);
  assert.deepEqual(main.project, { name: 'Würfel', objects: 0, isStartDocument: true });
  assert.equal(main.noHandedFile, false, 'main of a launch with a file waits for it');
  // The file is handed out once: by the event or by the open-file addon's own request.
  assert.ok(main.events.every((e) => e.name === 'a.zarni'));
  assert.deepEqual(main.calls, {
    cacheDir: { value: user.cacheDir },
    splitScreen: { value: false },
    unknownCommand: { error: 'command no_such_command not found', type: 'string' },
    updaterCheck: { error: 'Command plugin:updater|check not allowed by ACL', type: 'string' },
    setSize: { error: 'Command plugin:window|set_size not allowed by ACL', type: 'string' },
    outsideRead: { error: 'path not allowed: /etc/hostname', type: 'string' },
    bytes: { value: [0, 1, 254, 255] },
    fullscreen: { value: [true, true] },
  });
  assert.equal(main.fullscreenChanges, 2);
  assert.equal(main.starts, 1);
  const download = path.join(user.home, 'Downloads', 'probe-download.stl');
  await waitFor(() => fs.existsSync(download) && fs.readFileSync(download, 'utf8') === 'probe ravik://localhost',
    { what: 'the plain download' });

  const projectB = user.writeFile('b.zarni', '{"objects":[]}');
  const second = user.launch(PROGRAM, [projectB], { display: display.display });
  assert.deepEqual(await second.exited, { code: 0, signal: null });
  assert.equal(second.stderr, '');
  const doc0 = await user.waitForReport((r) => r.project && r.project.name === 'b', 'the file of doc-0');
  assert.equal(doc0.origin, 'ravik://localhost');
  assert.deepEqual(doc0.project, { name: 'b', objects: 0, isStartDocument: true });
  assert.deepEqual(doc0.errors, []);
  assert.equal(doc0.noHandedFile, false, 'a document window waits for its file');
  // Its window stores its project before the next launch, so that the next one's is the last.
  await user.waitForReport((r) => r.view && r.view.rememberedName === 'b', 'doc-0\'s project in storage');

  // Without a display, and with a path relative to its own working folder.
  user.writeFile('c.zarni', '{"name":"C","objects":[]}');
  const third = user.launch(PROGRAM, ['notes.txt', 'c.zarni'], { cwd: user.root });
  assert.deepEqual(await third.exited, { code: 0, signal: null });
  assert.equal(third.stderr, '');
  const doc1 = await user.waitForReport((r) => r.project && r.project.name === 'C', 'the file of doc-1');
  assert.equal(doc1.origin, 'ravik://localhost');
  assert.deepEqual([main.starts, doc0.starts, doc1.starts], [1, 2, 3], 'document windows share the storage of main');

  // Nothing else reaches standard error: the update check, which ran meanwhile against a feed out of
  // reach here, ends silently.
  assert.equal(first.stderr, [
    `UI_openfile: ${projectA} -> Fenster main`,
    `UI_openfile: ${projectB} -> Fenster doc-0`,
    `UI_openfile: ${path.join(user.root, 'c.zarni')} -> Fenster doc-1`,
    '',
  ].join('\n'));

  // The geometry engine that serves the program, and the later launches none.
  assert.equal(residentEngineSockets(first.child.pid).length, 1);
  assert.deepEqual([second, third].flatMap((launched) => residentEngineSockets(launched.child.pid)), []);
  assert.deepEqual(await first.stop(), { code: 0, signal: null });
  assert.equal(fs.existsSync(path.join(user.runtime, `${IDENTIFIER}.sock`)), false);
  await waitFor(() => residentEngineSockets(first.child.pid).length === 0, { what: 'the engine to end with the program' });

  const again = launch(PROBE_PROGRAM, [], { display: display.display });
  const restarted = await user.waitForReport((r) => r.origin === 'ravik://localhost' && r.starts === 4, 'main again');
  assert.deepEqual(restarted.events, []);
  assert.deepEqual(restarted.project, { name: 'C', objects: 0, isStartDocument: true }, 'no file: the project stored last comes back');
  assert.equal(restarted.noHandedFile, true, 'the shell told main of a launch without a file that none waits');
  assert.deepEqual(await again.stop(), { code: 0, signal: null });
});
