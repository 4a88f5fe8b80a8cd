// The mesh file writers of the mesh export addon on small fixtures: the exact OBJ, MTL, PLY and AMF
// texts of two squares, a box in both exported frames (upright for Y-up and Z-up readers), welding
// and vertex normals, the number and colour formats, file and object names with markup and with
// characters XML forbids, and triangles whose corners weld into one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadBlocksHere } from '../../support/page.mjs';

const { meshFormats: formats } = loadBlocksHere(['export-mesh-formats']);
const { yUp, zUp } = formats.AXIS_MAPS;

const point = (x, y, z) => ({ x, y, z });
const square = (x0) => [[point(x0, 0, 0), point(x0 + 1, 0, 0), point(x0 + 1, 1, 0), point(x0, 1, 0)]];

// The box (0, 0, 0) to (10, 20, 30) as six outward quadrilaterals.
function boxPolygons() {
  const corner = (i) => point((i & 1) * 10, ((i >> 1) & 1) * 20, ((i >> 2) & 1) * 30);
  return [[0, 4, 6, 2], [1, 3, 7, 5], [0, 1, 5, 4], [2, 6, 7, 3], [0, 2, 3, 1], [4, 5, 7, 6]]
    .map((face) => face.map(corner));
}

function bounds(mesh) {
  return ['x', 'y', 'z'].map((axis) => {
    const values = mesh.vertices.map((vertex) => vertex[axis]);
    return [Math.min(...values), Math.max(...values)];
  });
}

test('two squares of one colour: exact OBJ, MTL, PLY and AMF texts with global OBJ indices', () => {
  const meshes = [
    formats.buildMesh(square(0), { colorHex: 'ff0000', name: 'Teil <A&B>', vid: 'vidA', axisMap: zUp }),
    formats.buildMesh(square(2), { colorHex: 'ff0000', name: '', vid: 'vidB', axisMap: zUp }),
  ];
  assert.equal(formats.objText(meshes, 'Kiste.mtl'), [
    '# QUVO3D OBJ export', '# Vertices: 8', '# Faces: 4', 'mtllib Kiste.mtl',
    'g Teil__A_B_', 'v 0 0 0', 'v 1 0 0', 'v 1 1 0', 'v 0 1 0',
    'vn 0 0 1', 'vn 0 0 1', 'vn 0 0 1', 'vn 0 0 1',
    'usemtl col_ff0000', 'f 1//1 2//2 3//3', 'f 1//1 3//3 4//4',
    'g obj_vidB', 'v 2 0 0', 'v 3 0 0', 'v 3 1 0', 'v 2 1 0',
    'vn 0 0 1', 'vn 0 0 1', 'vn 0 0 1', 'vn 0 0 1',
    'usemtl col_ff0000', 'f 5//5 6//6 7//7', 'f 5//5 7//7 8//8', '',
  ].join('\n'));
  assert.equal(formats.mtlText(meshes), [
    '# QUVO3D MTL export', 'newmtl col_ff0000', 'Ka 0.1 0.1 0.1', 'Kd 1.0000 0.0000 0.0000', 'Ks 0.5 0.5 0.5',
    'Ns 32', 'd 1.0', 'illum 2', '',
  ].join('\n'), 'one material for both objects');
  assert.equal(formats.plyText(meshes), [
    'ply', 'format ascii 1.0', 'comment QUVO3D PLY export', 'element vertex 8',
    'property float x', 'property float y', 'property float z',
    'property float nx', 'property float ny', 'property float nz',
    'property uchar red', 'property uchar green', 'property uchar blue',
    'element face 4', 'property list uchar int vertex_indices', 'end_header',
    '0 0 0 0 0 1 255 0 0', '1 0 0 0 0 1 255 0 0', '1 1 0 0 0 1 255 0 0', '0 1 0 0 0 1 255 0 0',
    '2 0 0 0 0 1 255 0 0', '3 0 0 0 0 1 255 0 0', '3 1 0 0 0 1 255 0 0', '2 1 0 0 0 1 255 0 0',
    '3 0 1 2', '3 0 2 3', '3 4 5 6', '3 4 6 7', '',
  ].join('\n'));
  const vertex = (x) => [
    '        <vertex>', '          <coordinates>', `            <x>${x[0]}</x>`, `            <y>${x[1]}</y>`,
    `            <z>${x[2]}</z>`, '          </coordinates>', '        </vertex>',
  ];
  const triangle = (t) => [
    '        <triangle>', `          <v1>${t[0]}</v1>`, `          <v2>${t[1]}</v2>`, `          <v3>${t[2]}</v3>`, '        </triangle>',
  ];
  const object = (id, name, x0) => [
    `  <object id="${id}">`, `    <metadata type="name">${name}</metadata>`,
    '    <color>', '      <r>1.0000</r>', '      <g>0.0000</g>', '      <b>0.0000</b>', '      <a>1.0</a>', '    </color>',
    '    <mesh>', '      <vertices>',
    ...[[x0, 0, 0], [x0 + 1, 0, 0], [x0 + 1, 1, 0], [x0, 1, 0]].flatMap(vertex),
    '      </vertices>', '      <volume>', ...triangle([0, 1, 2]), ...triangle([0, 2, 3]), '      </volume>',
    '    </mesh>', '  </object>',
  ];
  assert.equal(formats.amfText(meshes, '1.0.0'), [
    '<?xml version="1.0" encoding="UTF-8"?>', '<amf unit="millimeter" version="1.1">',
    '  <metadata type="producer">QUVO3D EXPORT_mesh v1.0.0</metadata>',
    ...object(1, 'Teil &lt;A&amp;B&gt;', 0), ...object(2, 'obj_vidB', 2), '</amf>', '',
  ].join('\n'), 'indices count within each object');
});

test('a box stands upright in both frames, welded to 8 vertices and 12 triangles', () => {
  const modelFrame = formats.buildMesh(boxPolygons(), { colorHex: 'cccccc', vid: 'v', axisMap: zUp });
  assert.deepEqual(bounds(modelFrame), [[0, 10], [0, 20], [0, 30]], 'Z up keeps the height on z');
  const objFrame = formats.buildMesh(boxPolygons(), { colorHex: 'cccccc', vid: 'v', axisMap: yUp });
  assert.deepEqual(bounds(objFrame), [[0, 10], [0, 30], [-20, 0]], 'Y up carries the height on y, the depth towards the viewer');
  for (const mesh of [modelFrame, objFrame]) {
    assert.equal(mesh.vertices.length, 8);
    assert.equal(mesh.faces.length, 12);
    assert.match(formats.plyText([mesh]), /\nelement vertex 8\n[\s\S]*\nelement face 12\n/);
  }
  // The corner at the origin sums two triangles of each of its three faces (areas 600, 300 and 200
  // mm² each): (-1200, -600, -400) / 1400.
  assert.deepEqual([modelFrame.vertices[0].nx, modelFrame.vertices[0].ny, modelFrame.vertices[0].nz], [-0.85714, -0.42857, -0.28571]);
  const corner = objFrame.vertices[0];
  assert.deepEqual([corner.nx, corner.ny, corner.nz], [-0.85714, -0.28571, 0.42857], 'normals turn with the positions');
  // A turn, not a reflection: the faces still point outwards.
  const top = objFrame.faces.find((face) => face.every((index) => objFrame.vertices[index].y === 30));
  const [a, b, c] = top.map((index) => objFrame.vertices[index]);
  const normalY = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
  assert.ok(normalY > 0, 'the top face points up');
});

test('numbers: 5 decimals, halves upwards, no negative zero, the shortest text without exponent', () => {
  for (const [value, text] of [
    [0.123456, '0.12346'], [-0.000005, '0'], [-0.000004, '0'], [0.000005, '0.00001'], [10, '10'],
    [-2.5, '-2.5'], [1 / 3, '0.33333'], [-1 / 3, '-0.33333'], [-0.000015, '-0.00001'], [1234567.891234, '1234567.89123'],
    [1e21, '1000000000000000000000'],
  ]) {
    assert.equal(formats.numberText(formats.roundValue(value)), text, String(value));
  }
});

test('colours: six hexadecimal digits after the first "#", else grey', () => {
  for (const [color, hex] of [
    ['#FF000080', 'ff0000'], ['ABCDEF', 'abcdef'], ['#abc', 'cccccc'], ['#12345G', 'cccccc'], ['##00ff00', 'cccccc'],
    [undefined, 'cccccc'], [42, 'cccccc'],
  ]) {
    assert.equal(formats.colorHexOf(color), hex, String(color));
  }
  const mesh = formats.buildMesh(square(0), { colorHex: '80ff01', vid: 'v' });
  assert.equal(formats.plyText([mesh]).split('\n')[16], '0 0 0 0 0 1 128 255 1', 'PLY gives back the digit pairs');
  assert.match(formats.amfText([mesh], '1.0.0'), /<r>0\.5020<\/r>\n {6}<g>1\.0000<\/g>\n {6}<b>0\.0039<\/b>\n {6}<a>1\.0<\/a>/);
});

test('file base names', () => {
  for (const [name, base] of [
    ['Mein Teil.zarni', 'Mein_Teil'], ['Kiste 2.0', 'Kiste_2'], ['a.b.c', 'a.b'], ['.zarni', 'zarni3d'], ['', 'zarni3d'],
    [undefined, 'zarni3d'], ['Über/../x', '_ber_.'], ['x-y_z', 'x-y_z'],
  ]) {
    assert.equal(formats.baseName(name), base, String(name));
  }
});

test('names in AMF keep no character that XML forbids, and markup is escaped', () => {
  for (const [name, text] of [
    ['A\u0001B\u001fC\uFFFED\uFFFFE', 'ABCDE'],
    ['lone \uD800 high, lone \uDC00 low', 'lone  high, lone  low'],
    ['Stern \u{1F31F} & "Tab\there"', 'Stern \u{1F31F} &amp; &quot;Tab\there&quot;'],
    ['</metadata><x>', '&lt;/metadata&gt;&lt;x&gt;'],
  ]) {
    assert.equal(formats.xmlText(name), text, JSON.stringify(name));
  }
  const mesh = formats.buildMesh(square(0), { colorHex: 'cccccc', name: 'a\u0007<b>', vid: 'v' });
  assert.match(formats.amfText([mesh], '1.0.0'), /<metadata type="name">a&lt;b&gt;<\/metadata>/);
  assert.match(formats.objText([mesh], 'x.mtl'), /\ng a__b_\n/);
});

test('degenerate corners: zero face normals give (0, 0, 1); welded triangles stay out of PLY only', () => {
  // Its first three corners lie on one line, so its normal is zero; the fourth corner and the
  // first two are touched by no other polygon.
  const line = [point(0, 0, 0), point(1, 0, 0), point(2, 0, 0), point(1, 1, 0)];
  const welded = [point(5, 0, 0), point(5.000001, 0, 0), point(6, 0, 0), point(5, 1, 0)];
  const mesh = formats.buildMesh([line, welded], { colorHex: 'cccccc', vid: 'v' });
  assert.deepEqual(mesh.vertices.slice(0, 4).map((v) => [v.nx, v.ny, v.nz]), [[0, 0, 1], [0, 0, 1], [0, 0, 1], [0, 0, 1]]);
  assert.deepEqual(mesh.faces.slice(2), [[4, 4, 5], [4, 5, 6]], 'the first two corners of the second polygon weld');
  assert.match(formats.objText([mesh], 'x.mtl'), /\nf 5\/\/5 5\/\/5 6\/\/6\n/);
  assert.match(formats.amfText([mesh], '1.0.0'), /<v1>4<\/v1>\n {10}<v2>4<\/v2>/);
  const ply = formats.plyText([mesh]);
  assert.match(ply, /\nelement face 3\n/);
  assert.doesNotMatch(ply, /\n3 4 4 5\n/);
  assert.equal(mesh.vertices[4].nz, 1, 'the welded triangle adds a zero normal, its neighbour the real one');
});

// The box as the geometry engine gives it: eight corners with a colour after each position, and its
// triangles either facing outwards or, with flipWinding, facing inwards.
function indexedBox(flipWinding) {
  const corner = (i) => [(i & 1) * 10, ((i >> 1) & 1) * 20, ((i >> 2) & 1) * 30, 0.5, 0.5, 0.5];
  const triangles = [[0, 4, 6, 2], [1, 3, 7, 5], [0, 1, 5, 4], [2, 6, 7, 3], [0, 2, 3, 1], [4, 5, 7, 6]]
    .flatMap(([a, b, c, d]) => [[a, b, c], [a, c, d]])
    .map(([a, b, c]) => (flipWinding ? [a, c, b] : [a, b, c]));
  return {
    numProp: 6,
    vertProperties: Float32Array.from(Array.from({ length: 8 }, (_, i) => corner(i)).flat()),
    triVerts: Uint32Array.from(triangles.flat()),
    flipWinding,
  };
}

test('an engine mesh gives the faces and normals of the same triangles given as polygons, inward ones turned back', () => {
  const asPolygons = formats.buildMesh(boxPolygons().flatMap(([a, b, c, d]) => [[a, b, c], [a, c, d]]), { colorHex: 'ff8800', vid: 'v', axisMap: yUp });
  for (const flipWinding of [false, true]) {
    const indexed = formats.buildIndexedMesh(indexedBox(flipWinding), { colorHex: 'ff8800', vid: 'v', axisMap: yUp });
    assert.equal(formats.objText([indexed], 'k.mtl'), formats.objText([asPolygons], 'k.mtl'), `flipWinding ${flipWinding}`);
  }
});
