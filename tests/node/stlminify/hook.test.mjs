// The large-mesh import hook over a stand-in repair worker: which attachments are examined at all,
// the limits around the sizes and counts, the requests of one reduction and its record, the failure
// roads (the attachment always comes back, unchanged when anything failed), the worker's lifetime
// across failures, and imports that overlap.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { plain } from '../../support/page.mjs';
import { SILENT, base64, binaryStl, methodsOf, openStlMinifyWindow, settle } from './stlminify-window.mjs';

const SIZE_LIMIT = 3145728;
// A binary STL with this header count and a base64 text just over the size limit.
function largeStl(count, header = 'binary') {
  return { vid: 'a1', filename: 'gross.stl', filetype: 'model/stl', content: base64(binaryStl({ count, bytes: 2400000, header })) };
}
const REDUCTION = ['init', 'analyze', 'decimate', 'repair', 'exportMesh'];

describe('which attachments are reduced', () => {
  const cases = [
    ['base64 of exactly the size limit', () => ({ filetype: 'model/stl', content: 'A'.repeat(SIZE_LIMIT) }), false],
    ['200,000 triangles', () => largeStl(200000), false],
    ['200,001 triangles', () => largeStl(200001), true],
    ['a binary header saying "solid" is counted by size, not as text', () => largeStl(200001, 'solid part'), false],
    ['pictures, fonts and "application/sla" are never decoded', () => ({ filetype: 'image/png', content: '!'.repeat(SIZE_LIMIT + 10) }), false],
    ['"application/sla" likewise', () => ({ filetype: 'application/sla', content: '!'.repeat(SIZE_LIMIT + 10) }), false],
    ['no content text', () => ({ filetype: 'model/stl', content: 42 }), false],
  ];
  for (const [name, make, reduced] of cases) {
    test(name, async () => {
      const { window, workers } = await openStlMinifyWindow();
      const attachment = make();
      const content = attachment.content;
      const returned = await window.QUVO3D.prepareStlAttachment(attachment);
      assert.equal(returned, attachment);
      assert.equal(Boolean(attachment._stlminify), reduced);
      assert.equal(attachment.content !== content, reduced);
      assert.equal(workers.length, reduced ? 1 : 0);
      assert.deepEqual(window.logs.filter(([level]) => level === 'warn'), []);
    });
  }

  test('the option triLimit replaces the configured one for its call', async () => {
    const { window } = await openStlMinifyWindow();
    const attachment = largeStl(150000);
    await window.QUVO3D.prepareStlAttachment(attachment, { triLimit: '149999' });
    assert.ok(attachment._stlminify);
    const unchanged = largeStl(150000);
    await window.QUVO3D.prepareStlAttachment(unchanged, { triLimit: 'none' });
    assert.equal(unchanged._stlminify, undefined);
  });

  test('invalid base64 of an STL warns at "preprocess" and passes unchanged', async () => {
    const { window, workers } = await openStlMinifyWindow();
    const attachment = { filetype: 'model/stl', content: '*'.repeat(SIZE_LIMIT + 1) };
    await window.QUVO3D.prepareStlAttachment(attachment);
    assert.equal(attachment.content, '*'.repeat(SIZE_LIMIT + 1));
    assert.equal(workers.length, 0);
    assert.match(window.logs.find(([level]) => level === 'warn')[1], /^\[import_STLminify\] preprocess fehlgeschlagen, STL unveraendert:/);
  });
});

describe('one reduction', () => {
  test('the requests, the limits in the module\'s terms, the new content and its record', async () => {
    const { window, workers } = await openStlMinifyWindow();
    const attachment = largeStl(300000);
    const before = attachment.content.length;
    await window.QUVO3D.prepareStlAttachment(attachment);
    assert.deepEqual(methodsOf(workers), [REDUCTION]);
    const [init, analyze, decimate, repair, exported] = workers[0].requests;
    assert.deepEqual(plain(init.params), { coreUrl: 'meshfix-core.js', wasmUrl: 'meshfix-core.wasm' });
    assert.equal(workers[0].url, './addons/import_STLminify/vendor/meshfix-wasm/worker.js');
    assert.deepEqual(plain(analyze.params), { format: 'stl' });
    assert.deepEqual(plain(decimate.params), { targetFaces: 100000, aspectRatio: 10, normalDeviation: 15, hausdorffError: 0.1 });
    assert.deepEqual(plain(repair.params), { weldEpsilon: 1e-6, minArea: 1e-10, maxHoleEdges: 100 });
    assert.deepEqual(plain(exported.params), { format: 'stl' });
    assert.equal(Buffer.from(attachment.content, 'base64').length, 84);
    const record = attachment._stlminify;
    assert.equal(record.reduced, true);
    assert.equal(record.before, 300000);
    assert.equal(record.after, 100000);
    assert.deepEqual([record.sizeBefore, record.sizeAfter], [before, attachment.content.length]);
    assert.equal(record.decimate.aspectRatio, 0.1);
    assert.equal(record.repair.removeDegenerates, null);
    assert.equal(record.repair.facesBefore, 100000);
    const line = window.logs.map(([, text]) => text).find((text) => text.includes('PMP decimate+repair: '));
    assert.equal(line, `[import_STLminify] PMP decimate+repair: 300000 -> 100000 (Ziel 100000, reached=true) -> 100000 faces (${Math.round(before / 1024)} -> 0 KB base64) [meshfix-wasm-pmp]`);
    assert.equal(window.document.getElementById('quvo-notice-box'), null, 'the progress notice is gone');
  });

  test('a result with no fewer faces than before leaves the attachment as it came', async () => {
    const { window } = await openStlMinifyWindow({
      behaviour: (method) => (method === 'repair' ? { facesAfter: 250000, verticesAfter: 1 } : undefined),
    });
    const attachment = largeStl(250000);
    const content = attachment.content;
    await window.QUVO3D.prepareStlAttachment(attachment);
    assert.equal(attachment.content, content);
    assert.equal(attachment._stlminify, undefined);
  });

  const failures = [
    ['an empty repair result', (method) => (method === 'repair' ? { facesAfter: 0 } : undefined), 'meshfix produced empty mesh'],
    ['a decimation without face count', (method) => (method === 'decimate' ? {} : undefined), 'meshfix decimate returned invalid result'],
    ['an export without bytes', (method) => (method === 'exportMesh' ? { buffer: null } : undefined), 'meshfix exportMesh returned empty'],
    ['an error reply', (method) => { if (method === 'analyze') throw new Error('Failed to load mesh'); }, 'Failed to load mesh'],
  ];
  for (const [name, behaviour, message] of failures) {
    test(`${name}: unchanged, warned, the worker kept for the next file`, async () => {
      let failing = true;
      const { window, workers } = await openStlMinifyWindow({ behaviour: (...args) => (failing ? behaviour(...args) : undefined) });
      const attachment = largeStl(300000);
      const content = attachment.content;
      await window.QUVO3D.prepareStlAttachment(attachment);
      assert.equal(attachment.content, content);
      assert.equal(attachment._stlminify, undefined);
      assert.equal(window.logs.find(([level]) => level === 'warn')[1], `[import_STLminify] PMP pipeline fehlgeschlagen, STL unveraendert: ${message}`);
      failing = false;
      const next = largeStl(300000);
      await window.QUVO3D.prepareStlAttachment(next);
      assert.ok(next._stlminify);
      assert.equal(workers.length, 1);
      assert.equal(methodsOf(workers)[0].filter((method) => method === 'init').length, 1);
    });
  }
});

describe('the worker\'s lifetime', () => {
  test('a worker that fails to start: unchanged now, a new worker at the next import', async () => {
    const { window, workers } = await openStlMinifyWindow({ failStarts: 1 });
    const first = largeStl(300000);
    await window.QUVO3D.prepareStlAttachment(first);
    assert.equal(first._stlminify, undefined);
    assert.match(window.logs.find(([level]) => level === 'warn')[1], /PMP pipeline fehlgeschlagen, STL unveraendert: worker script failed to load/);
    const second = largeStl(300000);
    await window.QUVO3D.prepareStlAttachment(second);
    assert.ok(second._stlminify);
    assert.deepEqual(methodsOf(workers), [REDUCTION]);
  });

  test('a failed "init" ends that worker; the next import starts another', async () => {
    let inits = 0;
    const { window, workers } = await openStlMinifyWindow({
      behaviour: (method) => { if (method === 'init' && inits++ === 0) throw new Error('no WebAssembly'); },
    });
    await window.QUVO3D.prepareStlAttachment(largeStl(300000));
    const second = largeStl(300000);
    await window.QUVO3D.prepareStlAttachment(second);
    assert.ok(second._stlminify);
    assert.equal(workers.length, 2);
    assert.equal(workers[0].terminated, true);
    assert.deepEqual(methodsOf(workers), [['init'], REDUCTION]);
  });

  test('a worker error event fails what waits and the next import starts a new worker', async () => {
    const { window, workers } = await openStlMinifyWindow({
      behaviour: (method, params, worker) => {
        if (method === 'decimate' && workers.indexOf(worker) === 0) {
          setTimeout(() => worker.onerror({ message: 'out of memory' }), 1);
          return SILENT;
        }
      },
    });
    const first = largeStl(300000);
    await window.QUVO3D.prepareStlAttachment(first);
    assert.equal(first._stlminify, undefined);
    assert.match(window.logs.find(([level]) => level === 'warn')[1], /meshfix worker terminated$/);
    const second = largeStl(300000);
    await window.QUVO3D.prepareStlAttachment(second);
    assert.ok(second._stlminify);
    assert.equal(workers.length, 2);
  });

  test('a request over the time budget ends the worker, keeps the file and tells the user', async () => {
    const { window, workers, api } = await openStlMinifyWindow({
      behaviour: (method, params, worker) => (method === 'decimate' && workers.indexOf(worker) === 0 ? SILENT : undefined),
    });
    api.config.requestTimeoutMs = 40;
    const first = largeStl(300000);
    const content = first.content;
    await window.QUVO3D.prepareStlAttachment(first);
    assert.equal(first.content, content);
    assert.equal(workers[0].terminated, true);
    assert.match(window.document.getElementById('quvo-notice-box').textContent, /„gross\.stl“ .*nicht rechtzeitig verkleinert/);
    const second = largeStl(300000);
    await window.QUVO3D.prepareStlAttachment(second);
    assert.ok(second._stlminify);
    assert.equal(workers.length, 2);
  });
});

test('two imports at one moment reach the worker one after the other, each with its own mesh', async () => {
  const { window, workers } = await openStlMinifyWindow();
  const first = largeStl(300000, 'first file');
  const second = largeStl(300000, 'second file');
  await Promise.all([window.QUVO3D.prepareStlAttachment(first), window.QUVO3D.prepareStlAttachment(second)]);
  assert.deepEqual(methodsOf(workers), [[...REDUCTION, ...REDUCTION.slice(1)]]);
  assert.match(Buffer.from(first.content, 'base64').toString('latin1'), /^first file/);
  assert.match(Buffer.from(second.content, 'base64').toString('latin1'), /^second file/);
});

test('the addon hooks in once, marked, and publishes its functions', async () => {
  const { window, api } = await openStlMinifyWindow();
  const record = window.QUVO3Daddons.import_STLminify;
  assert.equal(record.status, 'ready');
  assert.equal(record.version, '2.0.0');
  assert.equal(record.api, api);
  assert.equal(window.QUVO3D.prepareStlAttachment, api.prepareAttachment);
  assert.equal(api.prepareAttachment._stlMinifyWrapped, true);
  assert.deepEqual(Object.keys(api).sort(), ['config', 'countSTLTriangles', 'indexMesh', 'minifyAndRepair', 'parseSTLToMesh', 'prepareAttachment', 'version', 'writeSTLBinary']);
  assert.ok(window.logs.some(([, text]) => text === 'import_STLminify ready (v2.0.0): PMP-Decimate+Repair im Worker (meshfix-wasm)'));
  await settle();
});
