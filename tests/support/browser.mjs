// Browser tests: serves the assembled page on 127.0.0.1 and drives Debian's Chromium through
// playwright-core (never a downloaded browser). WebGL runs on SwiftShader. The browser's profiles and
// the library's artifacts go into the process's own temporary folder, which goes with the process.
import './private-temp.mjs';
import { chromium } from 'playwright-core';
import { startServer } from '../../tools/serve.mjs';
import { PAGE_DIR } from './page.mjs';

export const CHROMIUM_PATH = process.env.QUVO_CHROMIUM || '/usr/bin/chromium';
// The 3D view asks for a smoothed (multisampled) canvas, which SwiftShader draws at four samples a
// pixel: a quarter of a browser test's processor time, and no test reads the smoothing of edges.
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
  '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--webgl-antialiasing-mode=none', '--webgl-msaa-sample-count=0',
];

// Page start-up turns the camera about the model unless the fragment says otherwise, and a turning
// view draws every frame: on SwiftShader each frame of a full-size view takes a quarter second of
// two cores, and every action of the test library waits for frames. So a test's page whose fragment
// has no `autorotate` key stops the turning once start-up has ended (it begins the turning after
// the frame that draws the layout), silently, as a user's click on the view does. Tests of the
// turning at start-up open their page with `cameraTurns: true`. Runs in the page before its
// scripts, on the browser's own timer, so a test's installed fake clock does not hold it.
function keepCameraStill() {
  if (window !== window.top || /(^#|&)autorotate=/.test(location.hash)) return;
  const setTimer = window.setTimeout.bind(window);
  const giveUpAt = performance.now() + 120000;
  const stopOnceStarted = () => {
    const startUp = window.QUVO3D && window.QUVO3D.startUp;
    if (startUp && typeof startUp.whenDone === 'function') {
      startUp.whenDone(() => window.QUVO3D.threem.stopCameraAutoRotate());
    } else if (performance.now() < giveUpAt) setTimer(stopOnceStarted, 10);
  };
  stopOnceStarted();
}

// Waits until the page's start-up has ended: the layout is in the mount element and the views,
// panel and menus made after its first frame are there; tests that put fixtures into the page do
// so after it, so that start-up does not replace them.
export async function waitForStart(page) {
  await page.waitForFunction(() => document.querySelector('#app[data-quvo3d-tab] > .app') !== null &&
    new Promise((resolve) => QUVO3D.startUp.whenDone(() => resolve(true))));
}

const ENGINE_ADDON_SCRIPT = /<!-- addon: CSG_maniquvoinapp\/init\.js -->\s*<script>[\s\S]*?<\/script>/;

// The page's markup without the geometry engine addon's start, so that the page's own generation
// stays in place; the addon's other scripts only define functions.
export function withoutEngineAddon(html) {
  if (!ENGINE_ADDON_SCRIPT.test(html)) throw new Error('the page holds no engine addon script to leave out');
  return html.replace(ENGINE_ADDON_SCRIPT, '');
}

// For pages whose start-up must not build its first views and whose generation must stay the
// page's own: the engine addon is left out of the served page, and a stand-in registration of an
// engine addon makes start-up leave the first views to it, so the queue is idle and a test's or
// benchmark's fixtures are alone. Call before the page's first navigation.
export async function leaveOutStartupViews(page) {
  await page.addInitScript(() => { window.QUVO3Daddons = { CSG_maniquvo: { status: 'stand-in' } }; });
  await page.route(/\/index\.html$/, async (route) => {
    const response = await route.fetch();
    await route.fulfill({ response, body: withoutEngineAddon(await response.text()) });
  });
}

// Starts the server and the browser; `close` ends both. `rootDir` defaults to the assembled page;
// `args` are further command-line switches of the browser (a fake camera, say).
export async function openBrowser({ rootDir = PAGE_DIR, args = [] } = {}) {
  const server = await startServer(rootDir);
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...CHROMIUM_ARGS, ...args] });
  return {
    url: server.url,
    browser,
    // A new page whose console errors and page errors are collected in `errors`, and whose file
    // choosers go to the test; its camera stands still unless `cameraTurns` is set or the fragment asks (see `keepCameraStill`).
    // Its browser speaks German, the program's own language, unless the test gives a `locale`.
    async newPage({ cameraTurns = false, ...options } = {}) {
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, locale: 'de-DE', ...options });
      if (!cameraTurns) await context.addInitScript(keepCameraStill);
      const page = await context.newPage();
      page.errors = [];
      // The page's file choosers are the tests' from its start: asked for only by a test's
      // `waitForEvent` just before its click, a busy browser may open the chooser before it hands
      // choosers over, and the test waits for one that never comes.
      page.on('filechooser', () => {});
      page.on('pageerror', (error) => page.errors.push(String(error)));
      page.on('console', (message) => {
        // The browser's own request for a site icon is not the page's fault.
        if (message.type() === 'error' && !message.location().url.endsWith('/favicon.ico')) {
          page.errors.push(message.text());
        }
      });
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// The browser and one page on the assembled page's index.html without its geometry work
// (`leaveOutStartupViews`), for test files whose tests share that page: { session, page }, where
// `session.close()` ends both.
export async function openIndexPage(pageOptions) {
  const session = await openBrowser();
  try {
    const page = await session.newPage(pageOptions);
    await leaveOutStartupViews(page);
    await page.goto(session.url + 'index.html');
    return { session, page };
  } catch (error) {
    await session.close();
    throw error;
  }
}
