// The remembered project on the desktop: a user opens a project, adds a cube with the pointer in the
// add menu, closes the program without saving, starts it again and finds the cube, since the web
// view keeps the page's local storage in the application's data folder between runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mainPageReport, restartShowsTheCube, startAndAddCube, xInput, desktopSession } from '../support/desktop.mjs';

test('an edit survives closing the program without saving', async (t) => {
  const session = await desktopSession(t);
  const { display, user } = session;
  const x = xInput(display.display);
  const project = { vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] };
  const { program: first } = await startAndAddCube(session, x, project);
  await mainPageReport(user, 1, (view) => view.remembered === 1, 'the cube in storage');

  assert.deepEqual(await first.stop(), { code: 0, signal: null });
  await restartShowsTheCube(session, 'Werkstück');
});
