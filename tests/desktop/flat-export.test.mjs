// A child's keychain of flat shapes exported in the desktop program under Xvfb, with the real mouse
// and keyboard: the export menu's STL, the native save dialog answered; the file is the plate 0.001
// mm thin that flat shapes are written as, admesh reads it, and the page's notice names the
// keychain and the way to a printable body.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { PROBE_PROGRAM, waitFor, xInput, desktopSession } from '../support/desktop.mjs';

const KEYCHAIN = {
  vid: 'vidDocument', fileformat: 'quvo3d', name: 'Anhaenger', visible: true, lastmodify: 1, attachments: [],
  objects: [
    { vid: 'vidR', type: 'rectangle', name: 'Anhänger', visible: false, color: { color: '#ff8800ff' }, move: { x: 0, y: 0, rotate: 0 },
      size: { x: 40, y: 20, corners: 3 } },
    { vid: 'vidC', type: 'circle', name: 'Loch', visible: false, color: { color: '#0088ffff' }, move: { x: 15, y: 10, rotate: 0 },
      size: { diameter: 5, segments: 0 } },
    { vid: 'vidK', type: 'merge2d', name: 'Schlüsselanhänger', visible: true, color: { color: '#ff8800ff' }, move: { x: 0, y: 0, rotate: 0 },
      union: ['vidR'], subtract: ['vidC'], intersect: [], size: { offset: 0, copies: '|*none' } },
  ],
};
const FLAT_NOTICE = /^Zu dünn zum Drucken \(dünner als 0,1 mm\): „Schlüsselanhänger“\. .*„Platte“ oder eine Höhe macht sie druckbar\.$/;

test('the flat keychain exported through the save dialog is written and named', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const x = xInput(display.display);
  const program = launch(PROBE_PROGRAM, [user.writeFile('anhaenger.zarni', JSON.stringify(KEYCHAIN))], { display: display.display });
  const view = (what, accept) => waitFor(() => {
    const report = user.reports().find((r) => r.origin === 'ravik://localhost' && r.view && accept(r.view, r));
    return report || null;
  }, { what, timeout: 120000 });
  await view('the keychain opened', (v) => v.places.menuButton && v.document && v.document.name === 'Anhaenger');
  const [mainWindow] = await x.windows();
  const origin = await x.origin(mainWindow);
  const place = async (name) => (await view(`the place of ${name}`, (v) => v.places[name])).view.places[name];

  const known = await x.windows();
  await x.click(origin, await place('menuButton'));
  await x.click(origin, await place('exportEntry'));
  await x.click(origin, await place('exportStl'));
  const chooser = await x.newWindow(known, 'the save dialog of the export', 240000);
  await x.focus(chooser);
  await x.key('ctrl+a');
  const target = path.join(user.root, 'anhaenger');
  await x.type(target);
  await x.key('Return');
  const file = `${target}.stl`;
  await waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 84, { what: 'the exported STL' });

  const report = await view('the notice', (v, r) => r.notices.some((line) => FLAT_NOTICE.test(line)));
  assert.deepEqual(report.alerts, []);
  assert.deepEqual(report.errors, []);
  const { stdout } = await promisify(execFile)('admesh', [file]);
  const z = /Min Z = \s*(-?[\d.]+), Max Z = \s*(-?[\d.]+)/.exec(stdout);
  assert.ok(Math.abs(Number(z[2]) - Number(z[1]) - 0.001) < 1e-4, `a plate 0.001 mm thin: ${z[0]}`);
  assert.match(stdout, /Number of parts\s+:\s+1\b/);
  assert.deepEqual(await program.stop(), { code: 0, signal: null });
});
