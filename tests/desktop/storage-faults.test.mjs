// What the program keeps of a project by itself when its storage lets it down, on the desktop: a disk
// that runs full while the user works is told with the way out, and once the user has made room the
// next edit is kept again; a remembered project that cannot be read is told at the next start, and
// the state with the user's objects still waits under "Letzte Dateien" instead of being replaced by
// the start document; a storage file that the web view had to throw away is told as a missing state;
// and a project too large for "Letzte Dateien" is told while the entries already there stay.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { IDENTIFIER, PROBE_PROGRAM, mainPageReport, startAndAddCube, waitFor, xInput, desktopSession } from '../support/desktop.mjs';

// The web view's storage file of the main page, under the home `home`.
function storageFile(home) {
  return path.join(home, '.local', 'share', IDENTIFIER, 'localstorage', 'ravik_localhost_0.localstorage');
}

// Waits until no process of the program runs with the home `home` any more (the web view's
// processes may write a moment after the program has ended).
async function programGone(home) {
  const ours = (pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`);
    } catch {
      return false;
    }
  };
  await waitFor(() => !fs.readdirSync('/proc').some((name) => /^\d+$/.test(name) && ours(name)), { what: 'the program\'s processes to end', timeout: 30000 });
}

// The user's clicks on the places the page of launch `starts` reports.
function pointer(user, x, starts, origin) {
  const place = async (name) => (await mainPageReport(user, starts, (view) => view.places[name], `the place of ${name}`)).view.places[name];
  return {
    place,
    async click(...names) {
      for (const name of names) await x.click(origin, await place(name));
    },
  };
}

// The lines the page of launch `starts` has shown in its notices so far, once `accept` takes them.
function noticesOf(user, starts, accept, what) {
  return waitFor(() => {
    const report = user.reports().find((r) => r.origin === 'ravik://localhost' && r.starts === starts && r.loaded);
    return report && accept(report.notices) ? report.notices : null;
  }, { what, timeout: 60000 });
}

test('a disk that runs full is told with the way out, and the next edit after making room is kept', async (t) => {
  if (process.getuid() !== 0) {
    t.skip('mounting a small disk as the home folder needs root');
    return;
  }
  // Unmounted lazily first of all at the end, while the program may still hold files there, so that
  // the user's folder can be removed after it.
  let disk = null;
  t.after(() => {
    if (disk) spawnSync('umount', ['-l', disk]);
  });
  const session = await desktopSession(t);
  const { display, user, launch } = session;
  disk = path.join(user.root, 'disk');
  fs.mkdirSync(disk);
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=4m,mode=0700', 'tmpfs', disk]);
  // The home folder is the small disk; the probe's reports go to a cache folder elsewhere.
  const env = { HOME: disk, XDG_CACHE_HOME: path.join(user.home, '.cache') };
  const x = xInput(display.display);
  const project = { vid: 'vidWerk', name: 'Werkstück', lastmodify: 1, objects: [] };
  const { program, mainWindow } = await startAndAddCube(session, x, project, { env });
  await mainPageReport(user, 1, (view) => view.remembered === 1, 'the cube in storage');
  const user1 = pointer(user, x, 1, await x.origin(mainWindow));

  // Something else fills the disk; the user adds a second cube.
  const filler = path.join(disk, 'filler');
  spawnSync('dd', ['if=/dev/zero', `of=${filler}`, 'bs=64k']);
  await user1.click('addButton', 'addCube');
  const told = await noticesOf(user, 1, (lines) => lines.some((line) => line.startsWith('Auf dem Datenträger ist kein Platz mehr frei')), 'the full disk told');
  assert.ok(told.includes('Auf dem Datenträger ist kein Platz mehr frei: „Werkstück“ wird nicht mehr von selbst gesichert. ' +
    'Bitte Platz schaffen oder das Projekt als Datei auf einem anderen Datenträger speichern.'), told.join('\n'));

  // The user makes room and adds a third cube: that state is kept, and the next start shows it.
  fs.rmSync(filler);
  await user1.click('addButton', 'addCube');
  await mainPageReport(user, 1, (view) => view.remembered === 3, 'the third cube in storage');
  assert.deepEqual(await program.stop(), { code: 0, signal: null });
  const again = launch(PROBE_PROGRAM, [], { display: display.display, env });
  const restarted = await mainPageReport(user, 2, (view) => view.document, 'the page of the new start');
  assert.equal(restarted.project.name, 'Werkstück');
  assert.deepEqual(restarted.view.document.objects.map((object) => object.type), ['cube', 'cube', 'cube']);
  assert.deepEqual(restarted.errors, []);
  assert.deepEqual(await again.stop(), { code: 0, signal: null });
  await programGone(disk);
  execFileSync('umount', [disk]);
  disk = null;
});

test('a remembered project that cannot be read is told, its objects wait under "Letzte Dateien"; lost storage files are told', async (t) => {
  const session = await desktopSession(t);
  const { display, user, launch } = session;
  const x = xInput(display.display);
  // A first start without a file shows the start document; the user adds a cube to it.
  const first = launch(PROBE_PROGRAM, [], { display: display.display });
  const opened = await mainPageReport(user, 1, (view) => view.places.addButton && view.document, 'the start document');
  assert.equal(opened.project.isStartDocument, true);
  const [mainWindow] = await x.windows();
  const origin = await x.origin(mainWindow);
  await pointer(user, x, 1, origin).click('addButton', 'addCube');
  const count = opened.view.document.objects.length + 1;
  const added = await mainPageReport(user, 1, (view) => view.remembered === count, 'the cube in storage');
  assert.deepEqual(await first.stop(), { code: 0, signal: null });

  // The next start finds the remembered project spoiled: it says so and shows the start document,
  // of the same project as the spoiled one.
  const second = launch(PROBE_PROGRAM, [], { display: display.display, env: { QUVO_PROBE_SPOIL_REMEMBERED: '1' } });
  const user2 = pointer(user, x, 2, origin);
  await mainPageReport(user, 2, (view) => view.places.menuButton && view.document, 'the page of the second start');
  await noticesOf(user, 2, (lines) => lines.includes('Der zuletzt gespeicherte Stand konnte nicht wiederhergestellt werden (keine Projektdatei).'),
    'the unreadable project told');
  // The state with the cube is still listed, as left, and opens again with its cube.
  await user2.click('menuButton', 'historyEntry', 'leftEntry');
  const back = await mainPageReport(user, 2, (view) => view.document && view.document.objects.length === count, 'the left state opened again');
  assert.deepEqual(back.view.document.objects.map((object) => object.vid), added.view.document.objects.map((object) => object.vid));
  assert.deepEqual(back.errors, []);
  await mainPageReport(user, 2, (view) => view.remembered === count, 'the reopened state in storage');
  assert.deepEqual(await second.stop(), { code: 0, signal: null });

  // The storage file is damaged past reading (its journal, if one was left, lost): the web view
  // starts over with an empty storage, the page shows the start document and tells that the state
  // last kept is missing.
  await programGone(user.home);
  const file = storageFile(user.home);
  const bytes = fs.readFileSync(file);
  bytes.fill(0, 0, 100);
  fs.writeFileSync(file, bytes);
  fs.rmSync(`${file}-wal`, { force: true });
  fs.rmSync(`${file}-shm`, { force: true });
  for (const name of fs.readdirSync(user.cacheDir).filter((entry) => entry.startsWith('probe-'))) fs.rmSync(path.join(user.cacheDir, name));
  const third = launch(PROBE_PROGRAM, [], { display: display.display });
  const fresh = await mainPageReport(user, 1, (view) => view.document, 'the page after the damaged storage');
  assert.equal(fresh.project.isStartDocument, true);
  const lines = await noticesOf(user, 1, (shown) => shown.some((line) => line.startsWith('Der zuletzt gesicherte Stand von „Neues Projekt“')), 'the missing state told');
  assert.ok(lines.some((line) => line.endsWith('fehlt im Speicher des Programms: Er wurde nicht fertig geschrieben (etwa weil der Datenträger voll war), ' +
    'oder die Dateien des Speichers wurden beschädigt. Was sich lesen ließ, ist geöffnet oder steht unter „Letzte Dateien“.')), lines.join('\n'));
  assert.deepEqual(await third.stop(), { code: 0, signal: null });
});

test('a project too large for "Letzte Dateien" is told, and the entries there stay', async (t) => {
  const session = await desktopSession(t);
  const { display, user, launch } = session;
  const x = xInput(display.display);
  const small = user.writeFile('anfang.zarni', JSON.stringify({ vid: 'vidAnfang', name: 'Anfang', lastmodify: 1, objects: [{ vid: 'vidWuerfel', type: 'cube', name: 'Würfel' }] }));
  const first = launch(PROBE_PROGRAM, [small], { display: display.display });
  await mainPageReport(user, 1, (view) => view.remembered === 1, 'the small project in storage');
  assert.deepEqual(await first.stop(), { code: 0, signal: null });

  // A project with a photo of 1.5 million characters attached: it fits the storage once, as the open
  // project, but not a second time beside it.
  const large = user.writeFile('gross.zarni', JSON.stringify({
    vid: 'vidGross', name: 'Großes Projekt', lastmodify: 2, objects: [{ vid: 'vidKasten', type: 'cube', name: 'Kasten' }],
    attachments: [{ vid: 'vidFoto', name: 'Foto.png', filetype: 'image/png', content: 'A'.repeat(1500000) }],
  }));
  const second = launch(PROBE_PROGRAM, [large], { display: display.display });
  await mainPageReport(user, 2, (view) => view.places.menuButton && view.document && view.document.name === 'Großes Projekt', 'the large project');
  await noticesOf(user, 2, (lines) => lines.includes('„Großes Projekt“ ist zu groß für „Letzte Dateien“ und wird dort nicht aufbewahrt; ' +
    'als offenes Projekt wird es weiter gesichert. Bitte als Datei speichern, um diesen Stand aufzubewahren.'), 'the project too large for the history told');
  const [mainWindow] = await x.windows();
  await pointer(user, x, 2, await x.origin(mainWindow)).click('menuButton', 'historyEntry');
  const listed = await mainPageReport(user, 2, (view) => view.dropdown.length > 0, '"Letzte Dateien"');
  assert.deepEqual(listed.view.dropdown.map((entry) => entry.text.split(' · ')[0]), ['Anfang']);
  assert.deepEqual(await second.stop(), { code: 0, signal: null });
});
