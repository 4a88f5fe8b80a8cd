// The remembered project on the desktop: a user opens a project, adds a cube with the pointer in the
// add menu, closes the program without saving, starts it again and finds the cube, since the web
// view keeps the page's local storage in the application's data folder between runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PROBE_PROGRAM, xInput, desktopSession } from '../support/desktop.mjs';

test('an edit survives closing the program without saving', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const mainReport = (starts, ready, what) =>
    user.waitForReport((r) => r.origin === 'ravik://localhost' && r.starts === starts && r.view && ready(r.view), what);
  const x = xInput(display.display);

  const file = user.writeFile('werk.zarni', JSON.stringify({ vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] }));
  const first = launch(PROBE_PROGRAM, [file], { display: display.display });
  const opened = await mainReport(1, (view) => view.places.addButton, 'the add button');
  assert.deepEqual(opened.project, { name: 'Werkstück', objects: 0, isStartDocument: true });
  const [mainWindow] = await x.windows();
  const origin = await x.origin(mainWindow);

  await x.click(origin, opened.view.places.addButton);
  const menu = await mainReport(1, (view) => view.places.addCube, 'the add menu');
  await x.click(origin, menu.view.places.addCube);
  await mainReport(1, (view) => view.document && view.document.objects.length === 1 && view.remembered === 1, 'the cube in the project and in storage');

  assert.deepEqual(await first.stop(), { code: 0, signal: null });
  const again = launch(PROBE_PROGRAM, [], { display: display.display });
  const restarted = await mainReport(2, (view) => view.document, 'the page of the new start');
  assert.deepEqual(restarted.project, { name: 'Werkstück', objects: 1, isStartDocument: true });
  assert.deepEqual(restarted.view.document.objects.map((object) => object.type), ['cube']);
  assert.deepEqual(restarted.errors, []);
  assert.deepEqual(restarted.alerts, []);
  assert.deepEqual(await again.stop(), { code: 0, signal: null });
});
