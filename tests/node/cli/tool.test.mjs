// The built geometry tool maniquvo-cli as the runner starts it: one argument, the payload on
// standard input, one JSON text on standard output with exit code 0, or one line on standard error
// with a non-zero exit code. Covers every operation on the fixture document, answers byte for byte
// those of the same engine in-process, text beyond ASCII and a large payload, the engine's report
// lines, and the failures of the request and of the tool's files.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { runOperation } from '../../../engine/cli/operations.js';
import { assertClose, loadEngine } from '../../support/engine.mjs';
import {
  CLASSIC_SCRIPT, CUBE_VOLUME, ENGINE_LIBRARY, CYLINDER_VOLUME, JSON_TEXT, TOOL, buildPayload, buildXmlPayload, countOf, crossSectionPayload,
  meshFacts, multiXmlPayload, runTool,
} from './requests.mjs';

// The parsed answer of a run that must succeed; its output is exactly one JSON text and a line feed.
async function answer(op, payload, env) {
  const { code, stdout, stderr } = await runTool([op], payload, { env });
  assert.equal(code, 0, `${op} failed: ${stderr}`);
  assert.ok(stdout.endsWith('}\n') && stdout.indexOf('\n') === stdout.length - 1, `${op}: one line of JSON`);
  return JSON.parse(stdout);
}

test('probe answers ok and the operations', async () => {
  assert.deepEqual(await answer('probe', '{}'), { ok: true, operations: ['build', 'build_xml', 'multi_xml', 'cross_section'] });
});

test('build answers the meshes of the objects and of the whole document', async () => {
  const cases = [
    ['cube', false, { numTri: 12, numProp: 3, volume: CUBE_VOLUME, colours: [] }],
    ['cyl', false, { numTri: 28, numProp: 3, volume: CYLINDER_VOLUME, colours: [] }],
    ['_all_', false, { numTri: 40, numProp: 3, volume: CUBE_VOLUME + CYLINDER_VOLUME, colours: [] }],
    ['cube', true, { numTri: 12, numProp: 6, volume: CUBE_VOLUME, colours: ['1,0,0'] }],
    ['cyl', true, { numTri: 28, numProp: 6, volume: CYLINDER_VOLUME, colours: ['0,1,0'] }],
  ];
  const results = await Promise.all(cases.map(([vid, wantColors]) => answer('build', buildPayload(vid, wantColors))));
  cases.forEach(([vid, wantColors, expected], i) => {
    const name = `${vid}${wantColors ? ' with colours' : ''}`;
    assert.equal(results[i].empty, false, name);
    assert.equal(results[i].numTri, expected.numTri, name);
    const { volume, ...facts } = meshFacts(results[i]);
    assert.deepEqual(facts, { numTri: expected.numTri, numProp: expected.numProp, colours: expected.colours, flipWinding: false }, name);
    assertClose(assert, volume, expected.volume, 1e-3, name);
  });
});

// The tool writes the mesh arrays' base64 natively and runs the engine's script in JavaScriptCore
// from an ASCII-only form: its answers must still be the very text the engine gives in-process.
test('every answer is byte for byte the in-process engine\'s answer', async () => {
  const engine = await loadEngine({ print: () => {} });
  const thread = JSON.stringify({ jsonStr: JSON.stringify({ objects: [{ vid: 'bolt', type: 'thread', size: { standard: 'M8', height: 12 } }], attachments: [] }), vid: 'bolt', segments: 24, wantColors: true });
  const requests = [
    ['build', buildPayload('_all_')],
    ['build', buildPayload('cube', true)],
    ['build', thread],
    ['build', buildPayload('missing')],
    ['build_xml', buildXmlPayload('cyl', 'Würfel & Rolle')],
    ['multi_xml', multiXmlPayload([['cube', 'Würfel', '#ff0000'], ['cyl', 'Rolle', '']])],
    ['cross_section', crossSectionPayload('rect')],
  ];
  const runs = await Promise.all(requests.map(([op, payload]) => runTool([op], payload)));
  requests.forEach(([op, payload], i) => {
    assert.equal(runs[i].code, 0, `${op}: ${runs[i].stderr}`);
    assert.equal(runs[i].stdout, `${runOperation(engine, op, payload)}\n`, `${op} ${payload.slice(0, 60)}`);
  });
});

// The tool picks JavaScriptCore's tiers itself; where the user's settings leave it without a JIT or
// without the baseline WebAssembly compiler, it must still run (in the interpreters), not abort:
// in-process, and in a resident engine started with those settings (here the one of a program of
// its own, so that no engine of this test process answers instead).
test('the tool builds with the JIT or the baseline WebAssembly compiler switched off', async () => {
  for (const setting of ['JSC_useJIT', 'JSC_useBBQJIT']) {
    const built = await answer('build', buildPayload('cube', false), { ...process.env, [setting]: 'false', QUVO_MANIQUVO_RESIDENT: '0' });
    assert.equal(built.numTri, 12, setting);
    const program = spawnSync(process.execPath, ['-e', `
      const { spawnSync } = require('node:child_process');
      const run = spawnSync(${JSON.stringify(TOOL)}, ['build'], { input: process.argv[1] });
      process.stdout.write(run.stdout);`, buildPayload('cube', false)], { env: { ...process.env, [setting]: 'false' } });
    assert.equal(JSON.parse(program.stdout.toString()).numTri, 12, `${setting}, resident`);
  }
});

test('an object without a solid answers empty', async () => {
  assert.deepEqual(await answer('build', buildPayload('missing')), { empty: true });
  assert.deepEqual(await answer('cross_section', crossSectionPayload('cube')), { empty: true, rings: [] });
});

test('a bound of the engine answers the empty result with the message that names the object and the bound', async () => {
  const cube = { vid: 'c', type: 'cube', size: 1 };
  const chain = [cube];
  for (let i = 0; i < 201; i++) chain.push({ vid: `n${i}`, type: 'union', baseObjects: [i === 0 ? 'c' : `n${i - 1}`] });
  const request = (objects, vid) => JSON.stringify({ jsonStr: JSON.stringify({ objects, attachments: [] }), vid, segments: 96 });
  const cases = [
    ['nesting depth', chain, 'n200', /^\(n\d+\): nested objects: 201 is more than the limit of 200$/],
    ['copies', [cube, { vid: 'x', name: 'Raster', type: 'grid', baseObjects: ['c'], grid: { rows: 1000, columns: 1000 } }], 'x',
      /^"Raster" \(x\): grid copies: 1000000 is more than the limit of 10000$/],
    ['segments', [{ vid: 'x', name: 'Rolle', type: 'cylinder', size: { segments: 1e9 } }], 'x',
      /^"Rolle" \(x\): circular segments: 1000000000 is more than the limit of 4096$/],
    ['thread stations', [{ vid: 'x', type: 'thread', size: { diameter: 10, height: 1e6, screw: 0.01 } }], 'x',
      /^\(x\): thread stations: \d+ is more than the limit of 400000$/],
    ['relief cells', [{ vid: 'x', type: 'bumpmesh', _heightmap: new Array(1001 * 1000).fill(0), _heightmapWidth: 1001, _heightmapHeight: 1000 }], 'x',
      /^\(x\): relief cells: 1001000 is more than the limit of 1000000$/],
  ];
  const answers = await Promise.all(cases.map(([, objects, vid]) => answer('build', request(objects, vid))));
  cases.forEach(([name, , , failure], i) => {
    assert.deepEqual(Object.keys(answers[i]), ['empty', 'failure'], name);
    assert.equal(answers[i].empty, true, name);
    assert.match(answers[i].failure, failure, name);
  });
  const [xml, outline] = await Promise.all([
    answer('build_xml', request(cases[1][1], 'x')),
    answer('cross_section', request([{ vid: 'r', type: 'circle', name: 'Kreis', size: { segments: 1e9 } }], 'r')),
  ]);
  assert.deepEqual(xml, { xml: '', failure: '"Raster" (x): grid copies: 1000000 is more than the limit of 10000' });
  assert.deepEqual(outline, { empty: true, rings: [], failure: '"Kreis" (r): circular segments: 1000000000 is more than the limit of 4096' });
});

test('build_xml and multi_xml answer model texts that hold the objects, names beyond ASCII intact', async () => {
  const [single, multi] = await Promise.all([
    answer('build_xml', buildXmlPayload('cyl', 'Würfel & Rolle')),
    answer('multi_xml', multiXmlPayload([['cube', 'Würfel', '#ff0000'], ['cyl', 'Rolle', '']])),
  ]);
  assert.match(single.xml, /^<\?xml version="1.0" encoding="UTF-8"\?><model unit="millimeter"/);
  assert.match(single.xml, /type="model" name="Würfel &amp; Rolle"/);
  assert.equal(countOf(single.xml, /<triangle /g), 28);
  assert.match(multi.xml, /name="Würfel"/);
  assert.match(multi.xml, /name="Rolle"/);
  assert.equal(countOf(multi.xml, /<object /g), 2);
  assert.equal(countOf(multi.xml, /<triangle /g), 40);
});

test('cross_section answers the rings of a flat object', async () => {
  const { empty, rings } = await answer('cross_section', crossSectionPayload('rect'));
  assert.equal(empty, false);
  assert.deepEqual(rings.map((ring) => ring.length), [8]);
  assert.deepEqual([...rings[0]].sort((a, b) => a - b), [-100, -100, -60, -60, 0, 0, 20, 20]);
});

test('a payload of several megabytes is read whole', async () => {
  const document = { ...JSON.parse(JSON_TEXT), attachments: [{ vid: 'big', filetype: 'text/plain', content: 'ä'.repeat(1_500_000) }] };
  const result = await answer('build', JSON.stringify({ jsonStr: JSON.stringify(document), vid: 'cube', segments: 96, wantColors: false }));
  assert.equal(result.numTri, 12);
});

test('the engine report lines go to standard error, the answer stays alone on standard output', async () => {
  const document = { objects: [{ vid: 'p', type: 'polygons', attachmentVids: ['s'] }], attachments: [{ vid: 's', filetype: 'model/stl', content: 'AAAA' }] };
  const { code, stdout, stderr } = await runTool(['build'], JSON.stringify({ jsonStr: JSON.stringify(document), vid: 'p', segments: 96, wantColors: false }));
  assert.equal(code, 0);
  // The answer names why the object is empty, for the page to tell the user.
  assert.equal(stdout, '{"empty":true,"failure":"(p): STL-Datei: die Datei ist zu kurz für eine STL-Datei"}\n');
  assert.match(stderr, /^\[Maniquvo STL\] REJECTED: buffer too small \(3 bytes\)/);
});

test('wrong requests end with exit code 2 and one line on standard error', async () => {
  const cases = [
    [['build'], '{"jsonStr": ', /^maniquvo-cli: Eingabe ist kein gueltiges JSON: .+\n$/],
    [['build'], '', /^maniquvo-cli: Eingabe ist kein gueltiges JSON: .+\n$/],
    [['build'], '[]', /^maniquvo-cli: Eingabe ist kein JSON-Objekt\n$/],
    [['build'], JSON.stringify({ vid: 'cube', segments: 96 }), /^maniquvo-cli: Eingabe: "jsonStr" fehlt oder ist kein\(e\) Text\n$/],
    [['render'], '{}', /^maniquvo-cli: unbekannte Operation "render"\n$/],
    [['build '], '{}', /^maniquvo-cli: unbekannte Operation "build "\n$/],
    [[], '{}', /^maniquvo-cli: Aufruf: maniquvo-cli OPERATION, die Eingabe als JSON auf stdin\n$/],
    [['build', 'extra'], '{}', /^maniquvo-cli: Aufruf: /],
    [['build'], Buffer.from([0x7b, 0xff, 0x7d]), /^maniquvo-cli: Eingabe ist kein gueltiges UTF-8\n$/],
  ];
  const runs = await Promise.all(cases.map(([args, input]) => runTool(args, input)));
  cases.forEach(([args, , stderr], i) => {
    assert.equal(runs[i].code, 2, args.join(' '));
    assert.equal(runs[i].stdout, '', args.join(' '));
    assert.match(runs[i].stderr, stderr, args.join(' '));
  });
});

test('missing or broken engine files beside the tool end with exit code 1', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'maniquvo-cli-'));
  try {
    const tool = path.join(dir, 'maniquvo-cli');
    fs.copyFileSync(TOOL, tool);
    fs.chmodSync(tool, 0o755);
    const missingLibrary = await runTool(['probe'], '{}', { tool });
    assert.equal(missingLibrary.code, 1);
    assert.match(missingLibrary.stderr, /^maniquvo-cli: Engine-Bibliothek nicht ladbar: .*maniquvo-engine\.so.*\n$/);

    fs.copyFileSync(ENGINE_LIBRARY, path.join(dir, 'maniquvo-engine.so'));
    const missingScript = await runTool(['probe'], '{}', { tool });
    assert.equal(missingScript.code, 1);
    assert.equal(missingScript.stderr, `maniquvo-cli: Engine-Skript nicht lesbar: ${path.join(dir, 'maniquvo-classic.js')}\n`);

    fs.writeFileSync(path.join(dir, 'maniquvo-classic.js'), 'var Maniquvo = (function () {');
    fs.copyFileSync(path.join(path.dirname(TOOL), 'maniquvo.wasm'), path.join(dir, 'maniquvo.wasm'));
    const broken = await runTool(['probe'], '{}', { tool });
    assert.equal(broken.code, 1);
    assert.match(broken.stderr, /^maniquvo-cli: Engine-Skript fehlerhaft: .+\n$/);

    fs.copyFileSync(CLASSIC_SCRIPT, path.join(dir, 'maniquvo-classic.js'));
    fs.writeFileSync(path.join(dir, 'maniquvo.wasm'), 'no WebAssembly');
    const badWasm = await runTool(['probe'], '{}', { tool });
    assert.equal(badWasm.code, 1);
    assert.match(badWasm.stderr, /^maniquvo-cli: Engine konnte nicht geladen werden: .+\n$/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
