// The end of a desktop session (SIGTERM, SIGHUP) or Ctrl+C (SIGINT) ends the program as closing its
// windows would, at the moments where most is under way: while it starts and has no window yet,
// while its page loads, while the geometry tool builds the views of an edit, with the save dialog
// open, and while a save writes. Each time the program ends with exit code 0, not by a signal, and
// leaves no single-instance socket behind. The end of the session right after an edit keeps the edit
// even where the autosave would come much later: the page stores its project first. And as the
// autosave follows an edit at once, even SIGKILL, which lets nothing run, keeps an edit stored a
// moment before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  IDENTIFIER, PROBE_PROGRAM, mainPageReport, restartShowsTheCube, startAndAddCube, waitFor, xInput, desktopSession,
} from '../support/desktop.mjs';

// Opens the program on a small project of its own; `view` waits for the page of main to show what
// `accept` looks for.
async function started(t) {
  const session = await desktopSession(t);
  const { display, user, launch } = session;
  const file = user.writeFile('werk.zarni', JSON.stringify({ name: 'Werk', objects: [] }));
  const program = launch(PROBE_PROGRAM, [file], { display: display.display });
  const view = (what, accept) => waitFor(() => {
    const report = user.reports().find((r) => r.origin === 'ravik://localhost' && r.loaded && r.view && accept(r.view));
    return report && report.view;
  }, { what, timeout: 60000 });
  return { ...session, program, view, x: xInput(display.display) };
}

async function endsCleanly({ user, program }, signal) {
  program.child.kill(signal);
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderr);
  assert.equal(fs.existsSync(path.join(user.runtime, `${IDENTIFIER}.sock`)), false, 'the single-instance socket is removed');
}

// Clicks the places of the page that `view` reports, one after the other.
async function clickThrough({ x, view }, names) {
  let origin = null;
  for (const name of names) {
    const place = (await view(`the place of ${name}`, (v) => v.places[name])).places[name];
    if (!origin) origin = await x.origin((await x.windows())[0]);
    await x.click(origin, place);
  }
}

test('SIGTERM while the program starts, before its window shows', async (t) => {
  const run = await started(t);
  // The socket comes with the single-instance guard, before any window is made.
  await waitFor(() => fs.existsSync(path.join(run.user.runtime, `${IDENTIFIER}.sock`)), { what: 'the socket', interval: 5 });
  await endsCleanly(run, 'SIGTERM');
});

test('SIGINT while the page loads', async (t) => {
  const run = await started(t);
  await waitFor(async () => (await run.x.windows()).length > 0, { what: 'the window', interval: 20 });
  await endsCleanly(run, 'SIGINT');
});

test('SIGTERM while the views of an added cube are built', async (t) => {
  const run = await started(t);
  await clickThrough(run, ['addButton', 'addCube']);
  await run.view('the added cube', (v) => v.document && v.document.objects.length === 1);
  await endsCleanly(run, 'SIGTERM');
});

test('SIGHUP with the save dialog open, and SIGTERM while a save writes', async (t) => {
  for (const [signal, confirm] of [['SIGHUP', false], ['SIGTERM', true]]) {
    const run = await started(t);
    await run.view('the page', (v) => v.places.menuButton);
    const known = await run.x.windows();
    await clickThrough(run, ['menuButton', 'saveEntry']);
    const chooser = await run.x.newWindow(known, 'the save dialog');
    if (confirm) {
      await run.x.focus(chooser);
      await run.x.key('ctrl+a');
      await run.x.type(path.join(run.user.root, 'werk-gespeichert'));
      await run.x.key('Return');
    }
    await endsCleanly(run, signal);
  }
});

test('SIGTERM a moment after an edit: the page stores it first, and the next start shows it', async (t) => {
  const session = await desktopSession(t);
  const x = xInput(session.display.display);
  const project = { vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] };
  // The autosave interval is an hour: only the page's answer to the end can store the cube.
  const { program, added } = await startAndAddCube(session, x, project, { env: { QUVO_PROBE_AUTOSAVE_MS: '3600000' } });
  assert.equal(added.view.remembered, null, 'nothing stored before the signal');
  await new Promise((resolve) => setTimeout(resolve, 100));
  await endsCleanly({ user: session.user, program }, 'SIGTERM');
  assert.doesNotMatch(program.stderr, /closes without its page's answer/);
  await restartShowsTheCube(session, 'Werkstück');
});

test('SIGKILL once the autosave has stored an edit: the next start shows it', async (t) => {
  const session = await desktopSession(t);
  const x = xInput(session.display.display);
  const project = { vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] };
  const { program } = await startAndAddCube(session, x, project);
  await mainPageReport(session.user, 1, (view) => view.remembered === 1, 'the cube in storage');
  program.child.kill('SIGKILL');
  assert.deepEqual(await program.exited, { code: null, signal: 'SIGKILL' });
  await restartShowsTheCube(session, 'Werkstück');
});
