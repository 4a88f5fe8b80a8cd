// The remembered project on the desktop: a user opens a project, adds a cube with the pointer in the
// add menu, closes the program without saving, starts it again and finds the cube, since the web
// view keeps the page's local storage in the application's data folder between runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { DesktopUser, PROBE_PROGRAM, startDisplay } from '../support/desktop.mjs';

const run = promisify(execFile);

// A click with the pointer at the middle of a place [left, top, width, height] of the page, which
// fills the undecorated window at the origin of the screen.
async function clickAt(display, [left, top, width, height]) {
  const x = String(Math.round(left + width / 2));
  const y = String(Math.round(top + height / 2));
  await run('xdotool', ['mousemove', '--sync', x, y, 'click', '1'], { env: { ...process.env, DISPLAY: display } });
}

test('an edit survives closing the program without saving', async (t) => {
  const display = await startDisplay();
  const user = new DesktopUser();
  const running = [];
  t.after(async () => {
    await Promise.all(running.map((program) => program.stop()));
    await display.close();
    user.remove();
  });
  const launch = (...args) => {
    const program = user.launch(...args);
    running.push(program);
    return program;
  };
  const mainReport = (starts, ready, what) =>
    user.waitForReport((r) => r.origin === 'ravik://localhost' && r.starts === starts && r.live && ready(r.live), what);

  const file = user.writeFile('werk.zarni', JSON.stringify({ vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] }));
  const first = launch(PROBE_PROGRAM, [file], { display: display.display });
  const opened = await mainReport(1, (live) => live.places.addButton, 'the add button');
  assert.deepEqual(opened.project, { name: 'Werkstück', objects: 0, isStartDocument: true });

  await clickAt(display.display, opened.live.places.addButton);
  const menu = await mainReport(1, (live) => live.places.addCube, 'the add menu');
  await clickAt(display.display, menu.live.places.addCube);
  await mainReport(1, (live) => live.types && live.types.length === 1, 'the cube in the project');

  assert.deepEqual(await first.stop(), { code: 0, signal: null });
  const again = launch(PROBE_PROGRAM, [], { display: display.display });
  const restarted = await mainReport(2, () => true, 'the page of the new start');
  assert.deepEqual(restarted.project, { name: 'Werkstück', objects: 1, isStartDocument: true });
  assert.deepEqual(restarted.live.types, ['cube']);
  assert.deepEqual(restarted.errors, []);
  assert.deepEqual(restarted.alerts, []);
  assert.deepEqual(await again.stop(), { code: 0, signal: null });
});
