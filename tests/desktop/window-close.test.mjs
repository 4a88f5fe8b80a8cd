// Closing the desktop window right after an edit keeps the edit: the user adds a cube with the pointer
// and at once closes the window with its close mark (the window manager's close request). The
// autosave interval is an hour here, so only the page's answer to the close request can have stored
// the cube; the window closes once the page has answered (not at the bound, which would say so on
// standard error), the program ends, and the next start shows the cube.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { restartShowsTheCube, startAndAddCube, xInput, desktopSession } from '../support/desktop.mjs';

test('an edit, the window closed at once, and the next start shows the edit', async (t) => {
  const session = await desktopSession(t);
  const { display } = session;
  const x = xInput(display.display);
  const project = { vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] };
  const { program: first, mainWindow, added } =
    await startAndAddCube(session, x, project, { env: { QUVO_PROBE_AUTOSAVE_MS: '3600000' } });
  assert.equal(added.view.remembered, null, 'nothing stored before the close');
  await x.close(mainWindow);

  assert.deepEqual(await first.exited, { code: 0, signal: null });
  assert.doesNotMatch(first.stderr, /closes without its page's answer/);
  await restartShowsTheCube(session, 'Werkstück');
});
