// The ground plate drawn from its kept shading, in Chromium as a user sees it: once the user has
// turned the view with the mouse and it has come to rest, hiding an object by its eye and showing it
// again draws the plate from the kept shading, and the view shows the picture it showed before (set
// against the earlier screenshot by ImageMagick; a few pixels along the models' edges may differ),
// in the light, gray and dark themes; while the view turns, every frame draws the plate itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { openBrowser, waitForStart } from '../../support/browser.mjs';
import { testOutputPath } from '../../support/page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

// Counts the view's frames on the screen; `rest()` waits until it has drawn none for ten
// animation frames and then for the kept shading's moment of rest. The controls turn without
// damping here: its tail would move the camera by fractions of a pixel with every later frame, and
// two pictures of the same view would differ along every edge.
function watchFrames() {
  QUVO3D.threem._view.controls.enableDamping = false;
  const renderer = QUVO3D.threem.getRenderer();
  const render = renderer.render;
  window.screenFrames = 0;
  renderer.render = function () {
    if (renderer.getRenderTarget() === null) window.screenFrames++;
    return render.apply(this, arguments);
  };
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  window.rest = async () => {
    for (let quiet = 0, frames = 0; quiet < 10; frames++) {
      if (frames > 1200) throw new Error('the view keeps drawing');
      const before = window.screenFrames;
      await frame();
      quiet = window.screenFrames === before ? quiet + 1 : 0;
    }
    await new Promise((resolve) => setTimeout(resolve, 400));
  };
}

// The number of pixels that differ by more than one level in a channel (ImageMagick's count).
async function differingPixels(first, second) {
  const { stderr } = await promisify(execFile)('compare', ['-metric', 'AE', '-fuzz', '0.5%', first, second, 'null:'])
    .catch((failure) => failure);
  return Number(String(stderr).trim());
}

for (const theme of ['light', 'gray', 'dark']) {
  test(`the plate from its kept shading looks as the plate itself (${theme})`, async () => {
    const page = await session.newPage();
    await page.goto(`${session.url}index.html#theme=${theme}`);
    await waitForStart(page);
    // The start project, every view in.
    await page.waitForFunction(() => QUVO3D.threem.getObjectMap().size >= QUVO3D.engineRequests.buildableObjects(QUVO3D.tabs.tab1.file).length &&
      QUVO3D.async.viewQueue.pending.size === 0 && QUVO3D.async.viewQueue.inFlight.size === 0, null, { timeout: 120000, polling: 100 });
    assert.equal(await page.evaluate(() => QUVO3D.ui.getTheme()), theme);
    await page.evaluate(watchFrames);
    const fromCache = () => page.evaluate(() => QUVO3D.threem._plateCache.framesFromCache());
    const canvas = page.locator('#three-container canvas');
    const box = await canvas.boundingBox();
    const turn = async (dx, dy) => {
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2 + dx, box.y + box.height / 2 + dy, { steps: 12 });
      await page.mouse.up();
    };

    let kept = await fromCache();
    await turn(90, 25);
    assert.equal(await fromCache(), kept, 'a turning view shades the plate in every frame');
    await page.evaluate(() => window.rest());
    const shadedItself = testOutputPath(`plate-${theme}-itself.png`);
    await canvas.screenshot({ path: shadedItself });

    kept = await fromCache();
    const eye = page.locator('#elementList .item .head .visibility-icon').first();
    await eye.click();
    await page.evaluate(() => window.rest());
    await eye.click();
    // The pointer back where the turn left it, as in the first picture.
    await page.mouse.move(box.x + box.width / 2 + 90, box.y + box.height / 2 + 25);
    await page.evaluate(() => window.rest());
    assert.ok(await fromCache() > kept, 'the frames at rest draw the plate from its kept shading');
    const fromKept = testOutputPath(`plate-${theme}-kept.png`);
    await canvas.screenshot({ path: fromKept });
    // Showing the object again rebuilds the batch it is drawn in, which may change the antialiasing
    // of a pixel or two along a model's edge; the plate covers much of the picture.
    const differing = await differingPixels(shadedItself, fromKept);
    assert.ok(differing <= 10, `${path.basename(shadedItself)} and ${path.basename(fromKept)}: ${differing} pixels differ`);

    const before = await fromCache();
    await turn(-60, 10);
    assert.equal(await fromCache(), before, 'a turn shades the plate itself again');
    assert.deepEqual(page.errors, []);
    for (const file of [shadedItself, fromKept]) fs.rmSync(file);
    await page.close();
  });
}
