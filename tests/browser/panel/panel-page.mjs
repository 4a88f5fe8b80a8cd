// Pages for the object panel's browser tests: the assembled page opening a project of the test's
// own through the address fragment (as a user's link would), with the page's own generation serving
// the views that edits request. Objects are made from the active profile's defaults, so that a row
// shows the fields a real object of its type has.
import { leaveOutStartupViews, waitForStart } from '../../support/browser.mjs';
import { elementText } from '../../support/page.mjs';

const localeText = elementText('quvo-locale-json');
const PROFILE = JSON.parse(localeText.slice(localeText.indexOf('{'), localeText.lastIndexOf('}') + 1));

// A copy of the profile's first default of the type, with the given vid and members.
export function objectOf(type, vid, members = {}) {
  const fallback = PROFILE.defaults.find((entry) => entry.type === type);
  if (!fallback) throw new Error(`the profile has no default ${type}`);
  return { ...JSON.parse(JSON.stringify(fallback)), vid, ...members };
}

export function projectOf(objects, members = {}) {
  return { vid: 'vidDocument', fileformat: 'quvo3d', name: 'Testprojekt', visible: true, lastmodify: 1, objects, attachments: [], ...members };
}

// Pauses the page's clock a moment ahead of its time; on a busy machine that moment may have passed
// before the pause arrives, and then the next one is taken.
async function pauseClock(page) {
  for (;;) {
    try {
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
      return;
    } catch (error) {
      if (!/to the past/.test(String(error))) throw error;
    }
  }
}

// Opens the project; `project` may be a document or a text (a file as it lies on disk). With `clock`
// the page runs on Playwright's clock, paused once the page has started, so that a test moves time
// itself (the clock must be in place before the page's scripts run). With `hasTouch` the page takes
// touches.
export async function openProject(session, project, { viewport, clock = false, hasTouch = false } = {}) {
  const page = await session.newPage({ ...(viewport ? { viewport } : {}), ...(hasTouch ? { hasTouch } : {}) });
  if (clock) await page.clock.install();
  await leaveOutStartupViews(page);
  await page.route(/\/fixture\.zarni$/, (route) => route.fulfill({
    status: 200, contentType: 'application/json', body: typeof project === 'string' ? project : JSON.stringify(project),
  }));
  await page.goto(session.url + 'index.html#url=fixture.zarni');
  await waitForStart(page);
  if (clock) await pauseClock(page);
  return page;
}

// A CSS string of any text (JSON's escapes are CSS escapes too).
const cssString = (text) => JSON.stringify(text);
export const row = (page, vid) => page.locator(`#elementList .item[data-vid=${cssString(vid)}]`);
export const field = (page, vid, key) => row(page, vid).locator(`[data-key=${cssString(key)}].obj-input, [data-key=${cssString(key)}].input`).first();

// The stored object of the open document.
export function storedObject(page, vid) {
  return page.evaluate((id) => JSON.parse(JSON.stringify(QUVO3D.tabs.tab1.file.objects.find((o) => o.vid === id))), vid);
}

// Records the view requests and the change messages the panel sends from now on.
export async function recordTraffic(page) {
  await page.evaluate(() => {
    window.traffic = { views: [], changes: [] };
    const queue = QUVO3D.async;
    const request = queue.requestView;
    queue.requestView = function (doc, vid, resolution) {
      window.traffic.views.push(vid);
      return request.apply(this, arguments);
    };
    const editor = QUVO3D.apps.QUVO3D.prozessconnect.editor;
    const update = editor.updateobject;
    editor.updateobject = function (message) {
      window.traffic.changes.push({ vid: message.vid, key: message.key, value: message.value });
      return update.apply(this, arguments);
    };
  });
  return {
    views: () => page.evaluate(() => window.traffic.views.slice()),
    changes: () => page.evaluate(() => window.traffic.changes.slice()),
    clear: () => page.evaluate(() => { window.traffic.views = []; window.traffic.changes = []; }),
  };
}
