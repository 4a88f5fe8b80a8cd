// The console stays quiet: the page's start with the built-in template (the engine addon building
// its views) and ten edits of the template's text by the keyboard in the panel write at most one
// line below the warnings per action, and no line of any kind longer than 1,000 characters. The
// text's outline, which each rebuild prepares again, is detail for the debug setting.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';

const EDITS = 10;
const QUIET_TYPES = ['log', 'info', 'debug'];

const viewsDone = () => {
  const queue = QUVO3D.async.viewQueue;
  return queue.inFlight.size === 0 && queue.pending.size === 0;
};

test('a start and ten edits write at most one info line each, none over 1,000 characters', async () => {
  const session = await openBrowser();
  try {
    const page = await session.newPage();
    const lines = [];
    page.on('console', (message) => lines.push({ type: message.type(), text: message.text() }));
    await page.goto(session.url + 'index.html#autorotate=0');
    await page.waitForFunction(() => window.QUVO3Daddons && QUVO3Daddons.CSG_maniquvoinapp && QUVO3Daddons.CSG_maniquvoinapp.status === 'ready' &&
      QUVO3D.threem && QUVO3D.threem.getObjectMap().size > 0, null, { timeout: 120000, polling: 100 });
    await page.waitForFunction(viewsDone, null, { timeout: 120000, polling: 100 });
    const text = await page.evaluate(() => QUVO3D.tabs.tab1.file.objects.find((object) => object.type === 'text'));
    const row = page.locator(`#elementList .item[data-vid="${text.vid}"]`);
    await row.locator('.head .title').click();
    await row.locator('[data-key="size.z"].obj-input').click();
    for (let edit = 0; edit < EDITS; edit++) {
      await page.keyboard.press('ArrowUp');
      await page.waitForFunction(viewsDone, null, { timeout: 120000, polling: 50 });
    }
    const height = await page.evaluate((vid) => QUVO3D.tabs.tab1.file.objects.find((object) => object.vid === vid).size.z, text.vid);
    assert.equal(height, text.size.z + EDITS, 'every edit reached the document');
    const quiet = lines.filter((line) => QUIET_TYPES.includes(line.type));
    assert.ok(quiet.length <= 1 + EDITS, `${quiet.length} lines below the warnings:\n${quiet.map((line) => line.text.slice(0, 120)).join('\n')}`);
    assert.deepEqual(lines.filter((line) => line.text.length > 1000).map((line) => line.text.slice(0, 120)), []);
    assert.deepEqual(page.errors, []);
  } finally {
    await session.close();
  }
});
