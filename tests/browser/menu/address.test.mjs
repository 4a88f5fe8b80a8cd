// Opening a project from an address typed into the options menu's address field: a project of the
// page's own origin opens and its address is kept for the next start; an address of another origin
// is refused before anything is fetched; a reply that is not a project, or not OK, is refused with an
// alert and the open project stays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, openDocument, rowVids, collectAlerts, waitFor } from './menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const OTHER = projectOf([objectOf('cube', 'vidX'), objectOf('plate', 'vidPlate', { size: { depth: 5, faseBottomOuter: 1 } })],
  { vid: 'vidOther', name: 'Anderes' });

// Types the address into the field and presses Enter, as a user does. The options menu's own button
// belongs to the view settings; the test shows the menu itself.
async function typeAddress(page, address) {
  await page.evaluate(() => { document.getElementById('opt-dropdown').style.display = 'block'; });
  await page.fill('#opt-load-url', '');
  await page.click('#opt-load-url');
  await page.keyboard.type(address);
  await page.keyboard.press('Enter');
}

test('a project at an address of the page opens and its address is kept; other addresses and replies are refused', async (t) => {
  const page = await openProject(session, projectOf([objectOf('sphere', 'vidOld')]));
  const alerts = collectAlerts(page);
  const replies = new Map([
    ['anderes.zarni', { status: 200, body: JSON.stringify(OTHER) }],
    ['liste.zarni', { status: 200, body: '[]' }],
    ['leer.zarni', { status: 200, body: '{}' }],
    ['zahl.zarni', { status: 200, body: '5' }],
    ['kaputt.zarni', { status: 200, body: '{"vid": ' }],
    ['nichts.zarni', { status: 200, body: '' }],
    ['fehlt.zarni', { status: 404, body: 'nicht da' }],
  ]);
  const requested = [];
  page.on('request', (request) => requested.push(request.url()));
  await page.route(/\/(\w+\.zarni)$/, (route) => {
    const reply = replies.get(new URL(route.request().url()).pathname.slice(1));
    if (!reply) return route.fallback();
    return route.fulfill({ status: reply.status, contentType: 'application/json', body: reply.body });
  });

  await typeAddress(page, 'anderes.zarni');
  await waitFor(async () => (await rowVids(page)).includes('vidX'), 'the project from the address');
  assert.deepEqual(await rowVids(page), ['vidPlate', 'vidX']);
  assert.equal(await page.textContent('#appBrand'), 'Anderes');
  assert.equal((await openDocument(page)).vid, 'vidOther');
  assert.equal(await page.evaluate(() => QUVO3D.hash.get('url')), 'anderes.zarni');
  assert.deepEqual(alerts, []);

  const cases = [
    ['another origin', 'http://127.0.0.2:9/fremd.zarni', 'URL nicht erlaubt (nur eigene Domain / lokale Dateien): http://127.0.0.2:9/fremd.zarni'],
    ['a script address', 'javascript:alert(1)', 'URL nicht erlaubt (nur eigene Domain / lokale Dateien): javascript:alert(1)'],
    ['a list', 'liste.zarni', 'Fehler beim Laden: keine Projektdatei'],
    ['a record without objects', 'leer.zarni', 'Fehler beim Laden: keine Projektdatei'],
    ['a number', 'zahl.zarni', 'Fehler beim Laden: keine Projektdatei'],
    ['no JSON', 'kaputt.zarni', 'Fehler beim Laden: die Datei ist abgeschnitten oder beschädigt'],
    ['an empty reply', 'nichts.zarni', 'Fehler beim Laden: die Datei ist leer'],
    ['a reply that is not OK', 'fehlt.zarni', 'Fehler beim Laden: HTTP 404'],
  ];
  for (const [name, address, expected] of cases) {
    await t.test(name, async () => {
      await page.evaluate(() => { window.openBefore = QUVO3D.tabs.tab1; });
      alerts.length = 0;
      requested.length = 0;
      await typeAddress(page, address);
      await waitFor(async () => alerts.length > 0, 'the alert');
      if (typeof expected === 'string') assert.equal(alerts[0], expected);
      else assert.match(alerts[0], expected);
      assert.equal(await page.evaluate(() => window.openBefore === QUVO3D.tabs.tab1), true);
      assert.deepEqual(await rowVids(page), ['vidPlate', 'vidX']);
      assert.equal(await page.evaluate(() => QUVO3D.hash.get('url')), 'anderes.zarni', 'the kept address stays');
      if (typeof expected === 'string' && expected.startsWith('URL nicht erlaubt')) assert.deepEqual(requested.filter((url) => url.includes('fremd')), [], 'nothing is fetched');
    });
  }
  // The address loader takes the file as it is; only a file that is opened is cleaned.
  assert.equal((await openDocument(page)).objects[1].size.faseBottomOuter, 1);
  assert.ok(page.errors.every((error) => /status of 404/.test(error)), page.errors.join('\n'));
  await page.close();
});
