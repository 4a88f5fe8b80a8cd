// Projects larger than the program opens, handed over on the command line of a later launch: one of
// more objects than the bound, and one larger than the size bound (zero bytes taking no room, which
// the shell must refuse by its size without reading). Each is refused at once with a message of the
// main window, no window opens for it, and the main window's project stays; standard error names the
// figures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PROBE_PROGRAM, PROGRAM, xInput, desktopSession, waitFor } from '../support/desktop.mjs';

const MOST_OBJECTS = 50000;
const MOST_BYTES = 128 * 2 ** 20;

test('a later launch handing over a project over the bound is refused with a message and changes nothing', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const x = xInput(display.display);
  const file = user.writeFile('werk.zarni', JSON.stringify({ vid: 'vidWerk', name: 'Werkstück', objects: [{ vid: 'vidA', type: 'cube' }] }));
  const first = launch(PROBE_PROGRAM, [file], { display: display.display });
  const loaded = await user.waitForReport((r) => r.origin === 'ravik://localhost', 'the page of main');
  assert.equal(loaded.project.name, 'Werkstück');
  const [mainWindow] = await x.windows();
  const known = [mainWindow];

  const objects = Array.from({ length: MOST_OBJECTS + 1 }, (unused, i) => ({ vid: `vidC${i}`, type: 'cube' }));
  const many = user.writeFile('viele.zarni', JSON.stringify({ vid: 'vidViele', name: 'Viele', objects }));
  const huge = user.writeFile('riesig.zarni', '');
  fs.truncateSync(huge, MOST_BYTES + 1);
  const refused = [
    [many, `${MOST_OBJECTS + 1} objects, more than ${MOST_OBJECTS}`],
    [huge, `${MOST_BYTES + 1} bytes, more than ${MOST_BYTES}`],
  ];
  for (const [handed] of refused) {
    const later = user.launch(PROGRAM, [handed], { display: display.display });
    assert.deepEqual(await later.exited, { code: 0, signal: null }, handed);
    const message = await x.newWindow(known, `the message about ${path.basename(handed)}`);
    assert.equal(await x.owner(message), mainWindow);
    await x.focus(message);
    await x.key('Return');
    await waitFor(async () => !(await x.windows()).includes(message), { what: 'the message to close', timeout: 20000 });
  }

  const lines = first.stderr.split('\n').filter((line) => line.startsWith('UI_openfile: '));
  assert.deepEqual(lines.slice(1), refused.map(([handed, detail]) => `UI_openfile: ${handed} nicht lesbar: ${detail}`));
  assert.deepEqual(await x.windows(), [mainWindow], 'no window besides main');
  const reports = user.reports();
  assert.deepEqual(reports.map((r) => r.origin), ['ravik://localhost'], 'no page besides the one of main');
  assert.equal(reports[0].view.document.name, 'Werkstück');
  assert.deepEqual(reports[0].view.document.objects.map((object) => object.vid), ['vidA']);
  assert.deepEqual(await first.stop(), { code: 0, signal: null });
});
