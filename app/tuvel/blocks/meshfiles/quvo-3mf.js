// The 3MF package writer `QUVO3D["3mf"]`: a solid (`CSG`) becomes a ZIP package with one mesh
// object, its polygon colours kept as colour groups of the materials extension, so that slicers
// show and assign the colours of the model. The solid is first made watertight (quvo-watertight:
// no T-junctions, no triangles without area); equal positions and equal colours are then merged, so
// the mesh is indexed as the format expects and closed by index.
//
// Runs in the page and in the geometry worker, which writes the packages of exports off the page
// thread: needs JSZip, the CSG library and `QUVO3D.watertight` at call time, and nothing of the page.

var QUVO3D = (self.QUVO3D = self.QUVO3D || {});

var CORE_NAMESPACE = 'http://schemas.microsoft.com/3dmanufacturing/core/2015/02';
var MATERIAL_NAMESPACE = 'http://schemas.microsoft.com/3dmanufacturing/material/2015/02';
var MODEL_RELATIONSHIP = 'http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel';
var CONTENT_TYPES_NAMESPACE = 'http://schemas.openxmlformats.org/package/2006/content-types';
var RELATIONSHIPS_NAMESPACE = 'http://schemas.openxmlformats.org/package/2006/relationships';
var XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>';

function escapeAttribute(value) {
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&apos;');
}

function colorByte(component) {
  return Math.max(0, Math.min(255, Math.round(component * 255)));
}

function hexByte(value) {
  return (value < 16 ? '0' : '') + value.toString(16);
}

// Indexed mesh of a solid: distinct positions (by their shortest decimal text) and colours (by their
// bytes), and one triangle per fan triangle with the index of its colour group or -1.
function indexedMesh(csg) {
  var mesh = { positions: [], colors: [], triangles: [] };
  var positionIndex = Object.create(null);
  var colorIndex = Object.create(null);
  csg.polygons.forEach(function (polygon) {
    var group = -1;
    var color = polygon.shared && polygon.shared.color;
    if (color) {
      var bytes = [colorByte(color[0]), colorByte(color[1]), colorByte(color[2]), color.length > 3 ? colorByte(color[3]) : 255];
      var colorKey = bytes.join(',');
      if (!(colorKey in colorIndex)) colorIndex[colorKey] = mesh.colors.push(bytes) - 1;
      group = colorIndex[colorKey];
    }
    var corners = polygon.vertices.map(function (vertex) {
      var pos = vertex.pos;
      var key = pos.x + ',' + pos.y + ',' + pos.z;
      if (!(key in positionIndex)) positionIndex[key] = mesh.positions.push(pos) - 1;
      return positionIndex[key];
    });
    for (var k = 2; k < corners.length; k++) mesh.triangles.push([corners[0], corners[k - 1], corners[k], group]);
  });
  return mesh;
}

function modelText(mesh, unit, name) {
  var objectId = mesh.colors.length + 1;
  var lines = [
    XML_DECLARATION,
    '<model unit="' + escapeAttribute(unit) + '" xmlns="' + CORE_NAMESPACE + '" xmlns:m="' + MATERIAL_NAMESPACE + '">',
    '  <resources>',
  ];
  mesh.colors.forEach(function (bytes, index) {
    lines.push('    <m:colorgroup id="' + (index + 1) + '">');
    lines.push('      <m:color color="#' + bytes.map(hexByte).join('') + '"/>');
    lines.push('    </m:colorgroup>');
  });
  // The core format wants a default property on every object whose triangles carry properties.
  var defaultColor = mesh.colors.length > 0 ? ' pid="1" pindex="0"' : '';
  lines.push('    <object id="' + objectId + '" name="' + escapeAttribute(name) + '" type="model"' + defaultColor + '>');
  lines.push('      <mesh>');
  lines.push('        <vertices>');
  mesh.positions.forEach(function (pos) {
    lines.push('          <vertex x="' + pos.x.toFixed(6) + '" y="' + pos.y.toFixed(6) + '" z="' + pos.z.toFixed(6) + '"/>');
  });
  lines.push('        </vertices>');
  lines.push('        <triangles>');
  mesh.triangles.forEach(function (t) {
    var colored = t[3] >= 0 ? ' pid="' + (t[3] + 1) + '" p1="0"' : '';
    lines.push('          <triangle v1="' + t[0] + '" v2="' + t[1] + '" v3="' + t[2] + '"' + colored + '/>');
  });
  lines.push('        </triangles>');
  lines.push('      </mesh>');
  lines.push('    </object>');
  lines.push('  </resources>');
  lines.push('  <build>');
  lines.push('    <item objectid="' + objectId + '"/>');
  lines.push('  </build>');
  lines.push('</model>');
  return lines.join('\n') + '\n';
}

function contentTypesText() {
  return [
    XML_DECLARATION,
    '<Types xmlns="' + CONTENT_TYPES_NAMESPACE + '">',
    '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
    '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>',
    '</Types>',
  ].join('\n') + '\n';
}

function relationshipsText() {
  return [
    XML_DECLARATION,
    '<Relationships xmlns="' + RELATIONSHIPS_NAMESPACE + '">',
    '  <Relationship Target="/3D/3dmodel.model" Id="rel-1" Type="' + MODEL_RELATIONSHIP + '"/>',
    '</Relationships>',
  ].join('\n') + '\n';
}

// A promise of the package as a blob of type "application/zip".
function exportCSG(csg, options) {
  var settings = options || {};
  return Promise.resolve().then(function () {
    var mesh = indexedMesh(QUVO3D.watertight.solid(csg));
    if (mesh.triangles.length === 0) throw new Error('No triangles to export');
    // JSZip adds the folder entries "_rels/" and "3D/" just before the first file inside them.
    var zip = new JSZip();
    zip.file('[Content_Types].xml', contentTypesText());
    zip.file('_rels/.rels', relationshipsText());
    zip.file('3D/3dmodel.model', modelText(mesh, settings.unit || 'millimeter', settings.name || 'model'));
    return zip.generateAsync({ type: 'blob', mimeType: 'application/zip', compression: 'DEFLATE', compressionOptions: { level: 9 } });
  });
}

QUVO3D['3mf'] = { exportCSG: exportCSG };
