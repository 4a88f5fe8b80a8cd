// Messages on the desktop belong to the window that holds the work and carry the program's name.
// The main window holds a file; files handed over later that cannot be opened (empty, cut off, not a
// project, missing, a folder) open no window and leave the project as it is: each is refused with a
// message of the main window, titled with the program's name, while standard error has the system's
// or the parser's own text. The page's own alert and confirm come as dialogs of the main window
// with that title too (the probe page shows one of each), answered from the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PROBE_PROGRAM, PROGRAM, waitFor, xInput, desktopSession } from '../support/desktop.mjs';

test('refused hand-overs and the page\'s dialogs stay with the main window', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const x = xInput(display.display);
  const file = user.writeFile('werk.zarni', JSON.stringify({ vid: 'vidWerk', name: 'Werkstück', objects: [] }));
  const first = launch(PROBE_PROGRAM, [file], { display: display.display, env: { QUVO_PROBE_DIALOGS: '1' } });
  const loaded = await user.waitForReport((r) => r.origin === 'ravik://localhost', 'the page of main');
  assert.equal(loaded.project.name, 'Werkstück');
  const [mainWindow] = await x.windows();
  const known = [mainWindow];

  // The next dialog: titled with the program's name, a dialog of the main window; answered by a key.
  const answerDialog = async (what, key) => {
    const dialog = await x.newWindow(known, what);
    known.push(dialog);
    assert.equal(await x.title(dialog), 'ZARNI3D tuvel', what);
    assert.equal(await x.owner(dialog), mainWindow, what);
    await x.focus(dialog);
    await x.key(key);
    await waitFor(async () => !(await x.windows()).includes(dialog), { what: `${what} to close`, timeout: 20000 });
  };
  await answerDialog('the page\'s alert', 'Return');
  await answerDialog('the page\'s confirm', 'Return');
  const answered = await user.waitForReport((r) => r.dialogs, 'the confirm\'s answer');
  assert.deepEqual(answered.dialogs, { confirmed: true });

  const folder = path.join(user.root, 'ordner.zarni');
  fs.mkdirSync(folder);
  const refused = [
    [user.writeFile('leer.zarni', ''), 'empty'],
    [user.writeFile('halb.zarni', '{"name":"Halb","objects":[{"type":"cu'), /^\[json\.exception\.parse_error\.\d+\] /],
    [user.writeFile('notiz.zarni', 'Einkaufsliste'), /^\[json\.exception\.parse_error\.\d+\] /],
    [path.join(user.root, 'fehlt.zarni'), 'No such file or directory (os error 2)'],
    [folder, 'Is a directory (os error 21)'],
  ];
  for (const [handed] of refused) {
    const later = user.launch(PROGRAM, [handed], { display: display.display });
    assert.deepEqual(await later.exited, { code: 0, signal: null }, handed);
    await answerDialog(`the message about ${path.basename(handed)}`, 'Return');
  }

  const lines = first.stderr.split('\n').filter((line) => line.startsWith('UI_openfile: '));
  assert.equal(lines[0], `UI_openfile: ${file} -> Fenster main`);
  assert.equal(lines.length, 1 + refused.length);
  refused.forEach(([handed, detail], i) => {
    const prefix = `UI_openfile: ${handed} nicht lesbar: `;
    assert.ok(lines[i + 1].startsWith(prefix), lines[i + 1]);
    if (typeof detail === 'string') assert.equal(lines[i + 1], prefix + detail);
    else assert.match(lines[i + 1].slice(prefix.length), detail);
  });
  assert.deepEqual(await x.windows(), [mainWindow], 'no window besides main');
  const reports = user.reports();
  assert.deepEqual(reports.map((r) => r.origin), ['ravik://localhost'], 'no page besides the one of main');
  assert.equal(reports[0].view.document.name, 'Werkstück');
  assert.deepEqual(reports[0].alerts, []);
  assert.deepEqual(await first.stop(), { code: 0, signal: null });
});
