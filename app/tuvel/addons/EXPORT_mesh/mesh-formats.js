// The mesh file formats of the addon `EXPORT_mesh`, `QUVO3D.meshFormats`: one welded triangle mesh
// per document object (`buildMesh` from the page evaluator's polygons, `buildIndexedMesh` from the
// geometry engine's indexed triangles), and the texts of the OBJ, MTL, ASCII PLY and AMF files that hold
// all of them. Nothing here touches the page, so the writers load and run on their own.
//
// Every position is first turned into the frame the format's readers expect: OBJ readers take Y as
// up, printing programs read PLY and AMF with Z up like the model itself. The turn is a rotation, so
// the faces keep their winding. Coordinates and normals are rounded to 5 decimals, halves upwards, and
// the vertices of one object that round to the same point become one vertex; its normal is the sum of
// the face normals around it. Objects never share vertices.
//
// Names only ever reach the files as OBJ group names made of letters, digits and "_", or as escaped
// XML text without the characters that XML does not allow.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var DECIMALS = 100000;
var FALLBACK_COLOR = 'cccccc';
var FALLBACK_BASE = 'zarni3d';
var TINY_NORMAL = 1e-12;

// The model's frame has Z up and Y pointing away from the viewer.
var AXIS_MAPS = Object.freeze({
  yUp: function (p) { return [p.x, p.z, -p.y]; },
  zUp: function (p) { return [p.x, p.y, p.z]; },
});

function roundValue(value) {
  var rounded = Math.floor(value * DECIMALS + 0.5) / DECIMALS;
  return rounded === 0 ? 0 : rounded;
}

// The shortest text that reads back as the same number, never with an exponent (rounded values
// have at most 5 decimals, so only very large ones would get one).
function numberText(value) {
  var text = String(value);
  return text.indexOf('e') === -1 ? text : value.toLocaleString('en-US', { useGrouping: false, maximumFractionDigits: 5 });
}

function channelText(value) {
  return value.toFixed(4);
}

// "Mein Teil.zarni" gives "Mein_Teil".
function baseName(projectName) {
  var name = typeof projectName === 'string' && projectName !== '' ? projectName : FALLBACK_BASE;
  var dot = name.lastIndexOf('.');
  if (dot !== -1) name = name.slice(0, dot);
  name = name.replace(/[^A-Za-z0-9_.-]/g, '_');
  return name === '' ? FALLBACK_BASE : name;
}

// "#FF000080" gives "ff0000"; anything that is not six hexadecimal digits gives the grey fallback.
function colorHexOf(colorText) {
  var text = typeof colorText === 'string' ? colorText.replace('#', '').slice(0, 6) : '';
  return /^[0-9a-fA-F]{6}$/.test(text) ? text.toLowerCase() : FALLBACK_COLOR;
}

function channelsOf(colorHex) {
  return [0, 2, 4].map(function (at) { return parseInt(colorHex.slice(at, at + 2), 16) / 255; });
}

function meshName(name, vid) {
  return name === undefined || name === null || name === '' ? 'obj_' + vid : String(name);
}

function cross(a, b, c) {
  var u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  var v = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
  return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
}

// The welded mesh of triangles given as corner points: `points` lists positions already in the
// exported frame ([x, y, z]), `triangles` three indices into it per triangle, and `normals` the
// (unnormalised) normal that each triangle adds to its corners. Corners that round to the same
// point share one vertex. Gives {vertices, faces, colorHex, name, vid}; vertices carry x, y, z, nx,
// ny, nz, r, g, b.
function weldedMesh(points, triangles, normals, options) {
  var colorHex = options.colorHex || FALLBACK_COLOR;
  var channels = channelsOf(colorHex);
  var vertices = [];
  var sums = [];
  var faces = [];
  var indexByKey = new Map();
  var vertexOfPoint = new Int32Array(points.length).fill(-1);

  function vertexIndex(pointIndex) {
    var known = vertexOfPoint[pointIndex];
    if (known !== -1) return known;
    var point = points[pointIndex];
    var rounded = [roundValue(point[0]), roundValue(point[1]), roundValue(point[2])];
    var key = rounded.join(',');
    var index = indexByKey.get(key);
    if (index === undefined) {
      index = vertices.length;
      indexByKey.set(key, index);
      vertices.push({ x: rounded[0], y: rounded[1], z: rounded[2], nx: 0, ny: 0, nz: 0, r: channels[0], g: channels[1], b: channels[2] });
      sums.push([0, 0, 0]);
    }
    vertexOfPoint[pointIndex] = index;
    return index;
  }

  for (var t = 0; 3 * t < triangles.length; t++) {
    var corners = [vertexIndex(triangles[3 * t]), vertexIndex(triangles[3 * t + 1]), vertexIndex(triangles[3 * t + 2])];
    for (var k = 0; k < 3; k++) {
      var sum = sums[corners[k]];
      sum[0] += normals[3 * t];
      sum[1] += normals[3 * t + 1];
      sum[2] += normals[3 * t + 2];
    }
    faces.push(corners);
  }

  vertices.forEach(function (vertex, index) {
    var sum = sums[index];
    var length = Math.sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    var unit = length < TINY_NORMAL ? [0, 0, 1] : [sum[0] / length, sum[1] / length, sum[2] / length];
    vertex.nx = roundValue(unit[0]);
    vertex.ny = roundValue(unit[1]);
    vertex.nz = roundValue(unit[2]);
  });
  return { vertices: vertices, faces: faces, colorHex: colorHex, name: meshName(options.name, options.vid), vid: options.vid };
}

// polygons: lists of positions {x, y, z} in the model's frame; each is split into the fan of its
// first corner, and every fan triangle adds the normal of the polygon's first three corners.
// options: {colorHex, name, vid, axisMap}.
function buildMesh(polygons, options) {
  var map = options.axisMap || AXIS_MAPS.zUp;
  var points = [];
  var triangles = [];
  var normals = [];
  polygons.forEach(function (polygon) {
    if (!polygon || polygon.length < 3) return;
    var first = points.length;
    polygon.forEach(function (position) { points.push(map(position)); });
    var normal = cross(points[first], points[first + 1], points[first + 2]);
    for (var k = 1; k + 1 < polygon.length; k++) {
      triangles.push(first, first + k, first + k + 1);
      normals.push(normal[0], normal[1], normal[2]);
    }
  });
  return weldedMesh(points, triangles, normals, options);
}

// The same for an indexed triangle mesh, as the geometry engine gives it: {numProp (values per
// vertex, the position first), vertProperties, triVerts, flipWinding (true when the triangles
// face inwards and their second and third corners must be swapped)}.
function buildIndexedMesh(mesh, options) {
  var map = options.axisMap || AXIS_MAPS.zUp;
  var stride = typeof mesh.numProp === 'number' && mesh.numProp >= 3 && mesh.vertProperties.length % mesh.numProp === 0 ? mesh.numProp : 3;
  var properties = mesh.vertProperties;
  var points = new Array(Math.floor(properties.length / stride));
  for (var v = 0; v < points.length; v++) {
    points[v] = map({ x: properties[v * stride], y: properties[v * stride + 1], z: properties[v * stride + 2] });
  }
  var count = Math.floor(mesh.triVerts.length / 3);
  var triangles = new Uint32Array(3 * count);
  var normals = new Float64Array(3 * count);
  for (var t = 0; t < count; t++) {
    var a = mesh.triVerts[3 * t];
    var b = mesh.triVerts[3 * t + (mesh.flipWinding ? 2 : 1)];
    var c = mesh.triVerts[3 * t + (mesh.flipWinding ? 1 : 2)];
    triangles[3 * t] = a;
    triangles[3 * t + 1] = b;
    triangles[3 * t + 2] = c;
    var normal = cross(points[a], points[b], points[c]);
    normals[3 * t] = normal[0];
    normals[3 * t + 1] = normal[1];
    normals[3 * t + 2] = normal[2];
  }
  return weldedMesh(points, triangles, normals, options);
}

function lines(list) {
  return list.join('\n') + '\n';
}

function countOf(meshes, member) {
  return meshes.reduce(function (sum, mesh) { return sum + mesh[member].length; }, 0);
}

function objText(meshes, mtlFileName) {
  var out = [
    '# QUVO3D OBJ export',
    '# Vertices: ' + countOf(meshes, 'vertices'),
    '# Faces: ' + countOf(meshes, 'faces'),
    'mtllib ' + mtlFileName,
  ];
  var offset = 1;
  meshes.forEach(function (mesh) {
    out.push('g ' + mesh.name.replace(/[^A-Za-z0-9_]/g, '_'));
    mesh.vertices.forEach(function (v) { out.push('v ' + [v.x, v.y, v.z].map(numberText).join(' ')); });
    mesh.vertices.forEach(function (v) { out.push('vn ' + [v.nx, v.ny, v.nz].map(numberText).join(' ')); });
    out.push('usemtl col_' + mesh.colorHex);
    mesh.faces.forEach(function (face) {
      out.push('f ' + face.map(function (index) { var n = index + offset; return n + '//' + n; }).join(' '));
    });
    offset += mesh.vertices.length;
  });
  return lines(out);
}

function mtlText(meshes) {
  var out = ['# QUVO3D MTL export'];
  var written = new Set();
  meshes.forEach(function (mesh) {
    if (written.has(mesh.colorHex)) return;
    written.add(mesh.colorHex);
    out.push(
      'newmtl col_' + mesh.colorHex,
      'Ka 0.1 0.1 0.1',
      'Kd ' + channelsOf(mesh.colorHex).map(channelText).join(' '),
      'Ks 0.5 0.5 0.5',
      'Ns 32',
      'd 1.0',
      'illum 2'
    );
  });
  return lines(out);
}

// Triangles with two equal corners are left out: PLY readers take them for broken faces.
function plyText(meshes) {
  var vertexLines = [];
  var faceLines = [];
  var offset = 0;
  meshes.forEach(function (mesh) {
    mesh.vertices.forEach(function (v) {
      var position = [v.x, v.y, v.z, v.nx, v.ny, v.nz].map(numberText);
      vertexLines.push(position.concat([v.r, v.g, v.b].map(function (c) { return Math.round(255 * c); })).join(' '));
    });
    mesh.faces.forEach(function (face) {
      if (face[0] === face[1] || face[1] === face[2] || face[0] === face[2]) return;
      faceLines.push('3 ' + face.map(function (index) { return index + offset; }).join(' '));
    });
    offset += mesh.vertices.length;
  });
  var header = [
    'ply',
    'format ascii 1.0',
    'comment QUVO3D PLY export',
    'element vertex ' + vertexLines.length,
    'property float x',
    'property float y',
    'property float z',
    'property float nx',
    'property float ny',
    'property float nz',
    'property uchar red',
    'property uchar green',
    'property uchar blue',
    'element face ' + faceLines.length,
    'property list uchar int vertex_indices',
    'end_header',
  ];
  return lines(header.concat(vertexLines, faceLines));
}

// The text without the characters XML 1.0 forbids: most control characters, lone surrogates,
// U+FFFE and U+FFFF.
function withoutForbiddenCharacters(text) {
  var out = '';
  for (var i = 0; i < text.length; i++) {
    var code = text.charCodeAt(i);
    if (code >= 0xd800 && code <= 0xdbff) {
      var next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out += text.slice(i, i + 2);
        i++;
      }
      continue;
    }
    if (code >= 0xdc00 && code <= 0xdfff) continue;
    if (code === 0x9 || code === 0xa || code === 0xd || (code >= 0x20 && code <= 0xfffd)) out += text.charAt(i);
  }
  return out;
}

function xmlText(value) {
  return withoutForbiddenCharacters(String(value))
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

function amfText(meshes, producerVersion) {
  var out = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<amf unit="millimeter" version="1.1">',
    '  <metadata type="producer">QUVO3D EXPORT_mesh v' + xmlText(producerVersion) + '</metadata>',
  ];
  meshes.forEach(function (mesh, index) {
    out.push('  <object id="' + (index + 1) + '">');
    out.push('    <metadata type="name">' + xmlText(mesh.name) + '</metadata>');
    // One element per channel, as AMF readers expect them.
    var channels = channelsOf(mesh.colorHex).map(channelText);
    out.push('    <color>');
    out.push('      <r>' + channels[0] + '</r>');
    out.push('      <g>' + channels[1] + '</g>');
    out.push('      <b>' + channels[2] + '</b>');
    out.push('      <a>1.0</a>');
    out.push('    </color>');
    out.push('    <mesh>');
    out.push('      <vertices>');
    mesh.vertices.forEach(function (v) {
      out.push('        <vertex>');
      out.push('          <coordinates>');
      out.push('            <x>' + numberText(v.x) + '</x>');
      out.push('            <y>' + numberText(v.y) + '</y>');
      out.push('            <z>' + numberText(v.z) + '</z>');
      out.push('          </coordinates>');
      out.push('        </vertex>');
    });
    out.push('      </vertices>');
    out.push('      <volume>');
    mesh.faces.forEach(function (face) {
      out.push('        <triangle>');
      out.push('          <v1>' + face[0] + '</v1>');
      out.push('          <v2>' + face[1] + '</v2>');
      out.push('          <v3>' + face[2] + '</v3>');
      out.push('        </triangle>');
    });
    out.push('      </volume>');
    out.push('    </mesh>');
    out.push('  </object>');
  });
  out.push('</amf>');
  return lines(out);
}

QUVO3D.meshFormats = {
  AXIS_MAPS: AXIS_MAPS,
  roundValue: roundValue,
  numberText: numberText,
  baseName: baseName,
  colorHexOf: colorHexOf,
  buildMesh: buildMesh,
  buildIndexedMesh: buildIndexedMesh,
  objText: objText,
  mtlText: mtlText,
  plyText: plyText,
  xmlText: xmlText,
  amfText: amfText,
};
