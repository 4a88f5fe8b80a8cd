// The STL reader on files made here: binary and ASCII, the binary/ASCII decision (also for binary
// files whose header says "solid"), triangles left out for numbers that are not finite or corners on
// one line, sizes that do not fit, white space and letter case in ASCII files, base64 input, the
// import hooks, and an imported mesh evaluated as a "polygons" object.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const QUVO3D = loadBlocksHere(['csg-1', 'csg-2-formats', 'stl-parser', 'quvo-utils', 'parameter', 'quvo-csg']);

const TRIANGLE = { normal: [0, 0, 1], corners: [[0, 0, 0], [4, 0, 0], [0, 3, 0]] };

// A binary STL of {normal, corners} triangles; `count` may claim another number than there are.
function binaryStl(triangles, { header = '', count = triangles.length, extraBytes = 0 } = {}) {
  const bytes = new Uint8Array(84 + 50 * triangles.length + extraBytes);
  for (let i = 0; i < header.length; i++) bytes[i] = header.charCodeAt(i);
  const view = new DataView(bytes.buffer);
  view.setUint32(80, count, true);
  triangles.forEach(({ normal, corners }, i) => {
    [...normal, ...corners.flat()].forEach((value, k) => view.setFloat32(84 + 50 * i + 4 * k, value, true));
  });
  return bytes;
}

function asciiStl(facets, name = 'part') {
  const lines = [`solid ${name}`];
  for (const { normal, corners } of facets) {
    lines.push(`  facet normal ${normal.join(' ')}`, '    outer loop');
    for (const corner of corners) lines.push(`      vertex ${corner.join(' ')}`);
    lines.push('    endloop', '  endfacet');
  }
  lines.push(`endsolid ${name}`);
  return lines.join('\n');
}

const base64 = (bytes) => Buffer.from(bytes).toString('base64');

function corners(solid) {
  return solid.polygons.map((polygon) => polygon.vertices.map((vertex) => [vertex.pos.x, vertex.pos.y, vertex.pos.z]));
}

// Runs `fn` with the console's warnings and errors collected.
function withConsole(t, fn) {
  const said = [];
  t.mock.method(console, 'warn', (...args) => said.push(['warn', args.join(' ')]));
  t.mock.method(console, 'error', (...args) => said.push(['error', args.join(' ')]));
  return { result: fn(), said };
}

test('binary STL: accepted triangles in file order, bad ones skipped and counted', async (t) => {
  const NAN = { normal: [NaN, 0, 0], corners: TRIANGLE.corners };
  const FAR = { normal: [0, 0, 1], corners: [[0, 0, 0], [Infinity, 0, 0], [0, 1, 0]] };
  const TWICE = { normal: [0, 0, 1], corners: [[1, 1, 1], [1, 1, 1], [2, 0, 0]] };
  const LINE = { normal: [0, 0, 1], corners: [[0, 0, 0], [1, 1, 1], [2, 2, 2]] };
  const cases = [
    { name: '84 bytes with count 0', bytes: binaryStl([]), polygons: 0, said: [] },
    { name: 'a triangle whose normal is NaN', bytes: binaryStl([NAN, TRIANGLE]), polygons: 1, said: [['warn', 'STL Binary: 1 Dreiecke mit NaN uebersprungen (erstes: #0)']] },
    { name: 'an infinite corner', bytes: binaryStl([TRIANGLE, TRIANGLE, FAR, FAR]), polygons: 2, said: [['warn', 'STL Binary: 2 Dreiecke mit NaN uebersprungen (erstes: #2)']] },
    {
      name: 'two equal corners and three corners on a line',
      bytes: binaryStl([TRIANGLE, TWICE, LINE, NAN]),
      polygons: 1,
      said: [['warn', 'STL Binary: 1 Dreiecke mit NaN uebersprungen (erstes: #3)'], ['warn', 'STL Binary: 2 kollineare Dreiecke uebersprungen (erstes: #1)']],
    },
    { name: 'claims 10 triangles but holds 9', bytes: binaryStl(new Array(9).fill(TRIANGLE), { count: 10 }), polygons: 0, said: [['error', 'STL Binary: buffer too small for claimed triangle count']] },
  ];
  for (const c of cases) {
    await t.test(c.name, (t) => {
      const { result, said } = withConsole(t, () => QUVO3D.parseStlBinary(c.bytes));
      assert.equal(result.polygons.length, c.polygons);
      assert.deepEqual(said, c.said);
    });
  }
  const solid = QUVO3D.parseStlBinary(binaryStl([TRIANGLE, { normal: [9, 9, 9], corners: [[0, 0, 1], [0, 5, 1], [5, 0, 1]] }]));
  assert.deepEqual(corners(solid), [[[0, 0, 0], [4, 0, 0], [0, 3, 0]], [[0, 0, 1], [0, 5, 1], [5, 0, 1]]]);
  // The planes come from the corners, not from the stored normals.
  assert.deepEqual(solid.polygons.map((p) => [p.plane.normal.x, p.plane.normal.y, p.plane.normal.z]), [[0, 0, 1], [0, 0, -1]]);
  assert.deepEqual(solid.polygons.map((p) => p.shared.color), [null, null]);
  assert.throws(() => QUVO3D.parseStlBinary(new Uint8Array(83)), /shorter than 84 bytes/);
});

test('binary or ASCII: a "solid" header means ASCII unless the size is what the count claims', () => {
  const cases = [
    { name: 'header without "solid"', bytes: binaryStl([TRIANGLE], { header: 'exported by a CAD program' }), binary: true },
    { name: 'empty header', bytes: binaryStl([TRIANGLE]), binary: true },
    { name: '"solid" header, exact size', bytes: binaryStl([TRIANGLE, TRIANGLE], { header: 'solid part' }), binary: true },
    { name: 'blanks and "Solid", exact size', bytes: binaryStl([TRIANGLE], { header: '   Solid x' }), binary: true },
    { name: 'blanks and "Solid", two bytes more', bytes: binaryStl([TRIANGLE], { header: '   Solid x', extraBytes: 2 }), binary: false },
    { name: '"solid" after a zero byte', bytes: binaryStl([TRIANGLE], { header: '\0solid', extraBytes: 1 }), binary: true },
    { name: 'ASCII text', bytes: new TextEncoder().encode(asciiStl([TRIANGLE])), binary: false },
    { name: 'ASCII text shorter than a header', bytes: new TextEncoder().encode('solid x'), binary: false },
  ];
  for (const c of cases) assert.equal(QUVO3D.isBinaryStl(c.bytes), c.binary, c.name);
});

test('ASCII STL: any white space, any letter case, several solids, bad facets left out silently', async (t) => {
  const unit = { normal: [0, 0, 1], corners: [[0, 0, 0], [1, 0, 0], [0, 1, 0]] };
  const cases = [
    { name: 'plain', text: asciiStl([TRIANGLE, unit]), corners: [TRIANGLE.corners, unit.corners], said: [] },
    { name: 'capitals', text: asciiStl([TRIANGLE]).toUpperCase(), corners: [TRIANGLE.corners], said: [] },
    {
      name: 'tabs, line breaks and several blanks between keywords and numbers',
      text: 'solid t\r\nfacet\tnormal\t0 0 1\nouter   loop\nvertex\t0\t0\t0\n  vertex    4 0 0\nVertex\n0\n3\n0\nendloop\nendfacet\nendsolid',
      corners: [TRIANGLE.corners],
      said: [],
    },
    { name: 'signs and exponents', text: asciiStl([{ normal: [0, 0, 1], corners: [['+1.5E+1', '-2e0', '.5'], [16, -2, 0.5], [15, -1, '5e-1']] }]), corners: [[[15, -2, 0.5], [16, -2, 0.5], [15, -1, 0.5]]], said: [] },
    { name: 'two solids add up', text: asciiStl([TRIANGLE], 'a') + '\n' + asciiStl([unit], 'b'), corners: [TRIANGLE.corners, unit.corners], said: [] },
    {
      name: 'an infinite number and corners on a line',
      text: asciiStl([{ normal: [0, 0, 1], corners: [[0, 0, 0], ['1e999', 0, 0], [0, 1, 0]] }, { normal: [0, 0, 1], corners: [[0, 0, 0], [1, 1, 1], [3, 3, 3]] }, unit]),
      corners: [unit.corners],
      said: [],
    },
    {
      name: '4 normals and 11 vertices',
      text: asciiStl([TRIANGLE, unit, TRIANGLE, unit]).replace(/\n\s*vertex 0 1 0\n(?![\s\S]*vertex 0 1 0)/, '\n'),
      corners: [TRIANGLE.corners, unit.corners, TRIANGLE.corners],
      said: [['warn', 'STL Ascii: expected 3 vertices per normal, got 2.75']],
    },
    {
      name: 'a facet of four corners is a fan of two triangles, and the next facet keeps its corners',
      text: asciiStl([{ normal: [0, 0, 1], corners: [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]] }, unit]),
      corners: [[[0, 0, 0], [1, 0, 0], [1, 1, 0]], [[0, 0, 0], [1, 1, 0], [0, 1, 0]], unit.corners],
      said: [['warn', 'STL Ascii: expected 3 vertices per normal, got 3.5']],
    },
    { name: 'no facets', text: 'solid empty\nendsolid empty', corners: [], said: [['warn', 'STL Ascii: no valid data found']] },
  ];
  for (const c of cases) {
    await t.test(c.name, (t) => {
      const { result, said } = withConsole(t, () => QUVO3D.parseStlAscii(c.text));
      assert.deepEqual(corners(result), c.corners);
      assert.deepEqual(said, c.said);
    });
  }
});

test('base64 input goes to the binary or the ASCII reader; broken base64 fails', (t) => {
  assert.equal(QUVO3D.parseStlFromBase64(base64(binaryStl([TRIANGLE, TRIANGLE], { header: 'solid from a CAD program' }))).polygons.length, 2);
  assert.equal(QUVO3D.parseStlFromBase64(base64(new TextEncoder().encode(asciiStl([TRIANGLE])))).polygons.length, 1);
  const { result, said } = withConsole(t, () => QUVO3D.parseStlFromBase64(base64(binaryStl([TRIANGLE], { header: 'solid x', extraBytes: 3 }))));
  assert.equal(result.polygons.length, 0);
  assert.deepEqual(said, [['warn', 'STL Ascii: no valid data found']]);
  assert.throws(() => QUVO3D.parseStlFromBase64('not base64 at all!'), /invalid base64/);
  assert.throws(() => QUVO3D.parseStlFromBase64(base64(new Uint8Array(40))), /shorter than 84 bytes/);
});

test('the import hooks hand the attachment on unchanged, and an STL attachment evaluates', async () => {
  const attachment = { vid: 'a1', filetype: 'model/stl', content: base64(binaryStl([TRIANGLE])) };
  assert.equal(await QUVO3D.prepareStlAttachment(attachment), attachment);
  const parts = await QUVO3D.splitStlAttachment(attachment);
  assert.equal(parts.length, 1);
  assert.equal(parts[0], attachment);

  const file = {
    objects: [{ vid: 'mesh', type: 'polygons', attachmentVids: ['a1'], move: { x: 10, y: 0, z: 0 } }],
    attachments: [attachment],
  };
  assert.deepEqual(corners(QUVO3D.csgOps(file, 'mesh', 32)), [[[10, 0, 0], [14, 0, 0], [10, 3, 0]]]);
});
