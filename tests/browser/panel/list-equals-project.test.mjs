// The object list always equals the project, in Chromium: random sequences of what a user does with
// mouse and keyboard (adding from the add menu, copying and deleting by a row's actions, typing into
// a size, importing an STL, stepping into a nested project and back) run on a project large enough
// that its list is made over several tasks, with the page's clock held so that the steps come while
// rows are still being made, and let go by a random amount between them. After every step the rows
// are the newest-first order of the open document's objects, each once, as far as they are made; once
// the list is done, they are all of them. A failing sequence runs again alone from its seed
// (QUVO_LIST_SEEDS=50 node --test ...). And an import that ends only after the user has stepped into
// a nested project goes whole into the project it was made in, leaving the nested one's lists as
// they are.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { objectOf, projectOf, openProject, row, field } from './panel-page.mjs';
import { ADD_BUTTON, ENTRY, openMenuEntry, waitFor } from '../menu/menu-page.mjs';
import { tetrahedronStl } from './attachment-files.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// More than the list makes in its first task, so that a rebuild leaves rows for later tasks.
const COUNT = 800;
const STEPS = 24;
const SEEDS = process.env.QUVO_LIST_SEEDS ? process.env.QUVO_LIST_SEEDS.split(',').map(Number) : [2, 3];

function largeProject() {
  const kinds = ['cube', 'cylinder', 'text', 'rectangle', 'parameter'];
  const objects = [objectOf('includepart', 'vidInclude', { name: 'Innen', attachmentVid: 'vidNested' })];
  for (let i = 1; i < COUNT; i++) {
    const type = kinds[i % kinds.length];
    objects.push(objectOf(type, `vid${type}${i}`, { name: `${type} ${i}` }));
  }
  const nested = projectOf([objectOf('cube', 'vidInner1', { name: 'Innenwürfel' }), objectOf('text', 'vidInner2', { name: 'Innentext' })],
    { vid: 'vidNestedDocument', name: 'Innen' });
  return projectOf(objects, { attachments: [{ vid: 'vidNested', filetype: 'quvo', filename: 'innen.zarni', content: nested }] });
}

// A small generator of its own, so that a failing sequence can be run again from its seed.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const listState = (page) => page.evaluate(() => ({
  rows: Array.from(document.querySelectorAll('#elementList > .item'), (item) => item.getAttribute('data-vid')),
  objects: QUVO3D.tabs.tab1.file.objects.filter((item) => item && typeof item === 'object').map((item) => item.vid).reverse(),
}));

// The rows made so far are the start of the newest-first order, each object once; `whole` asks for
// every object's row.
async function assertListMatches(page, step, whole) {
  const { rows, objects } = await listState(page);
  assert.equal(new Set(rows).size, rows.length, `${step}: no object has two rows`);
  if (whole) assert.deepEqual(rows, objects, `${step}: every object has its row`);
  else assert.deepEqual(rows, objects.slice(0, rows.length), `${step}: the rows made so far are the project's, in order`);
}

// The vids of the made rows near the top, which a user reaches without scrolling far.
async function reachableRows(page, filter = () => true) {
  const { rows } = await listState(page);
  return rows.slice(0, 12).filter(filter);
}

async function openActions(page, vid) {
  await row(page, vid).locator('.head .title').click();
  await row(page, vid).locator('.icon-row .i-btn[data-sub="X"]').click();
}

// Acts on an action anchor by the mouse or, focused, by Enter.
async function useAction(page, vid, kind, byKey, times = 1) {
  const anchor = row(page, vid).locator(`.x-action-buttons .x-action-btn.${kind}`);
  for (let i = 0; i < times; i++) {
    if (byKey) {
      await anchor.focus();
      await page.keyboard.press('Enter');
    } else {
      await anchor.click();
    }
  }
}

// A menu that has opened starts watching for the click that closes it in the page's next task: the
// held clock lets that task run (and with it at most one of the list's).
const menuOpened = (page) => page.clock.runFor(1);

const STEP_KINDS = ['add', 'add', 'copy', 'copy', 'delete', 'delete', 'edit', 'import', 'navigate'];

async function runStep(page, pick, kind) {
  const byKey = pick() < 0.5;
  if (kind === 'add') {
    const type = ['cube', 'text', 'cylinder'][Math.floor(pick() * 3)];
    await page.click(ADD_BUTTON);
    await menuOpened(page);
    const item = page.locator(`.addmenu-submenu li[data-type="${type}"]`).first();
    const category = await item.evaluate((element) => element.closest('.addmenu-submenu').getAttribute('data-category'));
    await page.hover(`.addmenu-cat[data-category="${category}"]`);
    await item.click();
    return `add ${type}`;
  }
  const targets = await reachableRows(page, (vid) => vid !== 'vidInclude');
  const vid = targets[Math.floor(pick() * targets.length)];
  if (kind === 'copy' && vid) {
    await openActions(page, vid);
    await useAction(page, vid, 'copy-btn', byKey);
    return `copy ${vid}${byKey ? ' by Enter' : ''}`;
  }
  if (kind === 'delete' && vid) {
    await openActions(page, vid);
    await useAction(page, vid, 'delete-btn', byKey, 2);
    return `delete ${vid}${byKey ? ' by Enter' : ''}`;
  }
  if (kind === 'edit') {
    const cubes = await reachableRows(page, (id) => /cube/.test(id));
    const cube = cubes[Math.floor(pick() * cubes.length)];
    if (!cube) return 'edit (no cube at hand)';
    await row(page, cube).locator('.head .title').click();
    const sizeX = field(page, cube, 'size.x');
    await sizeX.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type(String(1 + Math.floor(pick() * 90)));
    return `edit ${cube}`;
  }
  if (kind === 'import') {
    const before = (await listState(page)).objects.length;
    const chooser = page.waitForEvent('filechooser');
    await openMenuEntry(page, ENTRY.import);
    await menuOpened(page);
    await page.click('#wydropdown li:nth-child(1)');
    await (await chooser).setFiles({ name: 'teil.stl', mimeType: 'application/octet-stream', buffer: Buffer.from(tetrahedronStl(5)) });
    await waitFor(async () => (await listState(page)).objects.length === before + 1, 'the imported object');
    return 'import';
  }
  if (kind === 'navigate') {
    // In, one step there, and out again: the rest of the sequence works on the large project.
    const name = page.locator('#attachments-list .attachment-name.is-quvo');
    if (!(await name.isVisible())) return 'navigate (nothing to enter)';
    await name.click();
    await page.locator('#docnav-bar .docnav-back-btn').waitFor();
    await assertListMatches(page, 'inside the nested project', false);
    const inside = await runStep(page, pick, ['add', 'copy', 'delete'][Math.floor(pick() * 3)]);
    await assertListMatches(page, `inside the nested project, after ${inside}`, false);
    await page.click('#docnav-bar .docnav-back-btn');
    return `step in, ${inside}, back out`;
  }
  return `${kind} (nothing at hand)`;
}

for (const seed of SEEDS) {
  test(`the list equals the project through a random sequence of a user's steps (seed ${seed})`, async () => {
    const pick = random(seed);
    const page = await openProject(session, largeProject(), { clock: true });
    page.setDefaultTimeout(60000);
    await assertListMatches(page, 'open', false);
    const done = [];
    for (let i = 0; i < STEPS; i++) {
      const kind = STEP_KINDS[Math.floor(pick() * STEP_KINDS.length)];
      done.push(await runStep(page, pick, kind));
      const where = `seed ${seed}, after ${done.join(' → ')}`;
      await assertListMatches(page, where, false);
      // Time goes on by nothing, by one of the list's tasks or by many before the next step.
      const wait = [0, 0, 1, 50][Math.floor(pick() * 4)];
      if (wait > 0) await page.clock.runFor(wait);
      await assertListMatches(page, where, false);
    }
    await page.clock.runFor(1000);
    await assertListMatches(page, `seed ${seed}, at the end of ${done.join(' → ')}`, true);
    // A key completes the list at once, too.
    await page.keyboard.press('Shift');
    await assertListMatches(page, `seed ${seed}, after a key`, true);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('an import that ends after the user stepped into a nested project goes into the project it was made in', async () => {
  const nested = projectOf([objectOf('cube', 'vidInner', { name: 'Innenwürfel' })], { vid: 'vidNestedDocument', name: 'Innen' });
  const page = await openProject(session, projectOf([objectOf('cube', 'vidOuter', { name: 'Außenwürfel' }),
    objectOf('includepart', 'vidInclude', { name: 'Innen', attachmentVid: 'vidNested' })],
  { attachments: [{ vid: 'vidNested', filetype: 'quvo', filename: 'innen.zarni', content: nested }] }));
  // The page's preparation of STL files (where an addon reduces a large mesh, which takes a while)
  // waits until the test lets it go on.
  await page.evaluate(() => {
    const prepare = QUVO3D.prepareStlAttachment;
    QUVO3D.prepareStlAttachment = (attachment) => new Promise((resolve) => {
      window.letPreparationGoOn = () => resolve(prepare(attachment));
    });
  });
  const chooser = page.waitForEvent('filechooser');
  await openMenuEntry(page, ENTRY.import);
  await page.click('#wydropdown li:nth-child(1)');
  await (await chooser).setFiles({ name: 'teil.stl', mimeType: 'application/octet-stream', buffer: Buffer.from(tetrahedronStl(5)) });
  await page.waitForFunction(() => typeof window.letPreparationGoOn === 'function');

  await page.click('#attachments-list .attachment-name.is-quvo');
  await page.locator('#docnav-bar .docnav-back-btn').waitFor();
  await page.evaluate(() => window.letPreparationGoOn());
  const root = () => page.evaluate(() => JSON.parse(JSON.stringify(QUVO3D.docnav.getRootFile())));
  await waitFor(async () => (await root()).objects.length === 3, 'the imported object');
  const parent = await root();
  const stl = parent.attachments.find((attachment) => attachment.filename === 'teil.stl');
  const made = parent.objects[2];
  assert.deepEqual([made.type, made.attachmentVids], ['polygons', [stl.vid]], 'object and mesh in the project the file was imported into');
  assert.deepEqual(parent.attachments.find((attachment) => attachment.vid === 'vidNested').content.objects.map((item) => item.vid), ['vidInner'],
    'the nested project stays as it was');
  await assertListMatches(page, 'inside the nested project', true);
  assert.deepEqual(await page.$$eval('#attachments-list .attachment-name', (names) => names.map((name) => name.textContent)), [],
    'the nested project\'s attachments list shows none of the parent\'s');
  assert.equal(await page.evaluate((vid) => !QUVO3D.threem.getObject(vid) && !QUVO3D.async.viewQueue.pending.has(vid) && !QUVO3D.async.viewQueue.inFlight.has(vid), made.vid), true,
    'the view of the nested project shows nothing of the parent');

  await page.click('#docnav-bar .docnav-back-btn');
  await assertListMatches(page, 'back in the project', true);
  assert.deepEqual(page.errors, []);
  await page.close();
});
