// The project cache in Chromium, used by mouse: the export menu's "App Cache" stores snapshots, the
// add menu's last category "Cache" lists them, a click inserts a snapshot's objects as a fresh copy
// (into the nested project when one is open, with view and panel showing it), a two-second press
// arms an entry without deleting it and a further click deletes it, stored ids and names stay data,
// and a storage that refuses is told and logs nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, recordTraffic, openDocument, rowVids, collectAlerts, openMenuEntry, ADD_BUTTON, ENTRY } from '../menu/menu-page.mjs';
import { CACHE_KEY, stored } from './persistence-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

const PROJECT = projectOf([
  objectOf('parameter', 'vidP', { value: { value: 4, min: 0, max: 10 } }),
  objectOf('cube', 'vidA', { size: { x: '={{vidP}}', y: 10, z: 10 } }),
  objectOf('subtract', 'vidS', { baseObjects: ['vidA'], subtractObjects: [] }),
]);

const cacheItems = (page) => page.locator('.addmenu-submenu[data-category="appcache"] li');
const cacheTexts = (page) => cacheItems(page).allTextContents();

// On a paused clock the floating menu takes its place at the next animation frame.
async function openCache(page) {
  await page.click(ADD_BUTTON);
  if (page.onPausedClock) await page.clock.runFor(100);
  await page.hover('.addmenu-cat[data-category="appcache"]');
}

async function saveSnapshot(page) {
  await openMenuEntry(page, ENTRY.export);
  await page.click('#wydropdown li:has-text("App Cache")');
}

function infosOf(page) {
  const infos = [];
  page.on('console', (message) => { if (message.type() === 'info' && message.text().startsWith('[UI_appcache] ')) infos.push(message.text()); });
  return infos;
}

test('snapshots are stored from the export menu and inserted from the add menu as independent copies', async () => {
  const page = await openProject(session, PROJECT);
  const infos = infosOf(page);
  const traffic = await recordTraffic(page);
  await openCache(page);
  assert.deepEqual(await page.$$eval('.addmenu-cat', (items) => items.at(-1).textContent), 'Cache', 'the last category');
  assert.deepEqual(await cacheTexts(page), ['-']);
  await cacheItems(page).first().click();
  assert.equal((await openDocument(page)).objects.length, 3, 'the placeholder does nothing');
  await page.click(ADD_BUTTON);

  await saveSnapshot(page);
  await saveSnapshot(page);
  const entries = await stored(page, CACHE_KEY);
  assert.deepEqual(entries.map((entry) => entry.name), ['Testprojekt', 'Testprojekt']);
  assert.notEqual(entries[0].id, entries[1].id);
  assert.deepEqual(entries[0].file, await openDocument(page));
  assert.deepEqual(infos, ['[UI_appcache] gespeichert: "Testprojekt" (3 Objekte)', '[UI_appcache] gespeichert: "Testprojekt" (3 Objekte)']);

  for (let round = 1; round <= 2; round++) {
    await openCache(page);
    assert.deepEqual(await cacheTexts(page), ['Testprojekt', 'Testprojekt']);
    await cacheItems(page).first().click();
    assert.equal(await page.locator('#addmenu').isVisible(), false);
  }
  const objects = (await openDocument(page)).objects;
  assert.equal(objects.length, 9);
  const copies = [objects.slice(3, 6), objects.slice(6, 9)];
  const vids = objects.map((object) => object.vid);
  assert.equal(new Set(vids).size, 9);
  for (const [parameter, cube, subtract] of copies) {
    assert.equal(cube.size.x, `={{${parameter.vid}}}`);
    assert.deepEqual(subtract.baseObjects, [cube.vid]);
  }
  assert.deepEqual((await rowVids(page)).slice().sort(), vids.slice().sort(), 'the panel lists every copy');
  const requested = await traffic.views();
  const solids = objects.slice(3).filter((object) => object.type !== 'parameter').map((object) => object.vid);
  assert.ok(solids.every((vid) => requested.includes(vid)), 'views of the copies are requested');
  assert.equal(infos.at(-1), '[UI_appcache] eingefuegt: "Testprojekt"');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a two-second press arms an entry, letting go deletes nothing, a further click deletes it', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  page.onPausedClock = true;
  const infos = infosOf(page);
  const entries = [
    { id: 'cacheEins', name: 'Eins', saved: 1, file: projectOf([objectOf('cube', 'vidEins')]) },
    { id: 'cacheZwei', name: 'Zwei', saved: 2, file: projectOf([objectOf('sphere', 'vidZwei')]) },
  ];
  await page.evaluate(([key, list]) => localStorage.setItem(key, JSON.stringify(list)), [CACHE_KEY, entries]);
  await openCache(page);
  const [first, second] = [cacheItems(page).nth(0), cacheItems(page).nth(1)];
  const hold = async (item, ms) => {
    await item.hover();
    await page.mouse.down();
    await page.clock.runFor(ms);
    await page.mouse.up();
  };

  await hold(first, 1999);
  assert.equal((await openDocument(page)).objects.length, 4, 'a shorter press is a click: inserted');
  await openCache(page);
  await hold(first, 2000);
  assert.deepEqual(await first.evaluate((item) => [item.dataset.armed, item.style.background, item.style.color]), ['1', 'rgb(170, 0, 0)', 'rgb(255, 255, 255)']);
  assert.equal((await openDocument(page)).objects.length, 4, 'letting go inserts nothing');
  assert.deepEqual((await stored(page, CACHE_KEY)).map((entry) => entry.id), ['cacheEins', 'cacheZwei'], 'and deletes nothing');

  // A click on another entry disarms the armed one and inserts its own snapshot.
  await second.click();
  assert.deepEqual((await openDocument(page)).objects.map((object) => object.type).slice(3), ['cube', 'sphere']);
  assert.deepEqual(await first.evaluate((item) => [item.dataset.armed, item.style.background]), [undefined, '']);

  await openCache(page);
  await hold(first, 2000);
  await first.click();
  assert.deepEqual((await stored(page, CACHE_KEY)).map((entry) => entry.id), ['cacheZwei']);
  assert.deepEqual(await cacheTexts(page), ['Zwei']);
  assert.equal(await page.locator('#addmenu').isVisible(), true, 'the add menu stays open');
  assert.equal(infos.at(-1), '[UI_appcache] geloescht: cacheEins');
  assert.equal((await openDocument(page)).objects.length, 5);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('stored ids and names are data: a hostile entry is listed as text, inserted and deleted, and runs nothing', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  page.onPausedClock = true;
  const alerts = collectAlerts(page);
  const id = "x\\');alert(1);window.__pwned=1;//";
  const name = '<img src=x onerror="window.__pwned=2">';
  await page.evaluate(([key, list]) => localStorage.setItem(key, JSON.stringify(list)), [CACHE_KEY, [
    { id, name, saved: 1, file: projectOf([objectOf('cube', 'vidBöse')]) },
    { id: 'cacheGut', name: 'Gut', saved: 2, file: projectOf([]) },
  ]]);
  await openCache(page);
  assert.deepEqual(await cacheTexts(page), [name, 'Gut']);
  assert.equal(await page.locator('.addmenu-submenu[data-category="appcache"] img').count(), 0);
  await cacheItems(page).first().click();
  const objects = (await openDocument(page)).objects;
  assert.equal(objects.length, 4);
  assert.equal(objects[3].type, 'cube');

  await openCache(page);
  const hostile = cacheItems(page).first();
  await hostile.hover();
  await page.mouse.down();
  await page.clock.runFor(2000);
  await page.mouse.up();
  await hostile.click();
  assert.deepEqual((await stored(page, CACHE_KEY)).map((entry) => entry.id), ['cacheGut']);
  assert.deepEqual([alerts, await page.evaluate(() => window.__pwned)], [[], undefined]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('inside a nested project the snapshot goes into the open document, which view and panel show', async () => {
  const nested = projectOf([objectOf('sphere', 'vidInnen')], { vid: 'vidNested', name: 'Innen' });
  const project = projectOf([objectOf('cube', 'vidAussen')], {
    attachments: [{ vid: 'vidAtt', filetype: 'quvo', filename: 'innen.zarni', content: nested }],
  });
  const page = await openProject(session, project);
  await saveSnapshot(page);
  await page.evaluate(() => QUVO3D.docnav.enter(document.getElementById('elementList'), 'vidAtt'));
  const traffic = await recordTraffic(page);
  await openCache(page);
  await cacheItems(page).first().click();

  const state = await page.evaluate(() => ({
    open: QUVO3D.tabs.tab1.file.objects.map((object) => object.type),
    root: QUVO3D.docnav.getRootFile().objects.map((object) => object.type),
    nestedInRoot: QUVO3D.docnav.getRootFile().attachments[0].content === QUVO3D.tabs.tab1.file,
    depth: QUVO3D.docnav.getDepth(),
  }));
  assert.deepEqual(state, { open: ['sphere', 'cube'], root: ['cube'], nestedInRoot: true, depth: 1 });
  const open = await openDocument(page);
  assert.deepEqual((await rowVids(page)).slice().sort(), open.objects.map((object) => object.vid).sort());
  assert.ok((await traffic.views()).includes(open.objects[1].vid), 'the view of the inserted object is requested');
  assert.ok(open.lastmodify > 1, 'the nested project is stamped, so the root\'s fingerprint moves');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the category survives a rebuild of the add menu, and the storage key follows its setting', async () => {
  const page = await openProject(session, PROJECT);
  await page.evaluate(() => { window.QUVO3D_appCacheStorageKey = 'eigener.cache'; QUVO3D.menu.init(QUVO3D.currentCtx); });
  await page.evaluate((key) => localStorage.setItem(key, '[{"id":"alt","name":"Alt","file":{"objects":[]}}]'), CACHE_KEY);
  await openCache(page);
  assert.equal(await page.$$eval('.addmenu-cat', (items) => items.at(-1).textContent), 'Cache');
  assert.equal(await page.locator('.addmenu-cat[data-category="appcache"]').count(), 1);
  assert.deepEqual(await cacheTexts(page), ['-'], 'entries under the default key are not shown');
  await page.click(ADD_BUTTON);
  await saveSnapshot(page);
  assert.equal((await stored(page, 'eigener.cache')).length, 1);
  assert.equal((await stored(page, CACHE_KEY)).length, 1, 'the default key is left alone');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a storage that refuses is told by an alert; a refused deletion logs nothing and keeps the entry', async () => {
  const page = await openProject(session, PROJECT, { clock: true });
  page.onPausedClock = true;
  const alerts = collectAlerts(page);
  const infos = infosOf(page);
  await page.evaluate((key) => {
    localStorage.setItem(key, '[{"id":"cacheEins","name":"Eins","file":{"objects":[]}}]');
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (name, value) {
      if (name === key) throw new DOMException('Speicher voll', 'QuotaExceededError');
      return setItem.call(this, name, value);
    };
  }, CACHE_KEY);
  await saveSnapshot(page);
  assert.deepEqual(alerts, ['App Cache: Speichern fehlgeschlagen (Speicher voll).']);
  await openCache(page);
  const item = cacheItems(page).first();
  await item.hover();
  await page.mouse.down();
  await page.clock.runFor(2000);
  await page.mouse.up();
  await item.click();
  assert.deepEqual(alerts, ['App Cache: Speichern fehlgeschlagen (Speicher voll).', 'App Cache: Speichern fehlgeschlagen (Speicher voll).']);
  assert.deepEqual(await cacheTexts(page), ['Eins']);
  assert.deepEqual(infos, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});
