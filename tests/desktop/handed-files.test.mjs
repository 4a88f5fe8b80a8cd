// Files the desktop program is handed that are no ordinary project files: a FIFO and a device behind a
// ".zarni" name, on the first launch and on later ones, are refused without the program waiting on
// them (the first launch shows its page with its normal start, the running program goes on taking
// files); a project with a leading byte-order mark arrives without it and opens; a project nested
// far too deeply for the page is refused before the page sees it, and the page has its normal start
// instead of no project at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { PROBE_PROGRAM, PROGRAM, waitFor, desktopSession } from '../support/desktop.mjs';

test('FIFOs, devices, byte-order marks and deep nesting handed to the program', async (t) => {
  const { display, user, launch } = await desktopSession(t);
  const fifo = path.join(user.root, 'fifo.zarni');
  execFileSync('mkfifo', [fifo]);
  const device = path.join(user.root, 'zero.zarni');
  fs.symlinkSync('/dev/zero', device);
  const refused = (file) => `UI_openfile: ${file} nicht lesbar: not a regular file`;

  const first = launch(PROBE_PROGRAM, [fifo], { display: display.display });
  const main = await user.waitForReport((r) => r.origin === 'ravik://localhost', 'the page of main');
  assert.equal(main.pageStarted, true);
  assert.notEqual(main.project, null, 'the normal start');
  assert.deepEqual(main.events, []);
  assert.deepEqual(main.errors, []);

  for (const file of [fifo, device]) {
    const later = user.launch(PROGRAM, [file], { display: display.display });
    assert.deepEqual(await later.exited, { code: 0, signal: null }, file);
  }
  // Still answering: a real project of a later launch reaches the page of "main", which has had no
  // file yet, and its byte-order mark stays behind.
  const bom = user.writeFile('bom.zarni', '\ufeff{"name":"Mit BOM","objects":[]}');
  const later = user.launch(PROGRAM, [bom], { display: display.display });
  assert.deepEqual(await later.exited, { code: 0, signal: null });
  const opened = await user.waitForReport((r) => r.origin === 'ravik://localhost' && r.events.length > 0, 'the file in main');
  assert.deepEqual(opened.events, [{ name: 'bom.zarni', text: '{"name":"Mit BOM","objects":[]}' }]);
  await waitFor(() => first.stderr.split('\n').length >= 5, { what: 'the lines of every launch' });
  assert.equal(first.stderr, [refused(fifo), refused(fifo), refused(device), `UI_openfile: ${bom} -> Fenster main`, ''].join('\n'));
  assert.deepEqual(await first.stop(), { code: 0, signal: null });
  assert.deepEqual(user.reports().flatMap((r) => r.alerts), [], 'the page opened the project without a word');

  // 100,000 levels of lists in one project, on the command line of a new start.
  const levels = 100000;
  const deep = user.writeFile('tief.zarni', `{"name":"Tief","objects":[],"x":${'['.repeat(levels)}${']'.repeat(levels)}}`);
  const again = launch(PROBE_PROGRAM, [deep], { display: display.display });
  const restarted = await user.waitForReport((r) => r.starts === 2 && r.pageStarted, 'the page of the new start');
  assert.equal(again.stderr, `UI_openfile: ${deep} nicht lesbar: nested deeper than 1000 levels\n`);
  assert.deepEqual(restarted.alerts, []);
  assert.notEqual(restarted.project, null, 'the page has a project');
  assert.notEqual(restarted.project.name, 'Tief');
  assert.deepEqual(restarted.errors, []);
  assert.deepEqual(await again.stop(), { code: 0, signal: null });
});
