// A large STL dropped on the page in Chromium, with the real repair worker: it is reduced below the
// limits before it enters the project, the busy notice tells what is being done meanwhile, the
// object that shows it is made from the reduced mesh, and the repair module's own analysis finds the
// result closed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from '../../support/browser.mjs';
import { icosphereStl } from '../../support/meshfiles.mjs';
import { objectOf, projectOf, openProject } from '../panel/panel-page.mjs';
import { waitFor } from '../menu/menu-page.mjs';

let session;
before(async () => { session = await openBrowser(); });
after(async () => session && session.close());

test('a 4 MB STL dropped on the page is reduced, shown and closed', async () => {
  const page = await openProject(session, projectOf([objectOf('cube', 'vidCube', { name: 'Würfel' })]));
  // 81,920 triangles in 4.1 MB: the limits are lowered so that a file of this size counts as large.
  const stl = Buffer.from(icosphereStl(6));
  assert.ok(stl.length > 4000000);
  await page.evaluate((base64) => {
    Object.assign(QUVO3D.stlMinify.config, { triLimit: 50000, pmpTargetFaces: 20000 });
    window.progressTexts = [];
    new MutationObserver(() => {
      const box = document.querySelector('#quvo-notice-box .quvo-notice-status');
      if (box && window.progressTexts.at(-1) !== box.textContent) window.progressTexts.push(box.textContent);
    }).observe(document.body, { childList: true, subtree: true, characterData: true });
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'Kugel.stl'));
    const target = document.getElementById('elementList');
    for (const type of ['dragenter', 'dragover', 'drop']) target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
  }, stl.toString('base64'));

  await waitFor(() => page.evaluate(() => (QUVO3D.tabs.tab1.file.attachments || []).length === 1), 'the reduced attachment', 240000);
  const stored = await page.evaluate(() => {
    const attachment = QUVO3D.tabs.tab1.file.attachments[0];
    const shown = QUVO3D.tabs.tab1.file.objects.find((object) => (object.attachmentVids || []).includes(attachment.vid));
    return { record: attachment._stlminify, filetype: attachment.filetype, length: attachment.content.length, shown: shown && shown.type };
  });
  assert.equal(stored.filetype, 'model/stl');
  assert.equal(stored.shown, 'polygons');
  assert.equal(stored.record.reduced, true);
  assert.equal(stored.record.before, 81920);
  assert.ok(stored.record.after < 50000 && stored.record.after <= 20100, `reduced to ${stored.record.after} faces`);
  assert.equal(stored.record.sizeBefore, stl.toString('base64').length);
  assert.equal(stored.record.sizeAfter, stored.length);
  const progress = await page.evaluate(() => window.progressTexts);
  assert.ok(progress.some((text) => /^STL „Kugel\.stl“ wird verkleinert: Reparatur/.test(text)), progress.join(' | '));
  assert.equal(await page.locator('#quvo-notice-box').count(), 0, 'the notice is gone once the file is in');

  const analysis = await page.evaluate(async () => {
    const worker = new Worker('./addons/import_STLminify/vendor/meshfix-wasm/worker.js');
    const call = (id, method, params, buffer) => new Promise((resolve, reject) => {
      worker.addEventListener('message', function reply(event) {
        if (event.data.id !== id) return;
        worker.removeEventListener('message', reply);
        if (event.data.error) reject(new Error(event.data.error.message)); else resolve(event.data.result);
      });
      worker.postMessage({ id, method, params, buffer }, buffer ? [buffer] : []);
    });
    await call(1, 'init', { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' });
    const bytes = Uint8Array.from(atob(QUVO3D.tabs.tab1.file.attachments[0].content), (c) => c.charCodeAt(0));
    const { analysis } = await call(2, 'analyzeDetailed', { format: 'stl' }, bytes.buffer);
    worker.terminate();
    return analysis;
  });
  assert.equal(analysis.isWatertight, true);
  assert.equal(analysis.isManifold, true);
  assert.equal(analysis.boundaryEdges, 0);
  assert.equal(analysis.faceCount, stored.record.after);
  assert.deepEqual(page.errors, []);
  await page.close();
});
