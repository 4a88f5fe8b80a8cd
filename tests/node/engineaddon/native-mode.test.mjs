// The engine addon's start and mode choice as a table of probe answers, and its native road against
// a stubbed shell bridge: the payloads of the four tool operations in member order, the decoding
// of base64 meshes into views, STL and 3MF downloads with their names, outlines from rings, STL
// buffer lists, and every fall-back to the page's own generation; last, the road against the
// geometry tool's own operations.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import JSZip from 'jszip';
import { plain } from '../../support/page.mjs';
import { loadEngine } from '../../support/engine.mjs';
import { runOperation } from '../../../engine/cli/operations.js';
import { DOCUMENT, blobBytes, buildAnswer, openAddonWindow, settle, settleUntil } from './addon-window.mjs';

const TRIANGLE = buildAnswer([0, 0, 0, 10, 0, 0, 0, 10, 0], [0, 1, 2]);

// A bridge whose probe gives `probe` (a text, or an Error to reject with) and whose tool answers
// through answer(op, payload); the calls are recorded as [command, op, payload].
function bridge(probe, answer = () => TRIANGLE) {
  const invoked = [];
  const invoke = async (command, args) => {
    if (command === 'maniquvo_probe') {
      invoked.push([command]);
      if (probe instanceof Error) throw probe.message;
      return probe;
    }
    const payload = JSON.parse(args.payloadJson);
    invoked.push([command, args.op, payload]);
    const reply = answer(args.op, payload);
    if (reply instanceof Error) throw reply.message;
    return reply;
  };
  return { invoke, invoked };
}

const infoLines = (window) => window.logs.filter(([level]) => level === 'info').map(([, parts]) => parts.join(' '));

async function nativeWindow(answer, options = {}) {
  const shell = bridge('{"ok":true,"version":"1"}', answer);
  const window = await openAddonWindow({ invoke: shell.invoke, ...options });
  await settle(150);
  assert.equal(window.QUVO3Daddons.CSG_maniquvoinapp.status, 'ready');
  shell.invoked.length = 0;
  for (const list of Object.values(window.calls)) list.length = 0;
  window.calls.done.length = 0;
  window.logs.length = 0;
  return { window, invoked: shell.invoked };
}

test('the probe decides the mode once; every failure of the native attempt leads on to the WASM road', async (t) => {
  const cases = [
    { name: 'no shell bridge', probe: null, line: null },
    { name: 'probe rejected', probe: new Error('maniquvo-cli nicht gefunden (App-Ressource fehlt)'),
      line: '[CSG_maniquvoinapp] nativer Pfad nicht verfuegbar (maniquvo-cli nicht gefunden (App-Ressource fehlt)) - WASM-Fallback.' },
    { name: 'ok false', probe: '{"ok":false}', line: '[CSG_maniquvoinapp] probe ohne ok - WASM-Fallback.' },
    { name: 'no ok at all', probe: '{"version":"2"}', line: '[CSG_maniquvoinapp] probe ohne ok - WASM-Fallback.' },
    { name: 'no JSON', probe: 'Fehler', line: /^\[CSG_maniquvoinapp\] nativer Pfad nicht verfuegbar \(Unexpected token .*\) - WASM-Fallback\.$/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const shell = c.probe === null ? null : bridge(c.probe);
      const window = await openAddonWindow({ invoke: shell && shell.invoke });
      const record = window.QUVO3Daddons.CSG_maniquvoinapp;
      assert.deepEqual([record.status, record.version, record.native, record.worker, record.helpers], ['loading', '0.1.5', false, null, null]);
      await settle(150);
      const lines = infoLines(window);
      if (c.line === null) assert.ok(!lines.some((line) => line.includes('nativer Pfad') || line.includes('probe')));
      else if (c.line instanceof RegExp) assert.match(lines[0], c.line);
      else assert.equal(lines[0], c.line);
      if (shell) assert.deepEqual(shell.invoked, [['maniquvo_probe']], 'one probe, no tool run');
      // jsdom has no module loader, so the WASM road fails here: the record says so, an alert
      // tells the user, and the page's own generation builds the visible objects.
      assert.equal(record.status, 'failed');
      assert.equal(record.native, false);
      const alert = window.document.querySelector('[role="alert"]');
      assert.match(alert.textContent, /^CSG_maniquvo: /);
      assert.equal(alert.title, 'Klicken zum Schliessen');
      alert.click();
      assert.equal(window.document.querySelector('[role="alert"]'), null, 'a click removes the box');
      assert.deepEqual(window.calls.own, [['generate', 'a', 'threem', 32], ['generate', 'c', 'threem', 32]]);
      // The addon's wrappers stay and hand every call to the functions they wrapped.
      const queue = window.QUVO3D.async;
      assert.deepEqual([queue.generate, queue.generateCAGs, queue.generateStlBuffers].map((fn) => fn._maniquvoinappWrapped), [true, true, true]);
      window.calls.own.length = 0;
      queue.generate(DOCUMENT, 'a', 'stl', 64);
      queue.generateCAGs(DOCUMENT, ['c'], 32, () => {});
      queue.generateStlBuffers(DOCUMENT, ['a'], 64, () => {}, () => {});
      assert.deepEqual(window.calls.own, [['generate', 'a', 'stl', 64], ['generateCAGs', ['c'], 32], ['generateStlBuffers', ['a']]]);
    });
  }
});

test('an ok probe installs native mode and builds the open tab\'s visible objects through the tool', async () => {
  const shell = bridge('{"ok":true}');
  const window = await openAddonWindow({ invoke: shell.invoke });
  let refreshed = null;
  window.QUVO3D.editor2d = { refresh(documentValue) { refreshed = documentValue; } };
  await settle(150);
  const record = window.QUVO3Daddons.CSG_maniquvoinapp;
  assert.deepEqual([record.status, record.native, record.worker], ['ready', true, null]);
  assert.deepEqual(shell.invoked.map(([command, op, payload]) => [command, op, payload && payload.vid]),
    [['maniquvo_probe', undefined, undefined], ['maniquvo_run', 'build', 'a'], ['maniquvo_run', 'build', 'c']]);
  assert.deepEqual(Object.keys(shell.invoked[1][2]), ['jsonStr', 'vid', 'segments', 'wantColors']);
  assert.equal(shell.invoked[1][2].segments, 96);
  assert.deepEqual(JSON.parse(shell.invoked[1][2].jsonStr).objects, [window.QUVO3D.tabs.tab1.file.objects[0]],
    'the part of the document its build reads, unsolved');
  assert.equal(refreshed, window.QUVO3D.tabs.tab1.file);
  assert.deepEqual(infoLines(window).slice(-2), ['[CSG_maniquvoinapp] regeneriere 2 Objekte im aktiven Tab mit Manifold-Engine',
    '[CSG_maniquvoinapp] aktiv (native Subprozess-Engine, ersetzt csg.js-Worker).']);
  assert.deepEqual(window.calls.shown.map((shown) => shown.uid), ['a', 'c']);
  assert.deepEqual(window.calls.own, []);
});

test('calls made while the addon starts wait for it: the engine answers them, or the page\'s own functions after a failed start', async (t) => {
  const cases = [
    { name: 'the probe says ok', probe: '{"ok":true}', own: [], tool: ['cross_section', 'build'] },
    { name: 'the probe fails', probe: new Error('kaputt'), own: [['generateCAGs', ['c'], 32], ['generate', 'a', 'stl', 64]], tool: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      let answerProbe;
      const held = new Promise((resolve) => { answerProbe = resolve; });
      const shell = bridge(c.probe);
      const invoke = async (command, args) => (command === 'maniquvo_probe' ? held.then(() => shell.invoke(command, args)) : shell.invoke(command, args));
      const window = await openAddonWindow({ invoke, documentValue: { vid: 'empty', objects: [] } });
      window.QUVO3D.async.generateCAGs(DOCUMENT, ['c'], 32, () => {});
      window.QUVO3D.async.generate(DOCUMENT, 'a', 'stl', 64);
      await settle(50);
      assert.deepEqual([window.calls.own, shell.invoked], [[], []], 'nothing is built while the probe is out');
      answerProbe();
      await settle(150);
      assert.deepEqual(plain(window.calls.own), c.own);
      assert.deepEqual(shell.invoked.filter(([command]) => command === 'maniquvo_run').map(([, op]) => op), c.tool);
    });
  }
});

test('in native mode the first read of Module starts one module load and gives null', async () => {
  const { window } = await nativeWindow();
  const record = window.QUVO3Daddons.CSG_maniquvoinapp;
  assert.equal(Object.keys(record).includes('Module'), false, 'the accessor is not enumerable');
  assert.equal(record.Module, null);
  await settle();
  assert.equal(record.Module, null);
  const lines = infoLines(window);
  assert.equal(lines.length, 1, 'a second read starts no second load');
  assert.match(lines[0], /^\[CSG_maniquvoinapp\] lazy WASM-Laden \(CSG_mixed-Module-Zugriff\) fehlgeschlagen: /);
  assert.equal(record.status, 'ready');
});

test('a view: the decoded mesh reaches the 3D view with the object\'s colour, the queue is released', async (t) => {
  const cases = [
    { name: 'coloured object', vid: 'a', answer: TRIANGLE, uid: 'a', opacity: 128 / 255, positions: 9 },
    { name: 'the whole document as the preview', vid: '_all_', answer: TRIANGLE, uid: '_preview_', opacity: 1, previewColor: '#112233', positions: 9 },
    { name: 'flipped winding', vid: 'c', answer: buildAnswer([0, 0, 0, 10, 0, 0, 0, 10, 0], [0, 1, 2], { flipWinding: true }), uid: 'c', opacity: 1, positions: 9, flipped: true },
    { name: 'an empty solid', vid: 'c', answer: '{"empty":true}', states: [['empty', 'c']] },
    { name: 'a solid a bound ended', vid: 'c', answer: '{"empty":true,"failure":"c: zu viele Segmente"}', states: [['failed', 'c', 'c: zu viele Segmente']] },
    { name: 'an empty preview', vid: '_all_', answer: '{"empty":true}', states: [['empty', '_preview_']] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window, invoked } = await nativeWindow(() => c.answer);
      window.QUVO3D.async.generate(DOCUMENT, c.vid, 'threem', 32);
      await settle();
      assert.equal(invoked[0][2].wantColors, false, 'no object here needs source colours');
      assert.deepEqual(window.calls.done, [c.vid]);
      if (!c.uid) {
        assert.deepEqual(window.calls.shown, []);
        assert.deepEqual(window.calls.states, c.states, 'the view drops its last shape and says why');
        return;
      }
      const [shown] = window.calls.shown;
      assert.equal(shown.uid, c.uid);
      assert.equal(shown.opacity, c.opacity);
      const positions = shown.meshes.colorMesh.geometry.getAttribute('position').array;
      assert.equal(positions.length, c.positions);
      assert.deepEqual([...positions.slice(3, 6)], c.flipped ? [0, 10, 0] : [10, 0, 0]);
      assert.equal(shown.meshes.colorMesh.userData.previewColor, c.previewColor);
      assert.equal(shown.meshes.colorMesh.rotation.x, -Math.PI / 2);
      assert.equal(shown.meshes.wireframe.geometry, shown.meshes.colorMesh.geometry);
    });
  }
});

test('the view arrays are the 3D library\'s own flat-shaded geometry, with colours and flipped winding', async () => {
  const { window } = await nativeWindow();
  const { THREE, QUVO3D } = window;
  // Corners at odd places, a colour per vertex, and a triangle without area.
  const vertProperties = new window.Float32Array([0.1, 0.2, 0.3, 1, 0, 0, 10.7, -0.3, 2.9, 0, 1, 0, 0.4, 9.1, -3.3, 0, 0, 1, 5, 5, 5, 0.5, 0.5, 0.5]);
  const triVerts = new window.Uint32Array([0, 1, 2, 2, 1, 3, 3, 3, 0]);
  for (const flipWinding of [false, true]) {
    const view = QUVO3D.engineResults.viewArrays({ numTri: 3, numProp: 6, vertProperties, triVerts, flipWinding });
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.BufferAttribute(view.positions.slice(), 3));
    geometry.computeVertexNormals();
    assert.deepEqual([...view.normals], [...geometry.getAttribute('normal').array], `normals, flipped ${flipWinding}`);
    const first = flipWinding ? [0, 2, 1] : [0, 1, 2];
    assert.deepEqual([...view.positions.slice(0, 9)], first.flatMap((v) => [...vertProperties.slice(6 * v, 6 * v + 3)]));
    assert.deepEqual([...view.colors.slice(0, 9)], first.flatMap((v) => [...vertProperties.slice(6 * v + 3, 6 * v + 6)]));
  }
  assert.equal(QUVO3D.engineResults.viewArrays({ numProp: 3, vertProperties: vertProperties.slice(0, 9), triVerts: triVerts.slice(0, 3) }).colors, null);
});

test('the view colour and opacity come from the object\'s colour text', async () => {
  const { window } = await nativeWindow();
  const cases = [['#abc', 0xaabbcc, 1], ['#3498db80', 0x3498db, 128 / 255], ['#00ff00', 0x00ff00, 1], ['', 0xffffff, 1], [undefined, null, 1]];
  for (const [text, color, opacity] of cases) {
    const documentValue = { objects: [{ vid: 'x', color: text === undefined ? undefined : { color: text } }] };
    assert.deepEqual(plain(window.QUVO3D.engineResults.objectViewColor(documentValue, 'x')), { color, opacity }, String(text));
  }
});

test('generate skips hidden objects and hands the preview\'s download and every failure to the page', async (t) => {
  const cases = [
    { name: 'hidden object', vid: 'hidden', aim: 'threem', own: [], done: ['hidden'], runs: 0 },
    // The page's own generation tells the user that a hidden object is not exported.
    { name: 'hidden object, export', vid: 'hidden', aim: 'stl', own: [['generate', 'hidden', 'stl', 32]], done: [], runs: 0 },
    { name: 'download aim', vid: '_all_', aim: 'download!Teil', own: [['generate', '_all_', 'download!Teil', 32]], done: [], runs: 0 },
    { name: 'tool failed', vid: 'a', aim: 'threem', answer: new Error('Task-Fehler: kaputt'), own: [['generate', 'a', 'threem', 32]], done: ['a'], runs: 1,
      error: '[CSG_maniquvoinapp] native build error: Task-Fehler: kaputt' },
    { name: 'answer no JSON', vid: 'a', aim: 'threem', answer: 'x', own: [['generate', 'a', 'threem', 32]], done: ['a'], runs: 1, error: /native build error/ },
    { name: 'bytes that are no mesh', vid: 'a', aim: 'threem', answer: JSON.stringify({ numTri: 1, numProp: 3, vp: 'AAA=', tv: 'AAAAAAAAAAAAAAAA' }),
      own: [['generate', 'a', 'threem', 32]], done: ['a'], runs: 1, error: /native build error/ },
    { name: 'stl failed', vid: 'a', aim: 'stl', answer: new Error('weg'), own: [['generate', 'a', 'stl', 32]], done: [], runs: 1,
      error: '[CSG_maniquvoinapp] native stl error: weg' },
    { name: '3mf without xml', vid: 'a', aim: '3mf', answer: '{"xml":""}', own: [], done: [], runs: 1,
      error: '[CSG_maniquvoinapp] Export fehlgeschlagen (3mf, a): leeres 3MF-XML', told: ['Der Export ist fehlgeschlagen: leeres 3MF-XML'] },
    { name: '3mf of all without xml', vid: '_all_', aim: '3mf', answer: '{}', own: [], done: [], runs: 1,
      error: '[CSG_maniquvoinapp] Export fehlgeschlagen (3mf, _all_): leeres 3MF-XML', told: ['Der Export ist fehlgeschlagen: leeres 3MF-XML'] },
    // An empty export writes no file and says that the object makes no solid.
    { name: 'stl without triangles', vid: 'a', aim: 'stl', answer: '{"empty":true}', own: [], done: [], runs: 1,
      error: /^\[CSG_maniquvoinapp\] „.+“ ergibt keinen Körper; es wurde keine Datei geschrieben\.$/ },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window, invoked } = await nativeWindow(() => c.answer);
      const told = [];
      window.alert = (text) => told.push(text);
      window.QUVO3D.async.generate(DOCUMENT, c.vid, c.aim, 32);
      await settle();
      assert.deepEqual(told, c.told || [], 'a failed export is told to the user');
      assert.deepEqual(window.calls.own, c.own);
      assert.deepEqual(window.calls.done, c.done);
      assert.equal(invoked.length, c.runs);
      assert.deepEqual(window.calls.downloads, []);
      const failedView = c.aim === 'threem' && c.runs > 0;
      assert.deepEqual(window.calls.states.map(([kind, uid]) => [kind, uid]), failedView ? [['failed', c.vid]] : [], 'a failed view is marked');
      const errors = window.logs.filter(([level]) => level === 'error').map(([, parts]) => parts.join(' '));
      if (c.error instanceof RegExp) assert.match(errors[0], c.error);
      else if (c.error) assert.equal(errors[0], c.error);
      else assert.deepEqual(errors, []);
    });
  }
});

test('the whole document\'s 3MF without buildable objects goes to the page\'s own generation', async () => {
  const { window, invoked } = await nativeWindow();
  const flat = { name: 'X', objects: [{ vid: 'h', type: 'cube', visible: false }, { vid: 'p', type: 'parameter' }] };
  window.QUVO3D.async.generate(flat, '_all_', '3mf', 64);
  await settle();
  assert.deepEqual([window.calls.own, invoked], [[['generate', '_all_', '3mf', 64]], []]);
});

test('an STL download: binary layout, normals, flipped winding and the object\'s name with "/" made "_"', async () => {
  // The third triangle has two corners at one position: readers would drop it, so it is not written.
  const answer = buildAnswer([0, 0, 0, 10, 0, 0, 0, 10, 0, 5, 5, 5, 6, 6, 6, 7, 7, 7], [0, 1, 2, 3, 4, 5, 3, 4, 3], { flipWinding: true });
  const { window, invoked } = await nativeWindow(() => answer);
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'stl', 64);
  await settle();
  assert.deepEqual(invoked[0][2].segments, 192);
  assert.equal(invoked[0][2].wantColors, false);
  const [download] = window.calls.downloads;
  assert.equal(download.name, 'a_b.stl');
  assert.equal(download.blob.type, 'application/sla');
  const bytes = await blobBytes(download.blob);
  const view = new DataView(bytes.buffer);
  assert.equal(bytes.length, 84 + 2 * 50);
  assert.ok(bytes.slice(0, 80).every((value) => value === 0), 'the header is all zero');
  assert.equal(view.getUint32(80, true), 2);
  const floats = (at, count) => Array.from({ length: count }, (_, i) => view.getFloat32(at + 4 * i, true));
  assert.deepEqual(floats(84, 12), [0, 0, -1, 0, 0, 0, 0, 10, 0, 10, 0, 0], 'flipped: second and third corner swapped');
  assert.deepEqual(floats(134, 12), [0, 0, 0, 5, 5, 5, 7, 7, 7, 6, 6, 6], 'a flat triangle of three positions keeps the zero normal');
  assert.equal(view.getUint16(132, true), 0);
});

test('3MF downloads: the tool\'s model text in a three-part package named after the document or object', async (t) => {
  const cases = [
    { name: 'whole document', vid: '_all_', op: 'multi_xml', keys: ['partsJson', 'parts', 'segments'], file: 'Mein/Projekt.3mf',
      parts: [['a', 'a/b', '#ff000080'], ['c', 'c', '']] },
    { name: 'one object', vid: 'a', op: 'build_xml', keys: ['jsonStr', 'vid', 'segments', 'name'], file: 'a_b.3mf', modelName: 'Mein/Projekt' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window, invoked } = await nativeWindow(() => JSON.stringify({ xml: '<model/>' }));
      window.QUVO3D.async.generate(DOCUMENT, c.vid, '3mf', 64);
      await settleUntil(() => window.calls.downloads.length > 0);
      const [[, op, payload]] = invoked;
      assert.equal(op, c.op);
      assert.deepEqual(Object.keys(payload), c.keys);
      if (c.parts) assert.deepEqual(payload.parts, c.parts);
      assert.equal(payload.segments, 192, 'the export\'s segments');
      if (c.modelName) assert.equal(payload.name, c.modelName);
      const [download] = window.calls.downloads;
      assert.equal(download.name, c.file);
      const zip = await JSZip.loadAsync(await blobBytes(download.blob));
      assert.deepEqual(Object.keys(zip.files), ['[Content_Types].xml', '_rels/.rels', '3D/3dmodel.model']);
      assert.equal(await zip.file('3D/3dmodel.model').async('string'), '<model/>');
    });
  }
});

test('generateCAGs: rings become outlines, short rings drop out, a failing vid gives null, in vid order', async () => {
  const answers = {
    c: { empty: false, rings: [[0, 0, 1, 0], [0, 0, 10, 0, 0, 10]] },
    e: { empty: true },
    bad: new Error('kaputt'),
  };
  const { window, invoked } = await nativeWindow((op, payload) => {
    const answer = answers[payload.vid];
    return answer instanceof Error ? answer : JSON.stringify(answer);
  });
  let delivered = null;
  window.QUVO3D.async.generateCAGs(DOCUMENT, ['c', 'e', 'bad'], (list) => { delivered = list; });
  assert.equal(delivered, null, 'native answers come after the call returned');
  await settle();
  assert.deepEqual(invoked.map(([, op, payload]) => [op, Object.keys(payload), payload.segments]),
    Array(3).fill(['cross_section', ['jsonStr', 'vid', 'segments'], 96]));
  assert.deepEqual(delivered.map((entry) => entry.vid).join(), 'c,e,bad');
  const outline = delivered[0].cag;
  assert.ok(outline instanceof window.CAG);
  assert.deepEqual(plain(outline.sides.map((side) => [side.vertex0.pos.x, side.vertex0.pos.y, side.vertex1.pos.x, side.vertex1.pos.y])),
    [[0, 0, 10, 0], [10, 0, 0, 10], [0, 10, 0, 0]]);
  assert.deepEqual([delivered[1].cag, delivered[2].cag], [null, null]);
  assert.deepEqual(window.logs.filter(([, parts]) => String(parts[0]).includes('generateCAGs(')).map(([level, parts]) => [level, parts.join(' ')]),
    [['warn', '[CSG_maniquvoinapp] generateCAGs(bad) error: kaputt']]);
});

test('generateStlBuffers: one STL per vid in vid order with progress; a failed or empty vid is "empty"', async () => {
  const { window } = await nativeWindow((op, payload) => (payload.vid === 'a' ? TRIANGLE : payload.vid === 'c' ? '{"empty":true}' : new Error('x')));
  const progress = [];
  const list = await new Promise((resolve) => {
    window.QUVO3D.async.generateStlBuffers(DOCUMENT, ['a', 'c', 'bad'], undefined, (...args) => progress.push(args), resolve);
  });
  assert.deepEqual(plain(list.map((entry) => [entry.vid, entry.stlBuffer && entry.stlBuffer.byteLength, entry.error])),
    [['a', 134, null], ['c', null, 'empty'], ['bad', null, 'empty']]);
  assert.deepEqual(progress.map(([, done, total]) => [done, total]), [[1, 3], [2, 3], [3, 3]]);
  const empty = await new Promise((resolve) => window.QUVO3D.async.generateStlBuffers(DOCUMENT, [], 64, null, resolve));
  assert.deepEqual(plain(empty), []);
});

test('while the addon is not ready every replacement passes its call to the page\'s own function', async () => {
  const { window, invoked } = await nativeWindow();
  window.QUVO3Daddons.CSG_maniquvoinapp.status = 'loading';
  const outlines = [];
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  window.QUVO3D.async.generateCAGs(DOCUMENT, ['c'], 32, (list) => outlines.push(list));
  window.QUVO3D.async.generateStlBuffers(DOCUMENT, ['a'], 64);
  await settle();
  assert.deepEqual(plain(window.calls.own), [['generate', 'a', 'threem', 32], ['generateCAGs', ['c'], 32], ['generateStlBuffers', ['a']]]);
  assert.deepEqual(plain(outlines), [[{ own: true }]]);
  assert.deepEqual(invoked, []);
});

test('against the geometry tool\'s own operations the native road shows, exports and outlines', async () => {
  const engine = await loadEngine();
  const { window } = await nativeWindow((op, payload) => runOperation(engine, op, JSON.stringify(payload)));
  window.QUVO3D.async.generate(DOCUMENT, 'a', 'threem', 32);
  window.QUVO3D.async.generate(DOCUMENT, '_all_', '3mf', 64);
  const outlines = await new Promise((resolve) => window.QUVO3D.async.generateCAGs(DOCUMENT, ['c'], resolve));
  for (let waited = 0; window.calls.downloads.length === 0 && waited < 10000; waited += 50) await settle(50);
  assert.deepEqual(window.calls.shown.map(({ uid, meshes }) => [uid, meshes.colorMesh.geometry.getAttribute('position').count]), [['a', 36]]);
  assert.equal(outlines[0].cag.sides.length, 96);
  assert.deepEqual(window.logs.filter(([level]) => level === 'error'), []);
  const [download] = window.calls.downloads;
  assert.equal(download.name, 'Mein/Projekt.3mf');
  const model = await (await JSZip.loadAsync(await blobBytes(download.blob))).file('3D/3dmodel.model').async('string');
  assert.equal((model.match(/<object /g) || []).length, 2, 'the cube and the circle\'s plate');
});

test('a bound of the engine that the tool names reaches the user for views, STL and 3MF, and the queue goes on', async () => {
  const engine = await loadEngine();
  const documentValue = { vid: 'd', name: 'Grenzen', objects: [
    { vid: 'c', type: 'cube', size: 1 },
    { vid: 'g', type: 'rectangularGrid', name: 'Raster', baseObjects: ['c'], grid: { rows: 1000, columns: 1000 } },
  ] };
  const { window } = await nativeWindow((op, payload) => runOperation(engine, op, JSON.stringify(payload)), { documentValue });
  const alerts = () => [...window.document.querySelectorAll('[role="alert"]')].map((box) => box.textContent);
  // The start builds the open project's views: its message for the grid comes first.
  await settleUntil(() => alerts().length === 1);
  window.document.querySelector('[role="alert"]').remove();
  window.calls.done.length = 0;
  window.calls.shown.length = 0;
  window.QUVO3D.async.generate(documentValue, 'g', 'threem', 32);
  window.QUVO3D.async.generate(documentValue, 'g', 'stl', 64);
  window.QUVO3D.async.generate(documentValue, 'g', '3mf', 64);
  window.QUVO3D.async.generate(documentValue, 'c', 'threem', 32);
  await settleUntil(() => alerts().length === 3 && window.calls.done.length === 2);
  const message = 'CSG_maniquvo: Objekt konnte nicht erzeugt werden: "Raster" (g): grid copies: 1000000 is more than the limit of 10000';
  assert.deepEqual(alerts(), [message, message, message]);
  assert.deepEqual(window.calls.shown.map(({ uid }) => uid), ['c'], 'the bounded object shows nothing, the next one shows');
  assert.deepEqual([window.calls.done, window.calls.downloads, plain(window.calls.own)], [['g', 'c'], [], []]);
});

// A stand-in for the page's Worker that runs the script it is made from in a context of its own,
// with Node's ZIP library and blobs in place of the page's.
function workerFacility(window, scripts) {
  const made = window.URL.createObjectURL;
  const sources = new Map();
  window.URL.createObjectURL = (blob) => {
    const address = made(blob);
    sources.set(address, blob);
    return address;
  };
  window.Worker = class {
    constructor(address) {
      const scope = { JSZip, Blob, postMessage: (data) => setTimeout(() => this.onmessage({ data }), 0) };
      scope.self = scope;
      this.ready = sources.get(address).arrayBuffer().then((bytes) => {
        const text = new TextDecoder().decode(bytes);
        scripts.push(text);
        vm.runInNewContext(text, scope);
        return scope;
      });
    }
    postMessage(data) {
      this.ready.then((scope) => scope.onmessage({ data: structuredClone(data) }));
    }
    terminate() {}
  };
}

test('the native road packs a 3MF in the file worker, not on the page\'s thread, and a worker\'s refusal reaches the user', async (t) => {
  const cases = [
    { name: 'model text', answer: JSON.stringify({ xml: '<model/>' }), model: '<model/>', told: [] },
    { name: 'no model text', answer: '{"xml":""}', model: null, told: ['Der Export ist fehlgeschlagen: leeres 3MF-XML'] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { window } = await nativeWindow(() => c.answer);
      const scripts = [];
      workerFacility(window, scripts);
      const told = [];
      window.alert = (text) => told.push(text);
      // The page has no ZIP library of its own here: a package can only come from the worker.
      delete window.JSZip;
      window.QUVO3D.async.generate(DOCUMENT, 'a', '3mf', 64);
      await settleUntil(() => window.calls.downloads.length > 0 || told.length > 0);
      assert.equal(scripts.length, 1, 'one file worker');
      assert.deepEqual(told, c.told);
      if (c.model === null) return assert.deepEqual(window.calls.downloads, []);
      const zip = await JSZip.loadAsync(await blobBytes(window.calls.downloads[0].blob));
      assert.equal(await zip.file('3D/3dmodel.model').async('string'), c.model);
    });
  }
});

test('at most five tool runs at once: an export goes before the views still waiting, and the views of a document no longer open are dropped', async () => {
  const held = [];
  const { window, invoked } = await nativeWindow(() => new Promise((resolve) => held.push(resolve)));
  // The start's own views first.
  held.splice(0).forEach((answer) => answer(TRIANGLE));
  await settle();
  invoked.length = 0;
  window.calls.shown.length = 0;
  window.calls.done.length = 0;
  const many = { name: 'Viele', objects: Array.from({ length: 12 }, (_, i) => ({ vid: 'c' + i, type: 'cube', size: 1 })) };
  window.QUVO3D.tabs.tab1.file = many;
  const viewQueue = window.QUVO3D.async.viewQueue;
  viewQueue.generation = 0;
  many.objects.forEach((object) => window.QUVO3D.async.generate(many, object.vid, 'threem', 32));
  await settle();
  const runs = () => invoked.map(([, op, payload]) => [op, payload.vid, JSON.parse(payload.jsonStr).objects.length]);
  assert.deepEqual(runs(), ['c0', 'c1', 'c2', 'c3', 'c4'].map((vid) => ['build', vid, 1]));
  window.QUVO3D.async.generate(many, 'c11', 'stl', 64);
  held.shift()(TRIANGLE);
  await settle();
  assert.deepEqual(runs().at(-1), ['build', 'c11', 1], 'the export comes next');
  // Another document is opened: the view queue is cleared, and the views still waiting go nowhere.
  viewQueue.generation = 1;
  while (held.length > 0) {
    held.shift()(TRIANGLE);
    await settle();
  }
  assert.equal(invoked.length, 6);
  assert.deepEqual(window.calls.shown.map(({ uid }) => uid), ['c0', 'c1', 'c2', 'c3', 'c4']);
  assert.deepEqual(window.calls.done, ['c0', 'c1', 'c2', 'c3', 'c4']);
});
