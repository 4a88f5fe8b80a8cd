// Projects larger than the program opens, brought in as a user does: chosen through Open in the main
// menu (one over the object bound, one over the size bound, which the page must refuse without
// reading it), and dropped onto the page. Each is refused at once with the figures in the user's
// words, the open project stays as it was, and the page goes on answering clicks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser } from '../../support/browser.mjs';
import { testOutputPath } from '../../support/page.mjs';
import { objectOf, projectOf, openProject, openMenuEntry, rowVids, collectAlerts, waitFor, MENU_BUTTON, ENTRY } from './menu-page.mjs';
import { dropOnView } from '../../support/drop.mjs';

const MOST_OBJECTS = 50000;
const MOST_MB = 128;

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// One object more than the program opens, as small as a cube's record can be.
function overBoundText() {
  const objects = Array.from({ length: MOST_OBJECTS + 1 }, (unused, i) => ({ vid: `vidC${i}`, type: 'cube', name: `Würfel ${i}` }));
  return JSON.stringify(projectOf(objects, { vid: 'vidViele', name: 'Viele' }));
}

const OLD_PROJECT = projectOf([objectOf('cube', 'vidOld'), objectOf('sphere', 'vidBall')], { name: 'Alt' });

async function markOpenProject(page) {
  await page.evaluate(() => { window.openBefore = QUVO3D.tabs.tab1; window.textBefore = JSON.stringify(QUVO3D.tabs.tab1.file); });
}

// The open project is the same record with the same content, its rows and name as before, and the
// page still opens its menu on a click.
async function assertUnchanged(page) {
  assert.equal(await page.evaluate(() => window.openBefore === QUVO3D.tabs.tab1), true);
  assert.equal(await page.evaluate(() => window.textBefore === JSON.stringify(QUVO3D.tabs.tab1.file)), true);
  assert.deepEqual(await rowVids(page), ['vidBall', 'vidOld']);
  assert.equal(await page.textContent('#appBrand'), 'Alt');
  await page.click(MENU_BUTTON);
  await page.locator('#mainmenu').waitFor({ state: 'visible' });
  await page.keyboard.press('Escape');
}

async function openThroughMenu(page, files) {
  const chooser = page.waitForEvent('filechooser');
  await openMenuEntry(page, ENTRY.open);
  await (await chooser).setFiles(files);
}

test('Open refuses a project over the bound by its object count, and a huge file by its size unread', async () => {
  const page = await openProject(session, OLD_PROJECT);
  const alerts = collectAlerts(page);
  await waitFor(async () => (await rowVids(page)).length === 2, 'the old rows');
  await markOpenProject(page);

  await openThroughMenu(page, { name: 'viele.zarni', mimeType: 'application/json', buffer: Buffer.from(overBoundText()) });
  await waitFor(async () => alerts.length > 0, 'the refusal');
  assert.deepEqual(alerts, [`Fehler beim Öffnen der Datei: zu groß zum Öffnen: ${MOST_OBJECTS + 1} Objekte, ZARNI3D öffnet höchstens ${MOST_OBJECTS}`]);
  await assertUnchanged(page);

  // Zero bytes that take no room on disk: read, they would be refused as no text.
  const huge = testOutputPath('project-bound-huge.zarni');
  fs.writeFileSync(huge, '');
  fs.truncateSync(huge, MOST_MB * 2 ** 20 + 1);
  try {
    alerts.length = 0;
    await openThroughMenu(page, huge);
    await waitFor(async () => alerts.length > 0, 'the refusal by size');
    assert.deepEqual(alerts, [`Fehler beim Öffnen der Datei: zu groß zum Öffnen: ${MOST_MB + 1} MB, ZARNI3D öffnet Projekte bis ${MOST_MB} MB`]);
  } finally {
    fs.rmSync(huge);
  }
  await assertUnchanged(page);
  assert.ok(page.errors.every((error) => error.startsWith('Failed to open file:')), page.errors.join('\n'));
  await page.close();
});

test('a dropped project over the bound is refused with a notice, and the open project stays', async () => {
  const page = await openProject(session, OLD_PROJECT);
  await waitFor(async () => (await rowVids(page)).length === 2, 'the old rows');
  await markOpenProject(page);
  await dropOnView(page, [{ name: 'viele.zarni', text: overBoundText() }]);
  await page.waitForFunction(() => /viele\.zarni/.test((document.getElementById('quvo-notice-box') || {}).textContent || ''));
  assert.match(await page.textContent('#quvo-notice-box'),
    new RegExp(`„viele\\.zarni“ wurde nicht importiert \\(zu groß zum Öffnen: ${MOST_OBJECTS + 1} Objekte, ZARNI3D öffnet höchstens ${MOST_OBJECTS}\\)`));
  await assertUnchanged(page);
  assert.deepEqual(page.errors, []);
  await page.close();
});
