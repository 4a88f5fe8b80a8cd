// A child's keychain made of flat shapes, exported as a user exports it (the export menu and a row's
// export menu clicked): the file is written as flat shapes are written, a plate 0.001 mm thin,
// which admesh reads back, and a notice names the keychain and the way to a printable body; on the
// geometry engine's road and on the page's own. A plate under the keychain, chosen with the mouse,
// makes the project printable, and the notice stays away.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { testOutputPath } from '../../support/page.mjs';
import { objectOf, projectOf, openProject, row } from '../panel/panel-page.mjs';
import { openMenuEntry, waitFor, ENTRY, ADD_BUTTON } from '../menu/menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const KEYCHAIN = projectOf([
  objectOf('rectangle', 'vidR', { name: 'Anhänger', visible: false, size: { x: 40, y: 20, corners: 3 } }),
  objectOf('circle', 'vidC', { name: 'Loch', visible: false, move: { x: 15, y: 10, rotate: 0 }, size: { diameter: 5, segments: 0 } }),
  objectOf('merge2d', 'vidK', { name: 'Schlüsselanhänger', union: ['vidR'], subtract: ['vidC'], intersect: [] }),
], { name: 'Anhaenger' });
const FLAT_NOTICE = 'Zu dünn zum Drucken (dünner als 0,1 mm): „Schlüsselanhänger“. Eine flache Form wird als Folie von 0,001 mm ' +
  'geschrieben; „Platte“ oder eine Höhe macht sie druckbar.';

const noticeLines = (page) => page.evaluate(() => {
  const box = document.getElementById('quvo-notice-box');
  return box ? box.textContent.split('\n') : [];
});
// The notice's close button, clicked; the box is gone after it.
async function closeNotice(page) {
  await page.click('#quvo-notice-box .quvo-notice-close');
  await page.locator('#quvo-notice-box').waitFor({ state: 'detached' });
}

async function openEnginePage(project) {
  const page = await session.newPage();
  page.setDefaultTimeout(120000);
  await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(project) }));
  await page.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(page);
  await page.waitForFunction(() => QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' && QUVO3D.threem && QUVO3D.threem.getObject('vidK'), null, { timeout: 120000 });
  return page;
}

// Clicks the export and answers its saved file, waiting until the export's own notice has gone.
async function exported(page, start) {
  const download = page.waitForEvent('download', { timeout: 240000 });
  await start();
  const file = await download;
  const target = testOutputPath(`flat-${file.suggestedFilename()}`);
  await file.saveAs(target);
  await waitFor(async () => !(await noticeLines(page)).some((line) => / wird erstellt …$/.test(line)), 'the end of the busy line');
  return target;
}

const fromMenu = (page, label) => async () => {
  await openMenuEntry(page, ENTRY.export);
  await page.click(`#wydropdown li:text-is("${label}")`);
};

// The extents of an STL as admesh reads them.
function admeshExtents(file) {
  const report = execFileSync('admesh', [file], { encoding: 'utf8' });
  const axis = (name) => {
    const match = new RegExp(`Min ${name} = \\s*(-?[\\d.]+), Max ${name} = \\s*(-?[\\d.]+)`).exec(report);
    return Number(match[2]) - Number(match[1]);
  };
  return { x: axis('X'), y: axis('Y'), z: axis('Z') };
}

test('the flat keychain is written as a film and named, from the export menu and from its row', async () => {
  const page = await openEnginePage(KEYCHAIN);
  const stl = await exported(page, fromMenu(page, 'STL'));
  assert.deepEqual(await noticeLines(page), [FLAT_NOTICE]);
  const extents = admeshExtents(stl);
  assert.ok(Math.abs(extents.x - 40) < 0.01 && Math.abs(extents.y - 20) < 0.01, JSON.stringify(extents));
  assert.ok(Math.abs(extents.z - 0.001) < 1e-4, `the plate of a flat shape, ${extents.z} mm`);
  fs.rmSync(stl);
  await closeNotice(page);

  for (const [label, name] of [['OBJ', 'Anhaenger_mesh.zip'], ['3MF', 'Anhaenger.3mf']]) {
    const file = await exported(page, fromMenu(page, label));
    assert.ok(file.endsWith(name), file);
    assert.deepEqual(await noticeLines(page), [FLAT_NOTICE], label);
    fs.rmSync(file);
    await closeNotice(page);
  }

  const own = await exported(page, async () => {
    await row(page, 'vidK').locator('.head .title').click();
    await row(page, 'vidK').locator('.icon-row .i-btn[data-sub="X"]').click();
    await row(page, 'vidK').locator('.x-action-buttons .x-action-btn.export-stl-btn').click();
    await row(page, 'vidK').locator('.x-action-buttons .x-action-btn.export-stl-btn + nav li', { hasText: '2 Multipoints' }).click();
  });
  assert.deepEqual(await noticeLines(page), [FLAT_NOTICE], 'the row\'s own export');
  assert.ok(Math.abs(admeshExtents(own).z - 0.001) < 1e-4);
  fs.rmSync(own);
  assert.deepEqual(page.errors, []);
  await page.close();

  // The page's own generation writes the same film and says the same.
  const pageRoad = await openProject(session, KEYCHAIN);
  const file = await exported(pageRoad, fromMenu(pageRoad, 'STL'));
  assert.deepEqual(await noticeLines(pageRoad), [FLAT_NOTICE]);
  assert.ok(Math.abs(admeshExtents(file).z - 0.001) < 1e-4);
  fs.rmSync(file);
  assert.deepEqual(pageRoad.errors, []);
  await pageRoad.close();
});

test('a plate under the keychain, chosen by mouse, makes it printable: no notice', async () => {
  const page = await openEnginePage(KEYCHAIN);
  await page.click(ADD_BUTTON);
  await page.hover('.addmenu-cat[data-category="2d"]');
  await page.click('.addmenu-submenu[data-category="2d"] li[data-type="plate"]');
  const plate = await page.evaluate(() => QUVO3D.tabs.tab1.file.objects.at(-1).vid);
  await row(page, plate).locator('.i-btn[data-sub="outershell"]').click();
  await row(page, plate).locator('.subpanel[data-sub="outershell"] .objbar', { hasText: 'Schlüsselanhänger' }).click();
  const file = await exported(page, fromMenu(page, 'STL'));
  assert.deepEqual(await noticeLines(page), []);
  assert.ok(admeshExtents(file).z > 1, 'a body of the plate\'s height');
  fs.rmSync(file);
  assert.deepEqual(page.errors, []);
  await page.close();
});
