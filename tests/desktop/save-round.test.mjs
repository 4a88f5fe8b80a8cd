// A user's whole round in the desktop program under Xvfb, with the real mouse and keyboard: add a
// cube from the add menu, type its size, save through the native save dialog (typing the name
// without its extension), save again over the same name (the program asks first; "Abbrechen" keeps
// the file, "Ersetzen" replaces it), save over the file once it is write-protected (the program says
// so plainly, replaces nothing and offers the dialog again), export 3MF through the dialog (read back by an independent
// reader in strict mode), quit, start the program with the saved file and find the same document.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { testOutputPath } from '../support/page.mjs';
import { BUILD_DIR, PROBE_PROGRAM, waitFor, xInput, desktopSession, saveThroughDialog } from '../support/desktop.mjs';

const READ3MF = path.join(BUILD_DIR, 'test-tools', 'read3mf');
// A user's pause between clicking a field and typing into it: the click's focus lands first.
const settleInput = () => new Promise((resolve) => setTimeout(resolve, 500));

test('add, size, save, replace, export and open again', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const x = xInput(display.display);
  const folder = path.join(user.root, 'Projekte');
  fs.mkdirSync(folder);
  const saved = path.join(folder, 'box.zarni');

  // A small start project keeps the export quick.
  const startFile = user.writeFile('start.zarni', JSON.stringify({ name: 'Kiste', objects: [] }));
  const first = launch(PROBE_PROGRAM, [startFile], { display: display.display });
  // The newest view of the page of this run.
  const view = (run, what, accept) => waitFor(() => {
    const report = user.reports().find((r) => r.origin === 'ravik://localhost' && r.starts === run && r.view && accept(r.view));
    return report && report.view;
  }, { what, timeout: 60000 });
  const start = await view(1, 'the page of main', (v) => v.places.addButton && v.document && v.document.name === 'Kiste');
  const [mainWindow] = await x.windows();
  assert.equal(await x.title(mainWindow), 'ZARNI3D tuvel');
  const origin = await x.origin(mainWindow);
  const place = async (name) => (await view(1, `the place of ${name}`, (v) => v.places[name])).places[name];
  const lastObject = (v) => v.document.objects[v.document.objects.length - 1];
  const count = start.document.objects.length;

  // Clicks the new cube's width field and types once the caret shows in it: on a loaded machine the
  // page may take the click well after keys sent at once would have reached it.
  const typeIntoSize = async (digits) => {
    await x.click(origin, await place('newSizeX'));
    await x.focusUnderPointer();
    await view(1, 'the caret in the width field', (v) => v.focus && v.focus.key === 'size.x' &&
      v.focus.vid === lastObject(v).vid);
    await x.key('ctrl+a');
    await x.type(digits);
  };

  await x.click(origin, await place('addButton'));
  await x.click(origin, await place('addCube'));
  const added = await view(1, 'the added cube', (v) => v.document.objects.length === count + 1);
  assert.equal(lastObject(added).type, 'cube');
  await x.click(origin, await place('newRowTitle'));
  await settleInput();
  await typeIntoSize('25');
  await x.key('Tab');
  await view(1, 'the typed size', (v) => lastObject(v).size.x === 25);

  const saveAs = (typed) => saveThroughDialog(x, origin, place, typed);
  const savedDocument = () => JSON.parse(fs.readFileSync(saved, 'utf8'));
  // A user goes on once the dialogs have gone: while the toolkit still shows one, it holds every
  // click meant for the page (a loaded machine may write the file before the dialog is gone).
  const dialogsGone = (what) => waitFor(async () => (await x.windows()).length === 1, { what });

  await saveAs(path.join(folder, 'box'));
  await waitFor(() => fs.existsSync(saved), { what: 'the saved file' });
  const firstSave = await waitFor(() => {
    try {
      return savedDocument();
    } catch {
      return null;
    }
  }, { what: 'the whole saved file' });
  assert.equal(firstSave.objects.length, count + 1);
  assert.equal(firstSave.objects[count].size.x, 25);
  assert.deepEqual(fs.readdirSync(folder), ['box.zarni'], 'written under the filter\'s extension, nothing beside it');
  await dialogsGone('the save dialog to close');

  // Another size, then saving over the same name: the program asks first.
  await typeIntoSize('40');
  await x.key('Tab');
  const changed = await view(1, 'the second size', (v) => lastObject(v).size.x === 40);
  const withChooser = await saveAs(path.join(folder, 'box'));
  const question = await x.newWindow(withChooser, 'the question before replacing');
  assert.equal(await x.title(question), 'Datei ersetzen?');
  await x.focus(question);
  await x.key('Escape');
  // "Abbrechen" leads back to the save dialog, with the name; cancelling that writes nothing.
  const chooserAgain = await x.newWindow([...withChooser, question], 'the save dialog again');
  await x.focus(chooserAgain);
  await x.key('Escape');
  await dialogsGone('the dialogs to close');
  assert.equal(savedDocument().objects[count].size.x, 25, 'the file was not replaced');

  const again = await saveAs(path.join(folder, 'box'));
  const secondQuestion = await x.newWindow(again, 'the question once more');
  await x.focus(secondQuestion);
  await x.key('alt+e');
  await waitFor(() => {
    try {
      return savedDocument().objects[count].size.x === 40;
    } catch {
      return false;
    }
  }, { what: 'the replaced file' });
  assert.deepEqual(savedDocument(), changed.document);
  assert.deepEqual(fs.readdirSync(folder), ['box.zarni'], 'replaced in place, nothing left beside it');
  await dialogsGone('the question and the save dialog to close');

  // The file write-protected, a save over it asks no question: the program says that it cannot be
  // written, replaces nothing and shows the dialog again for another name; the user cancels it.
  const NOT_WRITABLE = '„box.zarni“ wurde nicht gespeichert: Die Datei ist schreibgeschützt oder der Ordner darf nicht beschrieben werden. ' +
    'Nichts wurde ersetzt. Bitte einen anderen Namen oder Ordner wählen.';
  const alerts = () => user.reports().find((r) => r.origin === 'ravik://localhost' && r.starts === 1).alerts;
  fs.chmodSync(saved, 0o444);
  const protectedSave = await saveAs(path.join(folder, 'box'));
  await waitFor(() => alerts().includes(NOT_WRITABLE), { what: 'the word that the file cannot be written' });
  const chooserForAnother = await x.newWindow(protectedSave, 'the save dialog for another name');
  assert.notEqual(await x.title(chooserForAnother), 'Datei ersetzen?');
  await x.focus(chooserForAnother);
  await x.key('Escape');
  await dialogsGone('the save dialog to close once more');
  assert.deepEqual(savedDocument(), changed.document, 'the write-protected file is unchanged');
  assert.deepEqual(fs.readdirSync(folder), ['box.zarni'], 'nothing written beside it');
  fs.chmodSync(saved, 0o644);

  // Export 3MF through the export menu and the dialog.
  const known = await x.windows();
  await x.click(origin, await place('menuButton'));
  await x.click(origin, await place('exportEntry'));
  await x.click(origin, await place('export3mf'));
  // The dialog opens once the page has built the file, which a loaded machine may take minutes for;
  // meanwhile a busy notice says what is being made.
  const chooser = await x.newWindow(known, 'the save dialog of the export', 240000);
  await waitFor(() => user.reports().some((r) => r.origin === 'ravik://localhost' && r.starts === 1 && r.busyNotices.includes('3MF wird erstellt …')),
    { what: 'the export\'s busy notice' });
  await x.focus(chooser);
  await x.key('ctrl+a');
  await x.type(path.join(folder, 'box-export'));
  await x.key('Return');
  const exported = path.join(folder, 'box-export.3mf');
  await waitFor(() => fs.existsSync(exported) && fs.statSync(exported).size > 0, { what: 'the exported 3MF' });
  await display.screenshot(testOutputPath('desktop-save-round.png'));
  const { stdout } = await promisify(execFile)(READ3MF, [exported, '--strict'], { maxBuffer: 64 * 1024 * 1024 });
  const model = JSON.parse(stdout);
  assert.equal(model.ok, true, model.message);
  assert.ok(model.objects.length >= 1);
  const xs = model.objects.flatMap((object) => object.vertices.map((vertex) => vertex[0]));
  assert.ok(Math.max(...xs) - Math.min(...xs) >= 40 - 1e-3, 'the exported model holds the 40 wide cube');

  const report = user.reports().find((r) => r.origin === 'ravik://localhost' && r.starts === 1);
  assert.deepEqual(report.alerts, [NOT_WRITABLE], 'no other save was refused or fell back');
  assert.deepEqual(report.errors, []);
  assert.deepEqual(await first.stop(), { code: 0, signal: null });

  // The saved file, handed to a new start of the program, is the same document.
  launch(PROBE_PROGRAM, [saved], { display: display.display });
  const reopened = await view(2, 'the saved file opened', (v) => v.document && v.document.vid === changed.document.vid);
  assert.deepEqual(reopened.document, savedDocument());
});
