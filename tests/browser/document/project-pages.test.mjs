// The page written with a project inside opens that project and writes itself again, whatever the
// project's name holds; and a user steps two levels into nested projects and back out by the bar's
// button, while exports keep taking the root project.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row } from '../panel/panel-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const HOSTILE_NAME = 'Kanne</script><!--$\'$&$`<script>window.__pwned=1</script>';

async function downloaded(page, action) {
  const [download] = await Promise.all([page.waitForEvent('download'), action()]);
  const file = await download.path();
  const text = fs.readFileSync(file, 'utf8');
  await download.delete();
  return { name: download.suggestedFilename(), text };
}

// Opens a written page as a user's browser would open the file, from an address of its own.
async function openWrittenPage(text) {
  const page = await session.newPage();
  await page.route(/\/written\.html$/, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: text }));
  await page.goto(session.url + 'written.html');
  await waitForStart(page);
  return page;
}

test('the page written with a hostile project name opens that project and writes itself again', async () => {
  const project = projectOf([
    objectOf('cube', 'vidCube', { name: '$& </script> $\'' }),
    objectOf('parameter', 'vidP', { name: '<!-- p', value: { value: 2, min: 0, max: 5 } }),
  ], { name: HOSTILE_NAME });
  const page = await openProject(session, project);
  const first = await downloaded(page, () => page.evaluate(() => QUVO3D.doc.exportHTML()));
  assert.match(first.text, /^<!DOCTYPE html>/);
  assert.ok(!first.text.includes('data-addon'), 'no addons in the written page');
  await page.close();

  const written = await openWrittenPage(first.text);
  assert.equal(await written.locator('#appBrand').textContent(), HOSTILE_NAME);
  assert.equal(await row(written, 'vidCube').locator('.head .title').textContent(), '$& </script> $\'');
  assert.equal(await written.evaluate(() => window.__pwned), undefined);
  const reopened = await written.evaluate(() => JSON.parse(JSON.stringify(QUVO3D.tabs.tab1.file)));
  assert.deepEqual(reopened, project);

  const second = await downloaded(written, () => written.evaluate(() => QUVO3D.doc.exportHTML()));
  assert.equal(second.text, first.text, 'the written page writes the same page again');
  assert.deepEqual(written.errors.filter((error) => !/Failed to load resource/.test(error)), []);
  await written.close();
});

function nested(name, objects, attachments = []) {
  return { vid: `vid${name}`, fileformat: 'quvo3d', name, visible: true, objects, attachments };
}

test('two levels into nested projects and back by the bar, with exports of the root throughout', async () => {
  const inner = nested('Innen', [objectOf('sphere', 'vidInnerSphere')]);
  const middle = nested('Mitte', [objectOf('cylinder', 'vidMiddleCylinder')],
    [{ vid: 'vidAttInner', filename: 'innen.zarni', filetype: 'quvo', content: inner }]);
  const project = projectOf([objectOf('cube', 'vidRootCube')], {
    attachments: [
      { vid: 'vidAttMiddle', filename: 'mitte.zarni', filetype: 'quvo', content: middle },
      { vid: 'vidAttPng', filename: 'bild.png', filetype: 'image/png', content: '' },
    ],
  });
  const page = await openProject(session, project);
  const bar = page.locator('#docnav-bar');
  assert.equal(await bar.isVisible(), false);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.accept(); });

  // The attachments panel and the include picker, which offer the way in, come later; the step in
  // is called as they will call it, from an element of the tab.
  const enter = (vid) => page.evaluate((attachmentVid) => QUVO3D.docnav.enter(document.getElementById('elementList'), attachmentVid), vid);
  await enter('vidAttPng');
  assert.deepEqual(dialogs, ['Dieses Attachment kann nicht bearbeitet werden (kein gültiges .zarni).']);
  assert.equal(await page.evaluate(() => QUVO3D.docnav.getDepth()), 0);

  await enter('vidAttMiddle');
  assert.equal(await page.locator('#appBrand').textContent(), 'mitte.zarni');
  assert.equal(await row(page, 'vidMiddleCylinder').count(), 1);
  assert.equal(await row(page, 'vidRootCube').count(), 0);
  assert.equal(await bar.locator('.docnav-back-btn').textContent(), '← Testprojekt');

  await enter('vidAttInner');
  assert.equal(await page.evaluate(() => QUVO3D.docnav.getDepth()), 2);
  assert.equal(await bar.locator('.docnav-back-btn').textContent(), '← Mitte', 'the bar names the first nested project');
  assert.equal(await row(page, 'vidInnerSphere').count(), 1);

  // An edit inside lands in the root document's attachment itself.
  await row(page, 'vidInnerSphere').locator('.head .title').click();
  await row(page, 'vidInnerSphere').locator('.head .edit-icon').click();
  await page.keyboard.type('!');
  const exported = await downloaded(page, () => page.evaluate(() => QUVO3D.doc.exportJSON()));
  assert.equal(exported.name, 'Testprojekt.json');
  const root = JSON.parse(exported.text);
  assert.equal(root.vid, 'vidDocument', 'exports take the root project');
  assert.equal(root.attachments[0].content.attachments[0].content.objects[0].name, `${inner.objects[0].name}!`);

  await bar.locator('.docnav-back-btn').click();
  assert.equal(await page.locator('#appBrand').textContent(), 'Mitte');
  assert.equal(await bar.locator('.docnav-back-btn').textContent(), '← Testprojekt');
  await bar.locator('.docnav-back-btn').click();
  assert.equal(await page.locator('#appBrand').textContent(), 'Testprojekt');
  assert.equal(await bar.isVisible(), false);
  assert.equal(await bar.innerHTML(), '');
  assert.equal(await row(page, 'vidRootCube').count(), 1);
  assert.equal(await page.evaluate(() => QUVO3D.tabs.tab1.file.vid), 'vidDocument');
  assert.deepEqual(page.errors.filter((error) => !/Failed to load resource/.test(error)), []);
  await page.close();
});
