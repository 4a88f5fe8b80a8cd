// Closing the desktop window right after an edit keeps the edit: the user adds a cube with the pointer
// and at once closes the window with its close mark (the window manager's close request). The
// autosave interval is an hour here, so only the page's answer to the close request can have stored
// the cube; the window closes once the page has answered (not at the bound, which would say so on
// standard error), the program ends, and the next start shows the cube.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PROBE_PROGRAM, xInput, desktopSession } from '../support/desktop.mjs';

test('an edit, the window closed at once, and the next start shows the edit', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const mainReport = (starts, ready, what) =>
    user.waitForReport((r) => r.origin === 'ravik://localhost' && r.starts === starts && r.view && ready(r.view), what);
  const x = xInput(display.display);

  const file = user.writeFile('werk.zarni', JSON.stringify({ vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] }));
  const first = launch(PROBE_PROGRAM, [file], { display: display.display, env: { QUVO_PROBE_AUTOSAVE_MS: '3600000' } });
  const opened = await mainReport(1, (view) => view.places.addButton, 'the add button');
  assert.deepEqual(opened.project, { name: 'Werkstück', objects: 0, isStartDocument: true });
  const [mainWindow] = await x.windows();
  const origin = await x.origin(mainWindow);

  await x.click(origin, opened.view.places.addButton);
  const menu = await mainReport(1, (view) => view.places.addCube, 'the add menu');
  await x.click(origin, menu.view.places.addCube);
  const added = await mainReport(1, (view) => view.document && view.document.objects.length === 1, 'the cube in the project');
  assert.equal(added.view.remembered, null, 'nothing stored before the close');
  await x.close(mainWindow);

  assert.deepEqual(await first.exited, { code: 0, signal: null });
  assert.doesNotMatch(first.stderr, /closes without its page's answer/);
  const again = launch(PROBE_PROGRAM, [], { display: display.display });
  const restarted = await mainReport(2, (view) => view.document, 'the page of the new start');
  assert.deepEqual(restarted.project, { name: 'Werkstück', objects: 1, isStartDocument: true });
  assert.deepEqual(restarted.view.document.objects.map((object) => object.type), ['cube']);
  assert.deepEqual(restarted.errors, []);
  assert.deepEqual(restarted.alerts, []);
  assert.deepEqual(await again.stop(), { code: 0, signal: null });
});
