// The geometry tool's operations (engine/cli/operations.js) under Node, on the real engine module:
// the answers of every operation, that each leaves no engine object alive, the wrong requests, the
// whole run (`runTool`) with its loading, its answer and its two kinds of failure, the engine kept
// between the requests of a resident host, and the base64 form of the mesh arrays.
import test from 'node:test';
import assert from 'node:assert/strict';

import { ToolError, compileEngineWasm, runOperation, runTool } from '../../../engine/cli/operations.js';
import { decodeBase64, encodeBase64 } from '../../../engine/pipeline/base64.js';
import { assertClose, engineFactory, engineWasm, loadEngine, trackHandles } from '../../support/engine.mjs';
import {
  CUBE_VOLUME, CYLINDER_VOLUME, buildPayload, buildXmlPayload, countOf, crossSectionPayload, meshFacts, multiXmlPayload,
} from './requests.mjs';

const engine = await loadEngine({ print: () => {} });
const answer = (op, payload) => JSON.parse(runOperation(engine, op, payload));

test('build answers the mesh of one object and of the whole document', () => {
  const cases = [
    ['cube', false, { numTri: 12, numProp: 3, volume: CUBE_VOLUME, colours: [] }],
    ['cyl', false, { numTri: 28, numProp: 3, volume: CYLINDER_VOLUME, colours: [] }],
    ['_all_', false, { numTri: 40, numProp: 3, volume: CUBE_VOLUME + CYLINDER_VOLUME, colours: [] }],
    ['cube', true, { numTri: 12, numProp: 6, volume: CUBE_VOLUME, colours: ['1,0,0'] }],
  ];
  for (const [vid, wantColors, expected] of cases) {
    const result = answer('build', buildPayload(vid, wantColors));
    assert.equal(result.empty, false, vid);
    assert.equal(result.numTri, expected.numTri, vid);
    const facts = meshFacts(result);
    assert.equal(facts.numTri, expected.numTri, `${vid}: decoded triangles`);
    assert.equal(facts.numProp, expected.numProp, vid);
    assertClose(assert, facts.volume, expected.volume, 1e-3, vid);
    assert.deepEqual(facts.colours, expected.colours, vid);
    assert.equal(facts.flipWinding, false, vid);
  }
  assert.deepEqual(answer('build', buildPayload('missing')), { empty: true });
  assert.deepEqual(answer('build', JSON.stringify({ jsonStr: '{', vid: 'cube', segments: 96 })), { empty: true }, 'a broken document is empty');
});

test('build_xml and multi_xml answer the model text of the objects', () => {
  const single = answer('build_xml', buildXmlPayload('cube', 'A & B')).xml;
  assert.match(single, /<object id="2" type="model" name="A &amp; B" pid="1" pindex="0">/, 'built with its colour');
  assert.match(single, /<m:color color="#FF0000"\/>/);
  assert.equal(countOf(single, /<triangle /g), 12);
  assert.match(answer('build_xml', JSON.stringify({ jsonStr: '{"objects":[{"vid":"c","type":"cube"}]}', vid: 'c', segments: 96 })).xml, /name="model"/, 'the name defaults to "model"');

  const multi = answer('multi_xml', multiXmlPayload([['cube', 'Wuerfel', '#ff0000'], ['cyl', 'Rolle', ''], ['gone', 'Nichts', '']])).xml;
  assert.match(multi, /name="Wuerfel"/);
  assert.match(multi, /name="Rolle"/);
  assert.equal(countOf(multi, /<object /g), 2, 'a part without a solid is left out');
  assert.equal(countOf(multi, /<triangle /g), 12 + 28);
  assert.deepEqual(answer('build_xml', buildXmlPayload('missing')), { xml: '' }, 'the page reports an empty model itself');
  assert.deepEqual(answer('multi_xml', multiXmlPayload([])), { xml: '' });
});

test('cross_section answers the rings of a flat object', () => {
  const { empty, rings } = answer('cross_section', crossSectionPayload('rect'));
  assert.equal(empty, false);
  assert.equal(rings.length, 1);
  assert.equal(rings[0].length, 8);
  const points = [];
  for (let i = 0; i < 8; i += 2) points.push(`${rings[0][i]},${rings[0][i + 1]}`);
  assert.deepEqual(points.sort(), ['-100,0', '-100,20', '-60,0', '-60,20']);
  assert.deepEqual(answer('cross_section', crossSectionPayload('missing')), { empty: true, rings: [] });
});

test('every operation frees the engine objects it made', () => {
  const requests = [
    ['probe', '{}'], ['build', buildPayload('_all_', true)], ['build', buildPayload('missing')], ['build_xml', buildXmlPayload('cube')],
    ['multi_xml', multiXmlPayload([['cube', 'A', ''], ['cyl', 'B', '#00ff00']])], ['cross_section', crossSectionPayload('rect')],
    ['cross_section', crossSectionPayload('missing')],
  ];
  const tracker = trackHandles();
  try {
    for (const [op, payload] of requests) runOperation(engine, op, payload);
    assert.deepEqual(tracker.live(), []);
  } finally {
    tracker.stop();
  }
});

test('a wrong request is refused with exit code 2 before the engine is asked', () => {
  const cases = [
    ['render', '{}', 'unbekannte Operation "render"'],
    ['toString', '{}', 'unbekannte Operation "toString"'],
    ['build', '{"jsonStr":', /^Eingabe ist kein gueltiges JSON: /],
    ['build', '', /^Eingabe ist kein gueltiges JSON: /],
    ['build', '[1]', 'Eingabe ist kein JSON-Objekt'],
    ['probe', 'null', 'Eingabe ist kein JSON-Objekt'],
    ['build', JSON.stringify({ vid: 'a', segments: 96 }), 'Eingabe: "jsonStr" fehlt oder ist kein(e) Text'],
    ['build', JSON.stringify({ jsonStr: '{}', vid: 'a', segments: '96' }), 'Eingabe: "segments" fehlt oder ist kein(e) Zahl'],
    ['build', JSON.stringify({ jsonStr: '{}', vid: 'a', segments: 96, wantColors: 1 }), 'Eingabe: "wantColors" fehlt oder ist kein(e) Wahrheitswert'],
    ['multi_xml', JSON.stringify({ partsJson: '{}', parts: 'a' }), 'Eingabe: "parts" fehlt oder ist kein(e) Liste'],
    ['cross_section', JSON.stringify({ jsonStr: '{}', segments: 96 }), 'Eingabe: "vid" fehlt oder ist kein(e) Text'],
  ];
  for (const [op, payload, message] of cases) {
    assert.throws(() => runOperation(null, op, payload), (error) => {
      assert.ok(error instanceof ToolError, op);
      assert.equal(error.exitCode, 2);
      if (typeof message === 'string') assert.equal(error.message, message);
      else assert.match(error.message, message);
      return true;
    });
  }
});

// The whole run with the host's three functions recorded.
async function run(Maniquvo, op, payload, kept, wasm = engineWasm()) {
  const calls = [];
  await runTool(Maniquvo, wasm, op, payload, {
    print: (line) => calls.push(['print', line]),
    answer: (text) => calls.push(['answer', JSON.parse(text)]),
    fail: (code, message) => calls.push(['fail', code, message]),
  }, kept);
  return calls;
}

test('runTool loads the engine synchronously, answers once, and tells wrong requests from engine failures', async () => {
  const Maniquvo = await engineFactory();
  assert.deepEqual(await run(Maniquvo, 'probe', '{}'), [['answer', { ok: true, operations: ['build', 'build_xml', 'multi_xml', 'cross_section'] }]]);
  const [[kind, built]] = await run(Maniquvo, 'build', buildPayload('cube'));
  assert.equal(kind, 'answer');
  assert.equal(built.numTri, 12);

  let loaded = false;
  const counting = (options) => {
    loaded = true;
    return Maniquvo(options);
  };
  assert.deepEqual(await run(counting, 'probe', '{'), [['fail', 2, 'Eingabe ist kein gueltiges JSON: ' + errorOf(() => JSON.parse('{'))]]);
  assert.equal(loaded, false, 'a wrong request loads no engine');

  const broken = async () => {
    throw new Error('kein Speicher');
  };
  assert.deepEqual(await run(broken, 'probe', '{}'), [['fail', 1, 'Engine konnte nicht geladen werden: kein Speicher']]);
  const throwing = async () => ({
    setup() {},
    QuvoPipeline: class {
      constructor() {
        throw new RangeError('zu gross');
      }
    },
  });
  assert.deepEqual(await run(throwing, 'build', buildPayload('cube')), [['fail', 1, 'Engine-Fehler bei build: zu gross']]);
});

// A host that answers many requests (the resident engine) hands runTool the compiled module and the
// same `kept` object each time: the engine is loaded once and kept while requests end well or are
// wrong, and dropped after a failure of the engine or once its memory has grown large, so that the
// next request gets a fresh one.
test('runTool keeps the engine for the next request, and drops it after a failure or once grown large', async () => {
  const Maniquvo = await engineFactory();
  const module = compileEngineWasm(engineWasm());
  assert.ok(module instanceof WebAssembly.Module);
  const broken = Uint8Array.from([1, 2, 3]);
  assert.equal(compileEngineWasm(broken), broken, 'bytes that do not compile are left as they are');

  const loads = [];
  const memories = [];
  let failNext = false;
  const counting = async (options) => {
    const loaded = await Maniquvo({
      ...options,
      instantiateWasm: (imports, receive) => options.instantiateWasm(imports, (instance, compiled) => {
        memories.push(Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory));
        receive(instance, compiled);
      }),
    });
    loads.push(loaded);
    const { setup } = loaded;
    loaded.setup = () => {
      setup();
      const { QuvoPipeline } = loaded;
      loaded.QuvoPipeline = function QuvoPipelineFailingOnce() {
        if (failNext) {
          failNext = false;
          throw new RangeError('zu gross');
        }
        return new QuvoPipeline();
      };
    };
    return loaded;
  };
  const kept = {};
  const cube = async () => (await run(counting, 'build', buildPayload('cube'), kept, module))[0][1].numTri;
  assert.equal(await cube(), 12);
  assert.equal(await cube(), 12);
  assert.deepEqual((await run(counting, 'build', '[]', kept, module))[0], ['fail', 2, 'Eingabe ist kein JSON-Objekt']);
  assert.equal(loads.length, 1, 'one engine for requests that ended well or were wrong');
  assert.equal(kept.engine, loads[0]);

  failNext = true;
  assert.deepEqual(await run(counting, 'build', buildPayload('cube'), kept, module), [['fail', 1, 'Engine-Fehler bei build: zu gross']]);
  assert.equal(kept.engine, undefined, 'the failed engine is dropped');
  assert.equal(await cube(), 12);
  assert.equal(loads.length, 2, 'the next request made a fresh engine');
  assert.equal(kept.engine, loads[1]);

  // Memory that one large request made the engine grow stays with it: past the bound (512 MiB,
  // here just below what the engine has) it is dropped once it has answered.
  kept.memoryBound = memories[1].buffer.byteLength - 1;
  assert.equal(await cube(), 12);
  assert.equal(kept.engine, undefined, 'the grown engine is dropped');
  delete kept.memoryBound;
  assert.equal(await cube(), 12);
  assert.equal(loads.length, 3);
  assert.equal(kept.engine, loads[2], 'within the bound the engine is kept');

  assert.deepEqual((await run(counting, 'probe', '{}', {}, broken))[0][0], 'fail');
  assert.match((await run(counting, 'probe', '{}', {}, broken))[0][2], /^Engine konnte nicht geladen werden: /);
});

function errorOf(fn) {
  try {
    fn();
  } catch (error) {
    return error.message;
  }
  throw new Error('no error');
}

test('base64 of the mesh arrays is the padded standard form at every length', () => {
  // Lengths around the padding cases and across the slices the encoder joins.
  for (const length of [0, 1, 2, 3, 4, 5, 6143, 6144, 6145, 20000]) {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 151 + 7) & 255);
    const text = encodeBase64(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'), `${length} bytes`);
    assert.deepEqual(decodeBase64(text), bytes, `${length} bytes back`);
  }
});
