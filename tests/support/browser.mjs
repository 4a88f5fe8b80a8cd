// Browser tests: serves the assembled page on 127.0.0.1 and drives Debian's Chromium through
// playwright-core (never a downloaded browser). WebGL runs on SwiftShader.
import { chromium } from 'playwright-core';
import { startServer } from '../../tools/serve.mjs';
import { PAGE_DIR } from './page.mjs';

export const CHROMIUM_PATH = process.env.QUVO_CHROMIUM || '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
  '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync',
];

// Waits until the page's start-up has built the layout into the mount element; tests that put
// fixtures into the page do so after it, so that start-up does not replace them.
export async function waitForStart(page) {
  await page.waitForFunction(() => document.querySelector('#app[data-quvo3d-tab] > .app') !== null);
}

// An init script for pages whose start-up must not build its first views: a registered engine addon
// leaves them to itself, so the queue is idle and a test's or benchmark's fixtures are alone.
export function leaveOutStartupViews() {
  window.QUVO3Daddons = { CSG_maniquvo: { status: 'stand-in' } };
}

// Starts the server and the browser; `close` ends both. `rootDir` defaults to the assembled page.
export async function openBrowser({ rootDir = PAGE_DIR } = {}) {
  const server = await startServer(rootDir);
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS });
  return {
    url: server.url,
    browser,
    // A new page whose console errors and page errors are collected in `errors`.
    async newPage(options = {}) {
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, ...options });
      const page = await context.newPage();
      page.errors = [];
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

// The browser and one page on the assembled page's index.html, for test files whose tests share
// that page: { session, page }, where `session.close()` ends both.
export async function openIndexPage(pageOptions) {
  const session = await openBrowser();
  try {
    const page = await session.newPage(pageOptions);
    await page.goto(session.url + 'index.html');
    return { session, page };
  } catch (error) {
    await session.close();
    throw error;
  }
}
