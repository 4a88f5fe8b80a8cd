// The geometry worker's life cycle with a fake worker and mock timers: the source joined from the
// page's script elements, missing scripts, crashes and start failures, the watchdog, recycling after
// 10 solids, after a large one and after idle time, the end on unload, and the two list requests
// (outlines and STL buffers), also when the worker ends under them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openQueue, cube, width, REQUIRED_SCRIPTS } from './generation-harness.mjs';

const ORDER = ['csg-1', 'csg-2-formats', 'stl-parser', 'quvo-utils', 'polygon-clipping', 'opentype', 'engrave', 'quvo-csg', 'parameter',
  'jszip', 'quvo-watertight', 'quvo-3mf', 'export-mesh-formats', 'export-mesh-files'];

test('the worker runs the page\'s own scripts in a fixed order, missing optional ones as empty texts', async (t) => {
  const page = await openQueue(t, { scripts: ['quvo-3mf', 'quvo-watertight', 'jszip', 'parameter', 'quvo-csg', 'engrave', 'quvo-utils', 'stl-parser', 'csg-2-formats', 'csg-1'] });
  const doc = page.open({ objects: [cube('c')] });
  page.Q.async.requestView(doc, 'c');
  await page.run();
  assert.deepEqual(page.shown.map((s) => s.vid), ['c']);
  const blob = page.blobs.get(page.workers[0].url);
  assert.equal(blob.type, 'application/javascript');
  const parts = (await blob.text()).split('\n');
  const present = ['csg-1', 'csg-2-formats', 'stl-parser', 'quvo-utils', 'engrave', 'quvo-csg', 'parameter', 'jszip', 'quvo-watertight', 'quvo-3mf'];
  assert.deepEqual(parts.slice(0, ORDER.length), ORDER.map((id) => (present.includes(id) ? `/* ${id} */` : '')));
  assert.match(parts.slice(ORDER.length).join('\n'), /^\(function workerMain\(\) \{[\s\S]*\}\)\(\);$/);

  // Every later worker runs the same source.
  page.Q.async.terminate();
  page.Q.async.requestView(doc, 'c');
  await page.run();
  assert.equal(page.workers.length, 2);
  assert.equal(page.workers[1].url, page.workers[0].url);
  assert.deepEqual(page.logged('info', 'recycelt'), ['[QUVO3D.async] CSG Worker recycelt (terminate) - Speicher freigegeben.']);
});

test('without a required script, or without workers at all, the page evaluates everything itself', async (t) => {
  for (const missing of REQUIRED_SCRIPTS) {
    await t.test(`without "${missing}"`, async (t) => {
      const page = await openQueue(t, { scripts: REQUIRED_SCRIPTS.filter((id) => id !== missing) });
      const doc = page.open({ objects: [cube('c', 2), { vid: 'r', type: 'rectangle', size: { x: 2, y: 3 } }] });
      page.Q.async.requestView(doc, 'c');
      const outlines = [];
      page.Q.async.generateCAGs(doc, ['r', 'c'], 32, (list) => outlines.push(...list));
      await page.run();
      assert.deepEqual(page.logged('warn', 'CSG Script tags not found'), ['CSG Script tags not found - using sync fallback']);
      assert.deepEqual(page.workers, []);
      assert.deepEqual(page.shown.map((s) => [s.vid, width(s.solid)]), [['c', 2]]);
      assert.deepEqual(outlines.map((o) => [o.vid, o.cag && o.cag.area()]), [['r', 6], ['c', null]]);
    });
  }
});

test('a crash answers the outstanding request with an error, and the view is tried again', async (t) => {
  for (const message of ['boom', '']) {
    await t.test(message ? 'with a message' : 'without a message', async (t) => {
      const page = await openQueue(t);
      const doc = page.open({ objects: [cube('c', 3)] });
      page.answer = () => (page.posts.length === 1 ? { crash: message } : 'real');
      page.Q.async.requestView(doc, 'c');
      await page.run();
      const text = message || 'unbekannt';
      assert.deepEqual(page.logged('error', 'CSG Worker-Crash'), [`[QUVO3D.async] CSG Worker-Crash: ${text}`]);
      assert.equal(page.logged('info', 'recycelt (crash)').length, 1);
      assert.equal(page.workers.length, 2);
      assert.deepEqual(page.shown.map((s) => width(s.solid)), [3]);
    });
  }
});

test('after three failed starts the page gives up on workers and evaluates in the page', async (t) => {
  const cases = [
    { name: 'the constructor throws', failure: 'throw', log: 'Failed to create CSG Worker: no worker here' },
    { name: 'the worker dies while loading', failure: { crash: 'SyntaxError: Unexpected token' }, log: 'CSG Worker-Crash: SyntaxError' },
    { name: 'the worker never finishes loading', failure: 'silent', log: 'CSG Worker antwortet nicht nach 60000 ms' },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const page = await openQueue(t);
      page.startups = [c.failure, c.failure, c.failure];
      const doc = page.open({ objects: [cube('c', 2), cube('d', 4), cube('e', 5)] });
      for (const vid of ['c', 'd', 'e']) page.Q.async.requestView(doc, vid);
      await page.run();
      for (let i = 0; i < 3; i++) await page.advance(60000);
      assert.equal(page.logged('error', 'CSG Worker startet nicht (3 Versuche) - alle Berechnungen laufen im Fenster.').length, 1);
      assert.equal(page.logged('error', c.log).length, 3);
      assert.deepEqual(page.shown.map((s) => [s.vid, width(s.solid)]).sort(), [['c', 2], ['d', 4], ['e', 5]]);
      assert.deepEqual(page.errorStates, []);
      const workers = page.workers.length;
      page.Q.async.requestView(doc, 'c');
      page.Q.async.generate(doc, 'd', 'stl', 64);
      await page.run();
      assert.equal(page.shown.length, 4);
      assert.deepEqual(page.downloads.map((d) => d.name), ['model.stl']);
      assert.equal(page.workers.length, workers, 'no worker is made any more');
    });
  }

  await t.test('a worker that has started and then crashes is no start failure', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [cube('c')] });
    page.answer = () => ({ crash: 'out of memory' });
    for (let i = 0; i < 4; i++) {
      page.Q.async.generate(doc, 'c', 'stl', 64);
      await page.run();
    }
    assert.deepEqual(page.logged('error', 'startet nicht'), []);
    assert.equal(page.workers.length, 8);
    assert.equal(page.alerts.length, 4);
  });
});

test('a request that never ends does not block the queue: the watchdog ends the worker', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ name: 'Lang', objects: [cube('c', 2), cube('e', 5)] });
  page.answer = (message) => (message.vid === 'e' ? 'hang' : 'real');
  page.Q.async.generate(doc, 'e', 'stl', 2048);
  page.Q.async.requestView(doc, 'c');
  await page.run();
  await page.advance(599999);
  assert.deepEqual(page.downloads, []);
  assert.deepEqual(page.shown, [], 'the view waits behind the export');
  await page.advance(1);
  assert.deepEqual(page.logged('error', 'antwortet nicht'), ['[QUVO3D.async] CSG Worker antwortet nicht nach 600000 ms (Auftrag 1, e).']);
  assert.deepEqual(page.shown.map((s) => width(s.solid)), [2], 'the view runs next, on a fresh worker');
  // The export's second try hangs as well and ends as a failure the user is told of.
  await page.advance(600000);
  assert.equal(page.logged('info', 'recycelt (watchdog)').length, 2);
  assert.deepEqual(page.alerts, ['Der Export ist fehlgeschlagen: CSG Worker Zeitlimit ueberschritten (600 s)']);
  assert.deepEqual(page.downloads, []);
});

test('recycling: after 10 solids, after a large one, after 30 s idle; outlines do not count', async (t) => {
  await t.test('10 solids', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [cube('c'), { vid: 'r', type: 'rectangle', size: { x: 1, y: 1 } }] });
    for (let i = 0; i < 12; i++) page.Q.async.generateCAGs(doc, ['r'], 32, () => {});
    for (let i = 0; i < 10; i++) page.Q.async.generate(doc, 'c', 'stl', 64);
    await page.run();
    assert.equal(page.workers.length, 1, '12 outlines and 10 solids on one worker');
    page.Q.async.generateCAGs(doc, ['r'], 32, () => {});
    await page.run();
    assert.equal(page.workers.length, 2);
    assert.deepEqual(page.logged('info', 'recycelt'), ['[QUVO3D.async] CSG Worker recycelt (periodic) - Speicher freigegeben.']);
  });

  await t.test('a large solid', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [{ vid: 'ball', type: 'sphere', size: { diameter: 10 } }, cube('c'), { vid: 'r', type: 'rectangle', size: { x: 1, y: 1 } }] });
    page.Q.async.requestView(doc, 'c');
    page.Q.async.requestView(doc, 'ball', 64);
    await page.run();
    assert.equal(page.workers.length, 1);
    page.Q.async.generateCAGs(doc, ['r'], 32, () => {});
    await page.run();
    assert.equal(page.workers.length, 2);
    assert.deepEqual(page.logged('info', 'recycelt'), ['[QUVO3D.async] CSG Worker recycelt (heavy-job) - Speicher freigegeben.']);
  });

  await t.test('30 s without requests', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [cube('c')] });
    page.Q.async.requestView(doc, 'c');
    await page.run();
    await page.advance(29999);
    assert.equal(page.workers[0].terminated, false);
    page.Q.async.requestView(doc, 'c');
    await page.run();
    await page.advance(29999);
    assert.equal(page.workers[0].terminated, false, 'every request starts the idle time anew');
    await page.advance(1);
    assert.equal(page.workers[0].terminated, true);
    assert.deepEqual(page.logged('info', 'recycelt'), ['[QUVO3D.async] CSG Worker recycelt (idle) - Speicher freigegeben.']);
  });

  await t.test('leaving the page ends the worker and answers what it still owed', async (t) => {
    const page = await openQueue(t);
    const doc = page.open({ objects: [cube('c')] });
    page.answer = () => 'hang';
    const lists = [];
    page.Q.async.generateStlBuffers(doc, ['c'], 64, null, (list) => lists.push(list));
    await page.run();
    page.window.dispatchEvent(new page.window.Event('beforeunload'));
    assert.equal(page.workers[0].terminated, true);
    assert.deepEqual(lists.map((list) => list.map((entry) => [entry.vid, entry.stlBuffer, entry.error])), [[['c', null, 'CSG Worker beendet (terminate)']]]);
  });
});

test('leaving the page with a view in flight starts no new worker and computes nothing in the page', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('a'), cube('b', 2)] });
  page.answer = () => 'hang';
  page.Q.csg.generateAll(doc);
  await page.run();
  page.window.dispatchEvent(new page.window.Event('beforeunload'));
  await page.run();
  await page.advance(5 * 60000);
  assert.equal(page.workers.length, 1, 'the retry of the cut-off view found no worker to start');
  assert.equal(page.workers[0].terminated, true);
  assert.deepEqual([page.posts.length, page.shown.length], [1, 0]);
  assert.deepEqual(page.logged('error', 'CSG Error (sync)'), []);
});

test('a leave that another listener cancels keeps the page working', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('a')] });
  page.window.addEventListener('beforeunload', (event) => event.preventDefault());
  page.window.dispatchEvent(new page.window.Event('beforeunload', { cancelable: true }));
  await page.run();
  page.Q.async.requestView(doc, 'a');
  await page.run();
  assert.deepEqual(page.shown.map((s) => s.vid), ['a']);
});

test('each worker gets the document of a regeneration once; later requests use the one it holds', async (t) => {
  const page = await openQueue(t);
  const objects = [];
  for (let i = 0; i < 25; i++) objects.push(cube('c' + i, i + 1));
  const doc = page.open({ objects });
  const solve = page.Q.parameter.solveAllObjects;
  let solved = 0;
  page.Q.parameter.solveAllObjects = (...args) => { solved++; return solve(...args); };
  page.Q.csg.generateAll(doc);
  await page.run();
  assert.equal(solved, 1, 'one solve for the whole regeneration');
  assert.deepEqual(page.shown.map((s) => [s.vid, width(s.solid)]), objects.map((object, i) => [object.vid, i + 1]));
  assert.equal(page.workers.length, 3, 'a new worker after every 10 solids');
  const carrying = page.posts.filter((p) => p.message.file !== undefined);
  assert.deepEqual(carrying.map((p) => [page.workers.indexOf(p.worker), p.message.vid]), [[0, 'c0'], [1, 'c10'], [2, 'c20']]);
  doc.objects[0].size.x = 7;
  doc.lastmodify = 1;
  page.Q.async.requestView(doc, 'c0');
  await page.run();
  assert.equal(solved, 2);
  assert.equal(page.posts.at(-1).message.file.objects[0].size.x, 7, 'a changed document travels again');
  assert.equal(width(page.shown.at(-1).solid), 7);
});

test('generateCAGs: outlines in request order, null where there is none, an empty list on failure', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('c'), { vid: 'r', type: 'rectangle', size: { x: 2, y: 5 } }, { vid: 'k', type: 'circle', size: { diameter: 2, segments: 4 } }] });
  const calls = [];
  page.Q.async.generateCAGs(doc, [], 32, (list) => calls.push(['empty', list.length]));
  page.Q.async.generateCAGs(doc, undefined, 32, (list) => calls.push(['missing', list.length]));
  assert.deepEqual(calls, [['empty', 0], ['missing', 0]], 'answered at once');
  page.Q.async.generateCAGs(doc, ['k', 'c', 'gone', 'r'], undefined, (list) => calls.push(['outlines', list.map((o) => [o.vid, o.cag && Math.round(o.cag.area() * 1e6) / 1e6])]));
  await page.run();
  assert.deepEqual(calls[2], ['outlines', [['k', 2], ['c', null], ['gone', null], ['r', 10]]]);
  assert.deepEqual(page.posts.at(-1).message, { op: 'cag-list', file: page.posts.at(-1).message.file, vids: ['k', 'c', 'gone', 'r'], resolution: 32, seq: 1 });

  page.answer = () => ({ error: 'zerbrochen' });
  page.Q.async.generateCAGs(doc, ['r'], 32, (list) => calls.push(['failed', list.length]));
  await page.run();
  assert.deepEqual(calls[3], ['failed', 0]);
  assert.deepEqual(page.logged('error', 'CAG Worker Error'), ['CAG Worker Error: zerbrochen']);
  assert.equal(page.workers.length, 1, 'outlines are not retried');
});

test('generateStlBuffers: bytes or an error per vid, progress after each, also when the worker dies', async (t) => {
  const page = await openQueue(t);
  const doc = page.open({ objects: [cube('a'), cube('b', 2), { vid: 'loop', type: 'union', baseObjects: ['loop'] }, cube('d', 4)] });
  page.answer = (message) => (message.vid === 'd' ? { crash: 'weg' } : 'real');
  const progress = [];
  let done = null;
  page.Q.async.generateStlBuffers(doc, ['a', 'loop', 'b', 'd'], undefined, (vid, finished, total) => progress.push([vid, finished, total]), (list) => { done = list; });
  await page.run();
  // Bytes come on promises, so entries may finish out of order; each finishes once.
  assert.deepEqual(progress.map(([, finished, total]) => [finished, total]), [[1, 4], [2, 4], [3, 4], [4, 4]]);
  assert.deepEqual(progress.map(([vid]) => vid).sort(), ['a', 'b', 'd', 'loop']);
  assert.deepEqual(page.posts.map((p) => [p.message.vid, p.message.aim, p.message.resolution]), [['a', 'stl', 64], ['loop', 'stl', 64], ['b', 'stl', 64], ['d', 'stl', 64]]);
  assert.deepEqual(done.map((entry) => [entry.vid, entry.stlBuffer && entry.stlBuffer.byteLength]), [['a', 684], ['loop', null], ['b', 684], ['d', null]]);
  assert.match(done[1].error, /Reference cycle/);
  assert.equal(done[3].error, 'CSG Worker-Crash: weg');
  const view = new DataView(done[2].stlBuffer);
  assert.equal(view.getUint32(80, true), 12);

  let empty = null;
  page.Q.async.generateStlBuffers(doc, [], 64, null, (list) => { empty = list; });
  assert.equal(empty.length, 0);
});
