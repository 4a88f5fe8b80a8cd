// The remembered project on the desktop: a user opens a project, adds a cube with the pointer in the
// add menu, closes the program without saving, starts it again and finds the cube, since the web
// view keeps the page's local storage in the application's data folder between runs. Unsaved work
// also survives a file handed over from a second launch: the state it replaced waits under
// "Letzte Dateien", from where the user opens it again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  PROBE_PROGRAM, mainPageReport, restartShowsTheCube, saveThroughDialog, startAndAddCube, waitFor, xInput, desktopSession,
} from '../support/desktop.mjs';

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

test('a handed-over file of the same project keeps the unsaved state it replaced under "Letzte Dateien"', async (t) => {
  const session = await desktopSession(t);
  const { display, user, launch } = session;
  const x = xInput(display.display);
  const project = { vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] };
  const { program: first } = await startAndAddCube(session, x, project);
  await mainPageReport(user, 1, (view) => view.remembered === 1, 'the cube in storage');
  assert.deepEqual(await first.stop(), { code: 0, signal: null });

  // A start without a file opens the remembered project, so the main window has no file yet and
  // takes the one handed over later.
  launch(PROBE_PROGRAM, [], { display: display.display });
  const reported = (what, ready) => mainPageReport(user, 2, ready, what);
  const place = async (name) => (await reported(`the place of ${name}`, (view) => view.places[name])).view.places[name];
  await reported('the remembered project', (view) => view.document && view.document.objects.length === 1);
  const [mainWindow] = await x.windows();
  const origin = await x.origin(mainWindow);

  const saved = path.join(user.root, 'werk-gespeichert.zarni');
  await saveThroughDialog(x, origin, place, saved.replace(/\.zarni$/, ''));
  await waitFor(() => {
    try {
      return JSON.parse(fs.readFileSync(saved, 'utf8')).objects.length === 1;
    } catch {
      return false;
    }
  }, { what: 'the saved file' });
  await waitFor(async () => (await x.windows()).length === 1, { what: 'the save dialog to close' });

  // An edit after saving, then the saved file from a second launch replaces it.
  await x.click(origin, await place('addButton'));
  await x.click(origin, await place('addCube'));
  const edited = await reported('the second cube', (view) => view.document && view.document.objects.length === 2);
  const handing = launch(PROBE_PROGRAM, [saved], { display: display.display });
  assert.deepEqual(await handing.exited, { code: 0, signal: null });
  await reported('the handed-over file', (view) => view.document && view.document.objects.length === 1);
  // The file went to the main window: no page of a document window started.
  assert.deepEqual(user.reports().map((r) => r.starts).sort(), [1, 2]);

  await x.click(origin, await place('menuButton'));
  await x.click(origin, await place('historyEntry'));
  await x.click(origin, await place('leftEntry'));
  const back = await reported('the left state opened again', (view) => view.document && view.document.objects.length === 2);
  assert.deepEqual(back.view.document.objects.map((object) => object.vid), edited.view.document.objects.map((object) => object.vid));
  assert.deepEqual(back.alerts, []);
  assert.deepEqual(back.errors, []);
});

test('a document window\'s project, stored as the window closes, is listed under "Letzte Dateien" of the main window', async (t) => {
  const session = await desktopSession(t);
  const { display, user, launch } = session;
  const x = xInput(display.display);
  // The autosave interval is an hour: only the pages' answers to the close store anything.
  const env = { QUVO_PROBE_AUTOSAVE_MS: '3600000' };
  const first = launch(PROBE_PROGRAM, [user.writeFile('werk.zarni', JSON.stringify({ vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] }))],
    { display: display.display, env });
  await mainPageReport(user, 1, (view) => view.places.menuButton, 'the page of main');
  const [mainWindow] = await x.windows();

  // A second launch hands over another project, which opens in a document window of its own.
  const other = user.writeFile('zweites.zarni', JSON.stringify({ vid: 'vidZweites', name: 'Zweites', lastmodify: 1, objects: [] }));
  const handing = launch(PROBE_PROGRAM, [other], { display: display.display });
  assert.deepEqual(await handing.exited, { code: 0, signal: null });
  const documentWindow = await x.newWindow([mainWindow], 'the document window');
  const inDocument = (what, ready) => mainPageReport(user, 2, ready, what);
  const place = async (name) => (await inDocument(`the place of ${name}`, (view) => view.places[name])).view.places[name];
  await inDocument('the handed-over project', (view) => view.document && view.document.name === 'Zweites');
  const documentOrigin = await x.origin(documentWindow);
  await x.click(documentOrigin, await place('addButton'));
  await x.click(documentOrigin, await place('addCube'));
  const added = await inDocument('the cube in the document window', (view) => view.document && view.document.objects.length === 1);
  await x.close(documentWindow);
  await waitFor(async () => !(await x.windows()).includes(documentWindow), { what: 'the document window to close' });

  // The main window lists the project of the closed window and opens it with its cube.
  const origin = await x.origin(mainWindow);
  const inMain = async (name) => (await mainPageReport(user, 1, (view) => view.places[name], `the place of ${name}`)).view.places[name];
  await x.click(origin, await inMain('menuButton'));
  await x.click(origin, await inMain('historyEntry'));
  const listed = await mainPageReport(user, 1, (view) => view.dropdown.some((entry) => entry.text.startsWith('Zweites')), '"Zweites" under "Letzte Dateien"');
  await x.click(origin, listed.view.dropdown.find((entry) => entry.text.startsWith('Zweites')).place);
  const opened = await mainPageReport(user, 1, (view) => view.document && view.document.name === 'Zweites', 'the project of the closed window in main');
  assert.deepEqual(opened.view.document.objects.map((object) => object.vid), added.view.document.objects.map((object) => object.vid));
  assert.deepEqual(opened.errors, []);
  assert.deepEqual(opened.alerts, []);
  assert.deepEqual(await first.stop(), { code: 0, signal: null });
});
