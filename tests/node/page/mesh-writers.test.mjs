// The binary STL and 3MF writers, run from the assembled page in a jsdom window: what they write is
// read back byte by byte (DataView, the ZIP directory, JSZip) and by programs made apart from this
// one: admesh for the STL, lib3mf (through the test tool read3mf) for the 3MF.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import JSZip from 'jszip';
import { loadBlocksInWindow, testOutputPath, plain, REPO_DIR } from '../../support/page.mjs';

const READ3MF = path.join(process.env.QUVO_BUILD_DIR || path.join(REPO_DIR, 'build'), 'test-tools/read3mf');

let window;
let CSG;
before(async () => {
  // Node's Blob, which can give its bytes back; jsdom's cannot. Solids with corner lists are made
  // inside the window, whose library checks lists with its own Array.
  window = await loadBlocksInWindow(['csg-1', 'csg-2-formats', 'stl-parser', 'jszip', 'quvo-watertight', 'quvo-3mf'], {
    beforeBlocks(w) {
      w.Blob = Blob;
      w.setImmediate = setImmediate;
    },
  });
  CSG = window.CSG;
});

// A solid of polygons given as lists of [x, y, z] corners, each with an optional colour.
function solidOf(polygons) {
  return CSG.fromPolygons(polygons.map(({ corners, color }) => {
    const polygon = new CSG.Polygon(corners.map(([x, y, z]) => new CSG.Vertex(new CSG.Vector3D(x, y, z))));
    return color ? polygon.setColor(color) : polygon;
  }));
}

const SQUARE = [[0, 0, 0], [2, 0, 0], [2, 3, 0], [0, 3, 0]];

async function bytesOf(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

function readStl(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint32(80, true);
  const triangles = [];
  for (let i = 0; i < count; i++) {
    const floats = Array.from({ length: 12 }, (_, k) => view.getFloat32(84 + 50 * i + 4 * k, true));
    triangles.push({ normal: floats.slice(0, 3), corners: [floats.slice(3, 6), floats.slice(6, 9), floats.slice(9, 12)], attribute: view.getUint16(84 + 50 * i + 48, true) });
  }
  return { header: Array.from(bytes.subarray(0, 80)), count, triangles };
}

test('binary STL: header, count, fan triangles with the plane normal, little-endian', async () => {
  const empty = await bytesOf(new CSG().toStlBinary());
  assert.equal(empty.length, 84);
  assert.equal(readStl(empty).count, 0);

  const blob = solidOf([{ corners: SQUARE, color: [1, 0, 0, 1] }]).toStlBinary();
  assert.equal(blob.type, 'application/sla');
  const bytes = await bytesOf(blob);
  assert.equal(bytes.length, 184);
  const stl = readStl(bytes);
  assert.deepEqual(stl.header, new Array(80).fill(65));
  assert.deepEqual(stl.triangles, [
    { normal: [0, 0, 1], corners: [[0, 0, 0], [2, 0, 0], [2, 3, 0]], attribute: 0 },
    { normal: [0, 0, 1], corners: [[0, 0, 0], [2, 3, 0], [0, 3, 0]], attribute: 0 },
  ]);
});

test('a written STL reads back through the page reader and through admesh', async () => {
  const cube = window.eval('CSG.cube({ corner1: [0, 0, 0], corner2: [4, 5, 6] }).setColor([0, 1, 0, 1])');
  const bytes = await bytesOf(cube.toStlBinary());
  const back = window.QUVO3D.parseStlBinary(bytes);
  assert.equal(back.polygons.length, 12);
  assert.deepEqual(plain(back.getBounds().map((v) => [v.x, v.y, v.z])), [[0, 0, 0], [4, 5, 6]]);

  const file = testOutputPath('writer-cube.stl');
  fs.writeFileSync(file, bytes);
  const report = execFileSync('admesh', [file], { encoding: 'utf8' });
  assert.match(report, /File type\s+: Binary STL file/);
  assert.match(report, /Number of facets\s+:\s+12\s+12/);
  assert.match(report, /Volume\s+:\s+120\.000000/);
  assert.match(report, /Total disconnected facets\s+:\s+0\s+0/);
});

// The entries of a ZIP archive in order, with their compression methods (0 stored, 8 DEFLATE), from
// its central directory.
function zipEntries(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (view.getUint32(end, true) !== 0x06054b50) end--;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries = [];
  for (let i = 0; i < count; i++) {
    const nameLength = view.getUint16(at + 28, true);
    const name = Buffer.from(bytes.subarray(at + 46, at + 46 + nameLength)).toString('utf8');
    entries.push([name, view.getUint16(at + 10, true)]);
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return entries;
}

async function package3mf(solid, options) {
  const blob = await window.QUVO3D['3mf'].exportCSG(solid, options);
  const bytes = await bytesOf(blob);
  const zip = await JSZip.loadAsync(bytes);
  const text = (name) => zip.file(name).async('string');
  return { blob, bytes, zip, model: await text('3D/3dmodel.model'), text };
}

test('3MF package: parts in order, DEFLATE, content types and relationships', async () => {
  const { blob, bytes, text } = await package3mf(solidOf([{ corners: SQUARE }]));
  assert.equal(blob.type, 'application/zip');
  assert.deepEqual(zipEntries(bytes), [['[Content_Types].xml', 8], ['_rels/', 0], ['_rels/.rels', 8], ['3D/', 0], ['3D/3dmodel.model', 8]]);
  assert.equal(await text('[Content_Types].xml'), [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
    '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
    '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>',
    '</Types>',
    '',
  ].join('\n'));
  assert.equal(await text('_rels/.rels'), [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
    '  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>',
    '</Relationships>',
    '',
  ].join('\n'));
});

test('3MF model: merged vertices, fan triangles, colour groups in order of first use', async () => {
  const solid = solidOf([
    { corners: SQUARE, color: [1, 0.5, 0, 0.5] },
    { corners: [[0, 0, 0], [0, 3, 0], [0, 0, 1]] },
    { corners: [[2, 0, 0], [2, 3, 0], [2, 0, 1]], color: [0, 0, 1] },
    { corners: [[0, 0, 1], [2, 0, 1], [1, 0, 2]], color: [1, 0.5, 0, 0.5] },
  ]);
  const { model } = await package3mf(solid, { name: 'Teil "A" & <B>\'s' });
  assert.equal(model, [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02" xmlns:m="http://schemas.microsoft.com/3dmanufacturing/material/2015/02">',
    '  <resources>',
    '    <m:colorgroup id="1">',
    '      <m:color color="#ff800080"/>',
    '    </m:colorgroup>',
    '    <m:colorgroup id="2">',
    '      <m:color color="#0000ffff"/>',
    '    </m:colorgroup>',
    '    <object id="3" name="Teil &quot;A&quot; &amp; &lt;B&gt;&apos;s" type="model" pid="1" pindex="0">',
    '      <mesh>',
    '        <vertices>',
    '          <vertex x="0.000000" y="0.000000" z="0.000000"/>',
    '          <vertex x="2.000000" y="0.000000" z="0.000000"/>',
    '          <vertex x="2.000000" y="3.000000" z="0.000000"/>',
    '          <vertex x="0.000000" y="3.000000" z="0.000000"/>',
    '          <vertex x="0.000000" y="0.000000" z="1.000000"/>',
    '          <vertex x="2.000000" y="0.000000" z="1.000000"/>',
    '          <vertex x="1.000000" y="0.000000" z="2.000000"/>',
    '        </vertices>',
    '        <triangles>',
    '          <triangle v1="0" v2="1" v3="2" pid="1" p1="0"/>',
    '          <triangle v1="0" v2="2" v3="3" pid="1" p1="0"/>',
    '          <triangle v1="0" v2="3" v3="4"/>',
    '          <triangle v1="1" v2="2" v3="5" pid="2" p1="0"/>',
    '          <triangle v1="4" v2="5" v3="6" pid="1" p1="0"/>',
    '        </triangles>',
    '      </mesh>',
    '    </object>',
    '  </resources>',
    '  <build>',
    '    <item objectid="3"/>',
    '  </build>',
    '</model>',
    '',
  ].join('\n'));
});

test('3MF: vertices apart in the tenth decimal are one, as the seam between them needs; a solid without triangles is refused', async () => {
  // The library's booleans compute a vertex of two neighbours twice and may differ in the last
  // digits; written apart, the edge between them would be open.
  const { model } = await package3mf(solidOf([
    { corners: [[0, 0, 0], [1, 0, 0], [0, 1, 0]] },
    { corners: [[0.0000000001, 0, 0], [1, 0, 0], [0, 0, 1]] },
  ]), { unit: 'inch' });
  assert.match(model, /<model unit="inch" /);
  assert.equal(model.match(/<vertex x="0\.000000" y="0\.000000" z="0\.000000"\/>/g).length, 1);
  assert.equal(model.match(/<vertex /g).length, 4);
  await assert.rejects(window.QUVO3D['3mf'].exportCSG(new CSG()), { message: 'No triangles to export' });
});

test('lib3mf reads the package strictly: name, mesh and the colour of every triangle', async () => {
  // Two touching boxes kept apart as two shells, so that both colours stay.
  const solid = window.eval(`CSG.fromPolygons(
    CSG.cube({ corner1: [0, 0, 0], corner2: [10, 10, 10] }).setColor([1, 0, 0, 1]).polygons.concat(
    CSG.cube({ corner1: [10, 0, 0], corner2: [20, 10, 5] }).setColor([0, 0, 1, 0.5]).polygons))`);
  const { bytes } = await package3mf(solid, { name: 'Zwei & Würfel' });
  const file = testOutputPath('writer-two-cubes.3mf');
  fs.writeFileSync(file, bytes);
  const read = JSON.parse(execFileSync(READ3MF, [file, '--strict'], { encoding: 'utf8' }));
  assert.equal(read.ok, true, read.message);
  assert.deepEqual(read.warnings, []);
  assert.equal(read.objects.length, 1);
  const [mesh] = read.objects;
  assert.deepEqual(read.build, [mesh.id]);
  assert.equal(mesh.name, 'Zwei & Würfel');
  assert.equal(mesh.vertices.length, 14, 'the two corners the boxes share are one vertex each');
  assert.equal(mesh.triangles.length, 24);
  assert.deepEqual([...new Set(mesh.triangleColors)], ['#FF0000FF', '#0000FF80']);
  assert.equal(mesh.objectColor, '#FF0000FF', 'the object\'s default colour is its first one');
  const xs = mesh.vertices.map((v) => v[0]);
  assert.deepEqual([Math.min(...xs), Math.max(...xs)], [0, 20]);
});
