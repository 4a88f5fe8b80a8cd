// The generation queue with a fake worker and mock timers: coalescing of view requests, the
// failure ladder with its resolutions, shared waves, the stall guard, requests that are ignored,
// results that must not be shown (deleted, hidden, replaced, outdated), retries that must not bring
// back an older edit, calls through the namespace, deliveries by aim, download names, the opacity
// rule, failed exports told to the user, and the page without a worker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { openQueue, cube, width, cylinderSegments, failFirst } from './generation-harness.mjs';

test('ten quick requests for one object cost two evaluations, the first and the last', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('c')] });
  for (let x = 1; x <= 10; x++) {
    doc.objects[0].size.x = x;
    page.Q.async.requestView(doc, 'c');
  }
  await page.run();
  assert.deepEqual(page.posts.map((p) => [p.message.file.objects[0].size.x, p.message.resolution, p.message.aim]), [[1, 32, 'threem'], [10, 32, 'threem']]);
  assert.deepEqual(page.shown.map((s) => [s.vid, width(s.solid)]), [['c', 1], ['c', 10]]);
  assert.equal(page.Q.async.viewQueue.inFlight.size, 0);
  assert.equal(page.Q.async.viewQueue.pending.size, 0);
  assert.equal(page.workers.length, 1);
});

test('a failing view climbs the ladder: again at once, then waves at 32, 24 and 16, then an error', async (t) => {
  const cases = [
    { failures: 0, resolutions: [48], shown: 48 },
    { failures: 1, resolutions: [48, 48], shown: 48 },
    { failures: 2, resolutions: [48, 48, 32], shown: 32 },
    { failures: 3, resolutions: [48, 48, 32, 24], shown: 24 },
    { failures: 4, resolutions: [48, 48, 32, 24, 16], shown: 16 },
    { failures: 5, resolutions: [48, 48, 32, 24, 16], shown: null },
  ];
  for (const c of cases) {
    await t.test(`${c.failures} failures`, async (t) => {
      const page = await openQueue(t);
      const doc = page.open({ objects: [{ vid: 'z', type: 'cylinder', size: { diameter: 4, height: 2 } }] });
      page.answer = failFirst({ z: c.failures });
      page.Q.async.requestView(doc, 'z', 48);
      await page.run();
      for (let wave = 0; wave < 4; wave++) await page.advance(2000);
      assert.deepEqual(page.posts.map((p) => p.message.resolution), c.resolutions);
      assert.deepEqual(page.shown.map((s) => cylinderSegments(s.solid)), c.shown === null ? [] : [c.shown]);
      assert.equal(page.logged('info', 'recycelt (error-retry)').length, c.failures > 0 ? 1 : 0);
      const planned = page.logged('warn', 'Fertigstellungs-Welle eingeplant');
      assert.deepEqual(planned, ['z fehlgeschlagen - Fertigstellungs-Welle eingeplant (naechste Aufloesung 32).', 'z fehlgeschlagen - Fertigstellungs-Welle eingeplant (naechste Aufloesung 24).', 'z fehlgeschlagen - Fertigstellungs-Welle eingeplant (naechste Aufloesung 16).'].slice(0, Math.max(0, Math.min(3, c.failures - 1))).map((text) => '[QUVO3D.async] ' + text));
      if (c.shown === null) {
        assert.deepEqual(page.logged('error', 'CSG Worker Error'), ['CSG Worker Error (z): kaputt']);
        assert.deepEqual(page.errorStates, [['z', 'kaputt']]);
      } else {
        assert.deepEqual(page.errorStates, []);
      }
      assert.deepEqual(page.alerts, [], 'a view tells the user nothing');
    });
  }
});

test('a view slower than the watchdog is shown at its last attempt; one that never ends is told to the user', async (t) => {
  for (const finishes of [true, false]) {
    await t.test(finishes ? 'finishes after 100 s' : 'never ends', async (t) => {
      const page = await openQueue(t);
      const doc = page.open({ objects: [cube('h', 3, { name: 'Schwer' })] });
      page.answer = () => 'hang';
      page.Q.async.requestView(doc, 'h');
      await page.run();
      for (let attempt = 1; attempt < 5; attempt++) {
        await page.advance(60000);
        await page.advance(2000);
      }
      assert.equal(page.posts.length, 5, 'five attempts');
      assert.equal(page.logged('error', 'antwortet nicht nach 60000 ms').length, 4, 'the first four have the patience of a view');
      await page.advance(100000);
      assert.equal(page.logged('error', 'antwortet nicht').length, 4, 'the last one has the patience of an export');
      if (finishes) {
        const { worker, message } = page.posts.at(-1);
        worker.scope.onmessage({ data: message });
        await page.run();
        assert.deepEqual(page.shown.map((s) => [s.vid, width(s.solid)]), [['h', 3]]);
        assert.deepEqual(page.notices(), []);
      } else {
        await page.advance(500000);
        assert.deepEqual(page.logged('error', 'antwortet nicht nach 600000 ms').length, 1);
        assert.deepEqual(page.shown, []);
        assert.deepEqual(page.notices(), ['Objekt „Schwer“ braucht zu lange und wird nicht angezeigt (CSG Worker Zeitlimit ueberschritten (600 s)).']);
      }
    });
  }
});

test('a view beyond a bound of the evaluator ends with a message that names the object and the bound', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('c'), { vid: 'g', name: 'Raster', type: 'rectangularGrid', baseObjects: ['c'], grid: { rows: 1000, columns: 1000 } },
    { vid: 'r', type: 'radialArray', baseObjects: ['c'], grid: { count: 20000 } }] });
  page.Q.async.requestView(doc, 'g');
  page.Q.async.requestView(doc, 'r');
  await page.run();
  for (let wave = 0; wave < 4; wave++) await page.advance(2000);
  assert.deepEqual(page.notices(), [
    'Objekt „Raster“ konnte nicht erzeugt werden: "Raster" (g): 1000000 copies exceed the limit of 10000',
    'Objekt „r“ konnte nicht erzeugt werden: (r): 20000 copies exceed the limit of 10000',
  ]);
  assert.deepEqual(page.alerts, [], 'no dialog stops the page');
});

test('an export is tried twice; the second failure reaches the console, the view and the user', async (t) => {
  for (const aim of ['stl', '3mf']) {
    await t.test(aim, async (t) => {
      const page = await openQueue(t);
      const doc = page.open({ name: 'Haus', objects: [cube('c', 2, { name: 'Wand' })] });
      page.answer = failFirst({ c: 1 });
      page.Q.async.generate(doc, 'c', aim, 64);
      await page.run();
      assert.deepEqual(page.downloads.map((d) => d.name), [aim === 'stl' ? 'Wand.stl' : 'Haus.3mf']);

      page.answer = failFirst({ c: 2 }, 'zu schwer');
      page.Q.async.generate(doc, 'c', aim, 64);
      await page.run();
      await page.advance(2000);
      assert.equal(page.downloads.length, 1);
      assert.deepEqual(page.posts.map((p) => [p.message.aim, p.message.resolution]), new Array(4).fill([aim, 64]));
      assert.deepEqual(page.logged('error', 'CSG Worker Error'), ['CSG Worker Error (c): zu schwer']);
      assert.deepEqual(page.errorStates, [['c', 'zu schwer']]);
      assert.deepEqual(page.alerts, ['Der Export ist fehlgeschlagen: zu schwer']);
    });
  }
});

test('failures within 2 s join one wave; later ones start the next', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('a'), cube('b', 2), cube('c', 3)] });
  page.answer = failFirst({ a: 2, b: 2, c: 2 });
  page.Q.async.requestView(doc, 'a');
  await page.run();
  await page.advance(1500);
  page.Q.async.requestView(doc, 'b');
  await page.run();
  await page.advance(499);
  assert.equal(page.posts.length, 4, 'the wave waits 2 s from the first failure');
  await page.advance(1);
  assert.deepEqual(page.logged('info', 'Fertigstellungs-Welle fuer'), ['[QUVO3D.async] Fertigstellungs-Welle fuer 2 Objekt(e) eingeplant.']);
  assert.deepEqual(page.shown.map((s) => s.vid), ['a', 'b']);
  assert.ok(page.logged('info', 'recycelt (heavy-job)').length >= 1, 'a wave starts on a fresh worker');

  await page.advance(600);
  page.Q.async.requestView(doc, 'c');
  await page.run();
  await page.advance(1999);
  assert.deepEqual(page.shown.map((s) => s.vid), ['a', 'b']);
  await page.advance(1);
  assert.deepEqual(page.logged('info', 'Fertigstellungs-Welle fuer').length, 2);
  assert.deepEqual(page.shown.map((s) => s.vid), ['a', 'b', 'c']);
});

test('the stall guard releases an object whose request hangs; the watchdog then ends the worker', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('c')] });
  page.answer = (message) => (page.posts.length === 1 ? 'hang' : 'real');
  page.Q.async.requestView(doc, 'c');
  await page.run();
  doc.objects[0].size.x = 2;
  page.Q.async.requestView(doc, 'c');
  await page.advance(14999);
  assert.deepEqual(page.logged('warn', 'Stall-Guard'), []);
  assert.deepEqual([...page.Q.async.viewQueue.pending.keys()], ['c']);
  await page.advance(1);
  assert.deepEqual(page.logged('warn', 'Stall-Guard'), ['[QUVO3D.async] Stall-Guard fuer c - Generierung gilt als abgeschlossen.']);
  assert.equal(page.Q.async.viewQueue.pending.size, 0);
  assert.equal(page.posts.length, 1, 'the released request waits behind the hung one');

  await page.advance(60000 - 15000);
  assert.equal(page.logged('error', 'CSG Worker antwortet nicht nach 60000 ms').length, 1);
  assert.equal(page.logged('info', 'CSG Worker recycelt (watchdog) - Speicher freigegeben.').length, 1);
  // The hung request is not tried again: a newer one for the object exists and runs now.
  assert.deepEqual(page.posts.map((p) => p.message.file.objects[0].size.x), [1, 2]);
  assert.equal(page.posts[1].worker, page.workers[1]);
  assert.deepEqual(page.shown.map((s) => width(s.solid)), [2]);
});

test('ignored requests (hidden or foreign objects) give their place back at once', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('h', 1, { visible: false }), cube('c')] });
  for (const vid of ['h', 'ghost', 'h', 'ghost']) page.Q.async.requestView(doc, vid);
  assert.equal(page.Q.async.viewQueue.inFlight.size, 0);
  assert.equal(page.Q.async.viewQueue.pending.size, 0);
  for (const aim of ['stl', '3mf', 'download!h']) page.Q.async.generate(doc, 'h', aim, 64);
  await page.advance(20000);
  assert.deepEqual(page.posts, []);
  assert.deepEqual(page.downloads, []);
  assert.deepEqual(page.logged('warn', 'Stall-Guard'), []);

  // An export of an object of another document is made all the same.
  page.Q.async.generate({ objects: [cube('elsewhere', 3)] }, 'elsewhere', 'stl', 64);
  await page.run();
  assert.deepEqual(page.downloads.map((d) => d.name), ['model.stl']);
});

test('no ghost meshes: results for objects deleted, hidden or replaced meanwhile are not shown', async (t) => {
  const cases = [
    { name: 'deleted', change: (page, doc) => { doc.objects.splice(0, 1); } },
    { name: 'hidden', change: (page, doc) => { doc.objects[0].visible = false; } },
    { name: 'document replaced by one without it', change: (page) => { page.open({ objects: [cube('other')] }); } },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const page = await openQueue(t);
      const doc = page.open({ objects: [cube('c'), cube('d', 2)] });
      page.Q.async.requestView(doc, 'c');
      page.Q.async.requestView(doc, 'd');
      c.change(page, doc);
      await page.run();
      // The first request went out at once; a job whose object is gone when its turn comes posts nothing.
      assert.equal(page.posts.length, c.name.startsWith('document') ? 1 : 2);
      assert.deepEqual(page.shown.map((s) => s.vid), c.name.startsWith('document') ? [] : ['d']);
      assert.equal(page.Q.async.viewQueue.inFlight.size, 0);
    });
  }

  await t.test('document replaced by one with the same vids', async (t) => {
    const page = await openQueue(t);
    const first = page.open({ objects: [cube('c', 1)] });
    page.answer = (message) => (message.file.objects[0].size.x === 1 ? 'real' : 'hang');
    page.Q.async.requestView(first, 'c');
    const second = page.open({ objects: [cube('c', 5)] });
    page.Q.csg.generateAll(second);
    second.objects[0].size.x = 6;
    page.Q.async.requestView(second, 'c');
    await page.run();
    assert.deepEqual(page.shown, [], 'the old document\'s result is not shown');
    // ... and does not release the new document's request, which still waits.
    assert.deepEqual([...page.Q.async.viewQueue.inFlight], ['c']);
    assert.deepEqual([...page.Q.async.viewQueue.pending.keys()], ['c']);
  });
});

test('a failed first attempt does not bring back an older edit', async (t) => {
  await t.test('newer request waiting: the worker is recycled first, the old request is not retried', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [cube('c', 1)] });
    page.answer = failFirst({ c: 1 });
    page.Q.async.requestView(doc, 'c');
    doc.objects[0].size.x = 2;
    page.Q.async.requestView(doc, 'c');
    await page.run();
    await page.advance(4000);
    assert.deepEqual(page.posts.map((p) => [page.workers.indexOf(p.worker), p.message.file.objects[0].size.x]), [[0, 1], [1, 2]]);
    assert.equal(page.workers[0].terminated, true);
    assert.deepEqual(page.shown.map((s) => width(s.solid)), [2]);
  });

  await t.test('a newer request that succeeds cancels the planned wave', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [cube('c', 1)] });
    page.answer = failFirst({ c: 2 });
    page.Q.async.requestView(doc, 'c');
    await page.run();
    doc.objects[0].size.x = 3;
    page.Q.async.requestView(doc, 'c');
    await page.run();
    await page.advance(4000);
    assert.deepEqual(page.posts.map((p) => p.message.file.objects[0].size.x), [1, 1, 3]);
    assert.deepEqual(page.shown.map((s) => width(s.solid)), [3]);
    assert.deepEqual(page.logged('info', 'Fertigstellungs-Welle fuer'), []);
  });

  await t.test('a newer request still running when the wave is due makes the wave skip the object', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [cube('c', 1)] });
    const fail = failFirst({ c: 2 });
    page.answer = (message) => (message.file.objects[0].size.x === 4 ? 'hang' : fail(message));
    page.Q.async.requestView(doc, 'c');
    await page.run();
    doc.objects[0].size.x = 4;
    page.Q.async.requestView(doc, 'c');
    await page.advance(2000);
    assert.deepEqual(page.posts.map((p) => p.message.file.objects[0].size.x), [1, 1, 4]);
    assert.deepEqual(page.shown, []);
  });
});

test('every internal call goes through the namespace, so a replacement serves the queue, retries and waves', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('c')] });
  const original = page.Q.async.generate;
  const calls = [];
  page.Q.async.generate = (file, vid, aim, resolution, attempt) => {
    calls.push([vid, aim, resolution, attempt]);
    return original(file, vid, aim, resolution, attempt);
  };
  page.answer = failFirst({ c: 2 });
  page.Q.csg.generateAll(doc);
  await page.run();
  await page.advance(2000);
  assert.deepEqual(calls, [['c', 'threem', 32, undefined], ['c', 'threem', 32, 1], ['c', 'threem', 32, 2]]);
  assert.equal(page.shown.length, 1);
});

test('generateAll requests every visible object but parameters, in list order, then fits and refreshes', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({
    objects: [cube('a'), { vid: 'p', type: 'parameter', value: { value: 3 } }, cube('h', 1, { visible: false }), cube('b', 2, { visible: true }), { vid: 'r', type: 'rectangle', size: { x: 2, y: 2 } }],
  });
  const calls = [];
  page.Q.threem.scheduleAutoFit = () => calls.push('fit');
  page.Q.editor2d = { refresh: (file) => calls.push(file === doc ? 'refresh' : 'refresh other') };
  page.Q.csg.generateAll(doc);
  await page.run();
  assert.deepEqual(page.posts.map((p) => p.message.vid), ['a', 'b', 'r']);
  assert.deepEqual(page.shown.map((s) => s.vid), ['a', 'b', 'r']);
  assert.deepEqual(calls, ['fit', 'refresh']);
  assert.equal(page.Q.async.viewQueue.generation, 1);
});

test('downloads by aim: names, types and contents', async (t) => {
  const objects = [cube('c', 2, { name: 'Halter/links' }), cube('n', 1, { move: { x: 10, y: 0, z: 0 } }), { vid: 'p', type: 'parameter', value: { value: 1 } }];
  const cases = [
    { name: 'STL of an object named with a slash', doc: { name: 'Haus', objects }, vid: 'c', aim: 'stl', file: 'Halter_links.stl', triangles: 12 },
    { name: 'STL of an object without a name', doc: { name: 'Haus', objects }, vid: 'n', aim: 'stl', file: 'Haus.stl', triangles: 12 },
    { name: 'STL of the whole document', doc: { name: 'Haus', objects }, vid: '_all_', aim: 'stl', file: 'Haus.stl', triangles: 24 },
    { name: 'STL of a document without a name', doc: { objects }, vid: '_all_', aim: 'stl', file: 'model.stl', triangles: 24 },
    { name: '3MF of a document without a name', doc: { objects }, vid: 'c', aim: '3mf', file: 'model.3mf', modelName: 'model' },
    { name: '3MF keeps an ampersand in the file name and escapes it inside', doc: { name: 'A&B', objects }, vid: 'c', aim: '3mf', file: 'A&B.3mf', modelName: 'A&amp;B' },
    { name: 'the preview download, without the worker', doc: { objects }, vid: '_all_', aim: 'download!preview', file: 'preview.stl', triangles: 24, posts: 0 },
    { name: 'a download aim without a name', doc: { objects }, vid: 'c', aim: 'download', file: 'model.stl', triangles: 12, posts: 0 },
    { name: 'an aim of no kind does nothing', doc: { objects }, vid: 'c', aim: 'somewhere', file: null, posts: 0 },
    { name: 'STL of an object that gives no solid writes no file and says so', doc: { objects: [...objects, { vid: 'u', type: 'union', name: 'Leer', baseObjects: [] }] },
      vid: 'u', aim: 'stl', file: null, notices: ['„Leer“ ergibt keinen Körper; es wurde keine Datei geschrieben.'] },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const page = await openQueue(t);
      const doc = page.open(c.doc);
      page.Q.async.generate(doc, c.vid, c.aim, 64);
      await page.run();
      assert.equal(page.posts.length, c.posts ?? 1);
      assert.deepEqual(page.downloads.map((d) => d.name), c.file ? [c.file] : []);
      assert.deepEqual(page.notices(), c.notices || []);
      if (!c.file) return;
      const { blob } = page.downloads[0];
      const bytes = new Uint8Array(await blob.arrayBuffer());
      // The worker writes an export's file (the page thread neither repairs nor writes), with the
      // very writers the page uses when it evaluates itself.
      if (c.posts === undefined) assert.deepEqual(page.replies.filter((reply) => reply.seq).map((reply) => [reply.file instanceof Blob, 'csgData' in reply]), [[true, false]]);
      const solid = page.Q.csgFromCAG(page.Q.csgOps(page.Q.parameter.solveAllObjects(doc), c.vid, c.posts === 0 ? 32 : 64));
      if (c.triangles !== undefined) {
        assert.equal(blob.type, 'application/octet-stream');
        assert.equal(new DataView(bytes.buffer).getUint32(80, true), c.triangles);
        assert.equal(bytes.length, 84 + 50 * c.triangles);
        assert.deepEqual(bytes, new Uint8Array(await page.Q.watertight.stl(solid).arrayBuffer()));
      } else {
        assert.equal(blob.type, 'application/zip');
        const modelOf = async (zipped) => (await JSZip.loadAsync(zipped)).file('3D/3dmodel.model').async('string');
        const model = await modelOf(bytes);
        assert.match(model, new RegExp(`<object id="1" name="${c.modelName}" type="model">`));
        const here = await page.Q['3mf'].exportCSG(solid, { unit: 'millimeter', name: c.doc.name || 'model' });
        assert.equal(model, await modelOf(new Uint8Array(await here.arrayBuffer())));
      }
      assert.equal(page.window.document.querySelectorAll('a').length, 1);
      await page.advance(100);
      assert.equal(page.window.document.querySelectorAll('a').length, 0, 'the link goes 100 ms later');
      assert.equal([...page.blobs.values()].includes(blob), false, 'with its object address');
    });
  }
});

test('failed exports are told to the user as well as the console', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [{ vid: 'p', type: 'parameter', value: { value: 1 } }, { vid: 'loop', type: 'union', baseObjects: ['loop'] }] });
  page.Q.async.generate(doc, 'p', '3mf', 64);
  await page.run();
  assert.deepEqual(page.logged('error', '3MF Download Error:'), ['3MF Download Error: No triangles to export']);
  assert.equal(page.posts.length, 1, 'a file that cannot be written is not evaluated again');
  page.Q.async.generate(doc, 'loop', 'download!kreis', 32);
  assert.equal(page.logged('error', 'STL Download Error:').length, 1);
  assert.equal(page.alerts.length, 2);
  assert.equal(page.alerts[0], 'Der Export ist fehlgeschlagen: No triangles to export');
  assert.match(page.alerts[1], /^Der Export ist fehlgeschlagen: Reference cycle/);
  assert.deepEqual(page.downloads, []);
});

test('the opacity of a view comes from the alpha of the object\'s colour', async (t) => {
  const page = await openQueue(t);
  const coloured = (vid, color) => cube(vid, 1, color === undefined ? {} : { color: { color } });
  const doc = page.open({
    objects: [
      coloured('half', '#ff000080'), coloured('short', '#f00'), coloured('eight', '#12345678'), coloured('word', 'rot'),
      coloured('none'), coloured('clear', '#00000000'), coloured('seven', '#1234567'),
      coloured('member', '#00ff00'), { vid: 'group', type: 'union', baseObjects: ['member'], color: { color: '#00000000' } },
    ],
  });
  page.Q.csg.generateAll(doc);
  await page.run();
  assert.deepEqual(Object.fromEntries(page.shown.map((s) => [s.vid, s.opacity])), {
    half: 128 / 255, short: 1, eight: 0x78 / 255, word: 1, none: 1, clear: 0, seven: 1, member: 1,
    group: 1, // fully transparent, but its member's own colour shows
  });
});

test('without a worker everything is evaluated in the page', async (t) => {
  const page = await openQueue(t, { workerFacility: false });
  const doc = page.open({ name: 'Ohne', objects: [cube('c', 2), cube('d', 3, { color: { color: '#0000ff80' } })] });
  Object.assign(page.Q.panel.preview, { isActive: true, mostImportantColor: '#ff8800' });
  page.Q.async.requestView(doc, 'd');
  page.Q.async.requestView(doc, '_all_');
  page.Q.async.generate(doc, 'c', '3mf', 64);
  await page.run();
  assert.deepEqual(page.logged('error', 'Web Workers are not supported'), ['Web Workers are not supported']);
  assert.deepEqual(page.shown.map((s) => [s.vid, width(s.solid), s.opacity, s.previewColor]), [['d', 3, 128 / 255, undefined], ['_preview_', 3, 1, '#ff8800']]);
  assert.deepEqual(page.downloads.map((d) => d.name), ['Ohne.3mf']);
  assert.equal(page.Q.async.viewQueue.inFlight.size, 0);

  // A whole document's mesh that arrives once the preview is left is not shown.
  page.Q.panel.preview.isActive = false;
  const shownBefore = page.shown.length;
  page.Q.async.requestView(doc, '_all_');
  const broken = page.open({ objects: [{ vid: 'bad', type: 'union', baseObjects: ['bad'] }] });
  page.Q.async.requestView(broken, 'bad');
  await page.run();
  assert.equal(page.shown.length, shownBefore);
  assert.equal(page.logged('error', 'CSG Error (sync):').length, 1);
  assert.deepEqual(page.errorStates.map(([vid]) => vid), ['bad']);
  assert.deepEqual(page.posts, []);
});

test('the views of a large document go out over several tasks, owed meanwhile, replaced by newer requests and forgotten by a clearing', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: Array.from({ length: 700 }, (_, i) => cube('c' + i)) });
  const vids = doc.objects.map((object) => object.vid);
  const queue = page.Q.async.viewQueue;
  page.Q.async.requestViews(doc, vids);
  assert.equal(queue.inFlight.size + queue.pending.size, 700, 'every view is owed from the call on');
  assert.ok(queue.inFlight.size < 700, 'not all of them go out in the calling task');
  const newer = page.open({ objects: doc.objects.map((object) => ({ ...object, size: { ...object.size, x: 2 } })) });
  page.Q.async.requestView(newer, 'c600');
  await page.run();
  const posted = page.posts.map((post) => post.message.vid);
  assert.deepEqual([...posted].sort(), [...vids].sort(), 'each view goes out once');
  assert.equal(page.posts.find((post) => post.message.vid === 'c600').message.file.objects[0].size.x, 2, 'the newer request went out instead');
  assert.equal(queue.inFlight.size + queue.pending.size, 0);

  page.posts.length = 0;
  page.Q.async.requestViews(doc, vids);
  const sent = new Set(queue.inFlight);
  queue.clear();
  await page.run();
  assert.deepEqual(page.posts.filter((post) => !sent.has(post.message.vid)), [], 'a clearing forgets the views that had not gone out');
});

test('views asked for in one turn hold the view\'s next frame until the last is answered, and not for long', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('a'), cube('b', 2), cube('c', 3)] });
  const queue = page.Q.async.viewQueue;
  const now = () => page.window.performance.now();
  const endTurn = () => Promise.resolve();

  page.Q.async.requestView(doc, 'a');
  page.Q.async.requestView(doc, 'b');
  const turnEnded = now();
  assert.equal(queue.holdsFrame(now()), true, 'both are owed');
  assert.equal(queue.holdsFrame(turnEnded + 250), false, 'for 250 ms at most');
  await page.run();
  assert.equal(queue.holdsFrame(now()), false, 'both are answered');

  await endTurn();
  page.Q.async.requestView(doc, 'c');
  assert.equal(queue.holdsFrame(now()), false, 'a view asked for alone is drawn as it comes');
  await page.run();

  // Quick typing: each turn asks again while the first hold lasts, and keeps its end.
  await endTurn();
  const first = now();
  page.Q.async.requestView(doc, 'a');
  page.Q.async.requestView(doc, 'b');
  const firstEnded = now();
  for (let turn = 0; turn < 3; turn++) {
    for (const pause = now() + 30; now() < pause;);
    await endTurn();
    page.Q.async.requestView(doc, 'a');
    page.Q.async.requestView(doc, 'b');
  }
  assert.equal(queue.holdsFrame(first + 249), true);
  assert.equal(queue.holdsFrame(firstEnded + 250), false, 'the later turns, 90 ms on, do not hold the view longer');

  queue.clear();
  assert.equal(queue.holdsFrame(now()), false, 'a clearing ends the hold');
});
