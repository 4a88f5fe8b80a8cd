// What the geometry engine addon makes of engine results, the same in both engine modes: decoded
// meshes from the tool's base64 answers, view meshes for the 3D view and their delivery, binary STL
// files, 3MF packages around the tool's model text, outlines from rings, downloads and their names,
// and the addon's messages (the page's notices). Namespace `QUVO3D.engineResults`.
//
// A decoded mesh is {numTri, numProp, vertProperties (Float32Array), triVerts (Uint32Array),
// flipWinding}; an engine `MeshGL` has the same members, so one reader serves both. Meshes are read
// with `numProp` values per vertex (position first), or 3 when that count is missing, below 3 or does
// not divide the property array.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var ADDON_NAME = 'CSG_maniquvoinapp';
var LOG_PREFIX = '[' + ADDON_NAME + ']';
var DEFAULT_VIEW_COLOR = 0x3498db;
var DOWNLOAD_CLEANUP_MS = 200;

var CONTENT_TYPES =
  '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\n' +
  '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\n' +
  '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>\n' +
  '</Types>\n';
var RELATIONSHIPS =
  '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\n' +
  '  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>\n' +
  '</Relationships>\n';

function messageOf(error) {
  return error && error.message ? error.message : error;
}

// The addon's messages go to the page's notices; a page without them gets the addon's own box.
function showEngineAlert(text) {
  console.error(LOG_PREFIX, text);
  var line = 'CSG_maniquvo: ' + text;
  if (QUVO3D.notice && typeof QUVO3D.notice.show === 'function') {
    QUVO3D.notice.show(line);
    return;
  }
  var box = document.createElement('div');
  box.textContent = line;
  box.setAttribute('role', 'alert');
  box.title = 'Klicken zum Schliessen';
  box.style.cssText = 'position:fixed;top:8px;right:8px;background:rgba(180,40,40,0.92);color:#fff;padding:6px 12px;' +
    'border-radius:4px;font-family:sans-serif;font-size:12px;z-index:99999;cursor:pointer;box-shadow:0 2px 8px rgba(0,0,0,0.3)';
  box.addEventListener('click', function () { box.remove(); });
  document.body.appendChild(box);
}

// Standard base64 to bytes; a count that does not fill whole 32-bit values cannot be a mesh array.
function wordBytes(base64) {
  var bytes = QUVO3D.base64.toBytes(base64);
  if (bytes.length % 4 !== 0) throw new Error('base64-Daten sind kein Vielfaches von 4 Bytes (' + bytes.length + ')');
  return bytes.buffer;
}

function hasTriangles(result) {
  return !!result && !result.empty && !!result.numTri;
}

function decodeBuildResult(result) {
  if (!hasTriangles(result)) return result;
  result.vertProperties = new Float32Array(wordBytes(result.vp));
  result.triVerts = new Uint32Array(wordBytes(result.tv));
  delete result.vp;
  delete result.tv;
  return result;
}

// The decoded mesh of an engine solid, its winding flipped when the solid turned inside out.
function manifoldMesh(solid) {
  var mesh = solid.getMesh();
  return {
    numTri: Math.floor(mesh.triVerts.length / 3),
    numProp: mesh.numProp,
    vertProperties: mesh.vertProperties,
    triVerts: mesh.triVerts,
    flipWinding: solid.volume() < 0,
  };
}

function meshStride(mesh) {
  var stride = typeof mesh.numProp === 'number' && mesh.numProp >= 3 ? mesh.numProp : 3;
  return mesh.vertProperties.length % stride === 0 ? stride : 3;
}

// Calls visit(a, b, c) with the vertex indices of each triangle in drawing order.
function forEachTriangle(mesh, visit) {
  var corners = mesh.triVerts;
  var count = Math.floor(corners.length / 3);
  for (var t = 0; t < count; t++) {
    if (mesh.flipWinding) visit(t, corners[3 * t], corners[3 * t + 2], corners[3 * t + 1]);
    else visit(t, corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
  }
  return count;
}

// The corners of a triangle as [x, y, z] each, or null when two of them lie at one position: such a
// triangle has no area, and readers of the file drop it and join its neighbours across it.
function facetCorners(properties, stride, a, b, c) {
  var p = [a, b, c].map(function (index) {
    return [properties[index * stride], properties[index * stride + 1], properties[index * stride + 2]];
  });
  var same = function (u, w) { return u[0] === w[0] && u[1] === w[1] && u[2] === w[2]; };
  return same(p[0], p[1]) || same(p[1], p[2]) || same(p[2], p[0]) ? null : p;
}

function stlBytes(mesh) {
  var stride = meshStride(mesh);
  var properties = mesh.vertProperties;
  var facets = [];
  forEachTriangle(mesh, function (t, a, b, c) {
    var corners = facetCorners(properties, stride, a, b, c);
    if (corners) facets.push(corners);
  });
  var bytes = new Uint8Array(84 + 50 * facets.length);
  var view = new DataView(bytes.buffer);
  view.setUint32(80, facets.length, true);
  facets.forEach(function (p, t) {
    var u = [p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]];
    var w = [p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]];
    var normal = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
    var length = Math.sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (length > 0) normal = normal.map(function (value) { return value / length; });
    else normal = [0, 0, 0];
    var at = 84 + 50 * t;
    [normal, p[0], p[1], p[2]].forEach(function (vector) {
      vector.forEach(function (value) {
        view.setFloat32(at, value, true);
        at += 4;
      });
    });
  });
  return bytes;
}

function stlBlob(mesh) {
  return new Blob([stlBytes(mesh)], { type: 'application/sla' });
}

// The mesh of a decoded tool answer to a request without colours: positions only.
function buildResultMesh(result) {
  return { numProp: 3, vertProperties: result.vertProperties, triVerts: result.triVerts, flipWinding: !!result.flipWinding };
}

function stlFromBuildResult(result) {
  return stlBlob(buildResultMesh(result));
}

// The binary STL of an engine solid; a mesh that is not closed is exported all the same, after a
// warning, since slicers often repair small gaps.
function stlFromManifold(solid, helpers) {
  var mesh = manifoldMesh(solid);
  if (helpers && typeof helpers.analyzeMeshClosure === 'function') {
    try {
      warnOpenMesh(helpers.analyzeMeshClosure(mesh));
    } catch (error) {
      // The check only advises; the file is written without it.
    }
  }
  return stlBlob(mesh);
}

// The 3MF package around a model text of the tool; the helper module makes the same three parts in
// WASM mode, where it is loaded.
function zip3MF(xml) {
  if (typeof JSZip === 'undefined') return Promise.reject(new Error('JSZip nicht verfuegbar (im Browser via QUVO3D.html geladen).'));
  if (!xml) return Promise.reject(new Error('No triangles to export'));
  var zip = new JSZip();
  zip.file('[Content_Types].xml', CONTENT_TYPES, { createFolders: false });
  zip.file('_rels/.rels', RELATIONSHIPS, { createFolders: false });
  zip.file('3D/3dmodel.model', xml, { createFolders: false });
  return zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 9 } });
}

function downloadBlob(blob, fileName) {
  var address = URL.createObjectURL(blob);
  var anchor = document.createElement('a');
  anchor.href = address;
  anchor.download = fileName;
  document.body.appendChild(anchor);
  anchor.click();
  setTimeout(function () {
    try {
      anchor.remove();
    } catch (error) {
      // Already gone with its parent: nothing to tidy.
    }
    URL.revokeObjectURL(address);
  }, DOWNLOAD_CLEANUP_MS);
}

function modelName(documentValue) {
  return documentValue && typeof documentValue.name === 'string' && documentValue.name !== '' ? documentValue.name : 'model';
}

// A file name must not name a folder: "/" in object or project names becomes "_".
function downloadBaseName(documentValue, vid) {
  var named = vid === '_all_' ? null : QUVO3D.turnMemo.objectByVid(documentValue, vid);
  if (named && typeof named.name === 'string' && named.name !== '') return named.name.replace(/\//g, '_');
  return modelName(documentValue).replace(/\//g, '_');
}

// {color (a 24-bit number, or null for none of its own), opacity} of the object's colour
// (quvo-colortext.js), the same as the page's own road shows it.
function objectViewColor(documentValue, vid) {
  return QUVO3D.colorText.objectLook(QUVO3D.turnMemo.objectByVid(documentValue, vid));
}

// The attribute arrays of a mesh's flat-shaded, non-indexed view geometry: {positions, normals,
// colors (null without colour properties)}, three 32-bit floats per corner, the triangles in
// drawing order (flipped winding turned back). The normals are the face normals normalised as the
// 3D library's own computation gives them. A long text's mesh has millions of triangles, so the
// engine worker makes these arrays off the page's thread and hands them over with its mesh; the
// function uses nothing from around it, since its text is part of the worker's script.
function viewArrays(mesh) {
  var stride = typeof mesh.numProp === 'number' && mesh.numProp >= 3 ? mesh.numProp : 3;
  if (mesh.vertProperties.length % stride !== 0) stride = 3;
  var properties = mesh.vertProperties;
  var corners = mesh.triVerts;
  var count = Math.floor(corners.length / 3);
  var positions = new Float32Array(9 * count);
  var normals = new Float32Array(9 * count);
  var colors = stride >= 6 ? new Float32Array(9 * count) : null;
  for (var t = 0; t < count; t++) {
    var at = 9 * t;
    var a = corners[3 * t];
    var b = corners[3 * t + (mesh.flipWinding ? 2 : 1)];
    var c = corners[3 * t + (mesh.flipWinding ? 1 : 2)];
    for (var k = 0; k < 3; k++) {
      positions[at + k] = properties[a * stride + k];
      positions[at + 3 + k] = properties[b * stride + k];
      positions[at + 6 + k] = properties[c * stride + k];
      if (colors) {
        colors[at + k] = properties[a * stride + 3 + k];
        colors[at + 3 + k] = properties[b * stride + 3 + k];
        colors[at + 6 + k] = properties[c * stride + 3 + k];
      }
    }
    // (C − B) × (A − B) from the stored 32-bit corners, stored, then normalised from what is stored.
    var cbx = positions[at + 6] - positions[at + 3];
    var cby = positions[at + 7] - positions[at + 4];
    var cbz = positions[at + 8] - positions[at + 5];
    var abx = positions[at] - positions[at + 3];
    var aby = positions[at + 1] - positions[at + 4];
    var abz = positions[at + 2] - positions[at + 5];
    normals[at] = cby * abz - cbz * aby;
    normals[at + 1] = cbz * abx - cbx * abz;
    normals[at + 2] = cbx * aby - cby * abx;
    var length = Math.sqrt(normals[at] * normals[at] + normals[at + 1] * normals[at + 1] + normals[at + 2] * normals[at + 2]);
    var scale = 1 / (length || 1);
    var x = normals[at] * scale;
    var y = normals[at + 1] * scale;
    var z = normals[at + 2] * scale;
    for (var corner = 0; corner < 9; corner += 3) {
      normals[at + corner] = x;
      normals[at + corner + 1] = y;
      normals[at + corner + 2] = z;
    }
  }
  return { positions: positions, normals: normals, colors: colors };
}

// {colorMesh, wireframe} over one flat-shaded, non-indexed geometry; model data are Z-up. The
// attribute arrays come with the mesh (`view`, made by the engine worker) or are made here.
function meshToViewMeshes(mesh, color, opacity) {
  if (typeof THREE === 'undefined') throw new Error('THREE.js nicht verfuegbar');
  var arrays = mesh.view || viewArrays(mesh);
  var withColors = arrays.colors !== null;
  var geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(arrays.positions, 3));
  geometry.setAttribute('normal', new THREE.BufferAttribute(arrays.normals, 3));
  if (withColors) geometry.setAttribute('color', new THREE.BufferAttribute(arrays.colors, 3));

  var shownOpacity = QUVO3D.colorText.shownOpacity(opacity === undefined ? 1 : opacity, withColors);
  var material = new THREE.MeshPhongMaterial({
    color: withColors ? 0xffffff : (color === undefined || color === null ? DEFAULT_VIEW_COLOR : color),
    vertexColors: withColors,
    opacity: shownOpacity,
    transparent: shownOpacity !== 1,
    depthWrite: shownOpacity === 1,
    shininess: 20,
    specular: 0xcccccc,
  });
  var colorMesh = new THREE.Mesh(geometry, material);
  colorMesh.rotation.set(-Math.PI / 2, 0, -Math.PI / 2);
  var wireframe = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({ color: 0x000000, wireframe: true }));
  return { colorMesh: colorMesh, wireframe: wireframe };
}

// Shows a decoded mesh in the 3D view; the whole document is the preview's mesh. The first views
// are asked for while start-up still builds the page, and a mesh that comes before start-up has
// made the 3D view waits for it.
function deliverView(mesh, documentValue, vid) {
  var startUp = QUVO3D.startUp;
  if (startUp && typeof startUp.whenDone === 'function' && !startUp.isDone()) {
    startUp.whenDone(function () { deliverView(mesh, documentValue, vid); });
    return;
  }
  var shade = objectViewColor(documentValue, vid);
  var meshes = meshToViewMeshes(mesh, shade.color, shade.opacity);
  var view = QUVO3D.threem;
  if (!view || typeof view.addCSGObject !== 'function') {
    console.warn(LOG_PREFIX + ' QUVO3D.threem.addCSGObject nicht verfuegbar');
    return;
  }
  if (vid === '_all_') {
    QUVO3D.utils.callIfFunction('QUVO3D.panel.preview.showMesh', meshes);
    return;
  }
  view.addCSGObject(vid, meshes, QUVO3D.colorText.shownOpacity(shade.opacity, !!meshes.colorMesh.geometry.getAttribute('color')));
}

// A flat ring x0, y0, x1, y1, ... as points, or null when it cannot enclose anything.
function ringPoints(flat) {
  if (!flat || flat.length < 6) return null;
  var points = [];
  for (var i = 0; i + 1 < flat.length; i += 2) points.push([flat[i], flat[i + 1]]);
  return points.length >= 3 ? points : null;
}

function outlineVertex(point) {
  return new CAG.Vertex(new CSG.Vector2D(point[0], point[1]));
}

function plainVertex(point) {
  return { pos: { x: point[0], y: point[1] } };
}

// Rings of points as an outline: one side from each point to the next, closing each ring; every
// ring keeps its orientation, so holes stay holes. Without the CSG library the outline is the plain
// record of sides that its readers use.
function ringsToOutline(rings) {
  var withLibrary = typeof CAG !== 'undefined' && typeof CAG.fromSides === 'function' && typeof CSG !== 'undefined';
  var vertex = withLibrary ? outlineVertex : plainVertex;
  var sides = [];
  rings.forEach(function (ring) {
    ring.forEach(function (point, index) {
      var next = ring[(index + 1) % ring.length];
      if (!point || !next) return;
      sides.push(withLibrary ? new CAG.Side(vertex(point), vertex(next)) : { vertex0: vertex(point), vertex1: vertex(next) });
    });
  });
  return withLibrary ? CAG.fromSides(sides) : { sides: sides };
}

// Reports the end of an export to its run (quvo-async-exports.js): the file handed to its
// download, or the failure, which the run tells the user.
function exportEnded(aim, vid) {
  QUVO3D.utils.callIfFunction('QUVO3D.async.exports.ended', aim, vid);
}

function exportFailed(aim, vid, error) {
  console.error(LOG_PREFIX + ' Export fehlgeschlagen (' + aim + ', ' + vid + '):', error);
  var exportsRuns = QUVO3D.async && QUVO3D.async.exports;
  if (exportsRuns && typeof exportsRuns.failed === 'function') exportsRuns.failed(aim, vid, error);
  else window.alert(QUVO3D.locale.text('exports.failed', 'Der Export ist fehlgeschlagen: {reason}', { reason: messageOf(error) }));
}

function downloadExport(aim, vid, blob, fileName) {
  downloadBlob(blob, fileName);
  exportEnded(aim, vid);
}

// Tells the user that the engine's STL is not closed, from the helper's count of its edges.
function warnOpenMesh(closure) {
  // Triangles without area are not written (stlBytes), so only gaps are worth a word.
  if (closure && (closure.boundaryEdges > 0 || closure.nonManifoldEdges > 0)) {
    showEngineAlert('STL evtl. nicht manifold (' + closure.boundaryEdges + ' offene Kanten, ' + closure.nonManifoldEdges +
      ' T-Kanten) - Datei dennoch exportiert');
  }
}

QUVO3D.engineResults = {
  // The STL writer's functions, which use nothing from around them: the engine worker's script
  // holds their texts and writes the STL of exports with them.
  stlWriter: [manifoldMesh, meshStride, forEachTriangle, facetCorners, stlBytes],
  threeMfPackageParts: { contentTypes: CONTENT_TYPES, relationships: RELATIONSHIPS },
  wordBytes: wordBytes,
  downloadExport: downloadExport,
  exportEnded: exportEnded,
  exportFailed: exportFailed,
  warnOpenMesh: warnOpenMesh,
  messageOf: messageOf,
  viewArrays: viewArrays,
  showEngineAlert: showEngineAlert,
  hasTriangles: hasTriangles,
  decodeBuildResult: decodeBuildResult,
  manifoldMesh: manifoldMesh,
  stlBytes: stlBytes,
  buildResultMesh: buildResultMesh,
  stlFromBuildResult: stlFromBuildResult,
  stlFromManifold: stlFromManifold,
  zip3MF: zip3MF,
  downloadBlob: downloadBlob,
  modelName: modelName,
  downloadBaseName: downloadBaseName,
  objectViewColor: objectViewColor,
  meshToViewMeshes: meshToViewMeshes,
  deliverView: deliverView,
  ringPoints: ringPoints,
  ringsToOutline: ringsToOutline,
};
