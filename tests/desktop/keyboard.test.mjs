// A keyboard user's round in the desktop program under Xvfb, with the real keyboard (xdotool): Tab
// reaches the object list, ↓ the second row, Enter opens it and Tab its width field, where typed
// digits commit; Escape goes back to the row, two presses of Delete delete it, Shift+Tab reaches the
// add button, and Enter, → and Enter add a cube. The focused row and field show a ring of at least
// 2 px in the desktop's own web engine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PROBE_PROGRAM, waitFor, xInput, desktopSession, mainPageReport, cubesInARow } from '../support/desktop.mjs';

test('the list, a row\'s field, its deletion and the add menu by the keyboard alone', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const x = xInput(display.display);
  const cubes = cubesInARow(['Erster', 'Zweiter', 'Dritter']);
  const project = user.writeFile('werk.zarni', JSON.stringify({ name: 'Werk', objects: cubes }));
  launch(PROBE_PROGRAM, [project], { display: display.display });
  await mainPageReport(user, 1, (view) => view.places.newRowTitle, 'the newest row');
  // The window gets the keyboard as a window manager gives it (with the focus merely following the
  // pointer the page would take keys but show no focus); from there on only keys.
  const [mainWindow] = await x.windows();
  await x.focus(mainWindow);

  const view = (what, accept, timeout = 60000) => waitFor(() => {
    const report = user.reports().find((r) => r.origin === 'ravik://localhost' && r.starts === 1 && r.view && accept(r.view));
    return report && report.view;
  }, { what, timeout });
  // Presses the key until the focus is where `accept` wants it; the page reports its focus a moment
  // after each key.
  const pressUntil = async (key, what, accept, limit = 12) => {
    for (let press = 0; press < limit; press++) {
      await x.key(key);
      const found = await view(what, (v) => v.focus && accept(v.focus), 3000).catch(() => null);
      if (found) return found;
    }
    throw new Error(`${key} did not reach ${what}`);
  };
  const objects = (v) => v.document.objects;

  const list = await pressUntil('Tab', 'the list', (focus) => focus.role === 'treeitem');
  assert.equal(list.focus.row, 'vidCube2', 'the newest row holds the list\'s stop');
  assert.ok(list.focus.ring.style !== 'none' && list.focus.ring.width >= 2, `the row's ring: ${JSON.stringify(list.focus.ring)}`);
  await x.key('Down');
  await view('the second row', (v) => v.focus && v.focus.role === 'treeitem' && v.focus.row === 'vidCube1');
  await x.key('Return');
  const field = await pressUntil('Tab', 'the width field', (focus) => focus.key === 'size.x' && focus.vid === 'vidCube1');
  assert.ok(field.focus.ring.style !== 'none' && field.focus.ring.width >= 2, `the field's ring: ${JSON.stringify(field.focus.ring)}`);
  await x.key('ctrl+a');
  await x.type('25');
  await view('the typed width', (v) => objects(v).find((item) => item.vid === 'vidCube1').size.x === 25);

  await x.key('Escape');
  await view('the row\'s head', (v) => v.focus && v.focus.role === 'treeitem' && v.focus.row === 'vidCube1');
  await x.key('Delete');
  await view('the armed delete', (v) => v.focus && v.focus.row === 'vidCube1' && v.focus.role === 'button');
  await x.key('Delete');
  await view('the row deleted', (v) => objects(v).length === 2 && !objects(v).some((item) => item.vid === 'vidCube1'));
  await x.key('shift+Tab');
  await view('the add button', (v) => v.focus && v.focus.textTitle === 'ui.add');
  await x.key('Return');
  await view('the first category', (v) => v.focus && v.focus.role === 'menuitem');
  await x.key('Right');
  await view('the cube', (v) => v.focus && v.focus.type === 'cube');
  await x.key('Return');
  const added = await view('the added cube', (v) => objects(v).length === 3);
  assert.equal(objects(added)[2].type, 'cube');
  assert.deepEqual((await mainPageReport(user, 1, () => true, 'the report')).errors, []);
});
