// The text of a 3MF model part ("3D/3dmodel.model") as the engine writes it: one line, no
// indentation, attributes in a fixed order, colour groups of the materials extension before the
// objects, one build item per object. Coordinates are written as the shortest decimals that read
// back to the mesh's 32-bit floats; indices and ids as plain integers. Each object's mesh is written
// closed by index (solid/closedMesh.js): triangles that share an edge share its vertices, and no
// triangle is without area.
//
// Per-triangle colours use the core format's triangle attributes "pid" and "p1"; an object with
// such colours also names a default colour ("pid", "pindex"), which the format requires of it.

import { float32Text } from '../numbers/float32Text.js';
import { escapeXmlText } from './xmlText.js';

const DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>';
const MODEL_START = '<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02"' +
  ' xmlns:m="http://schemas.microsoft.com/3dmanufacturing/material/2015/02">';

function attributeText(attributes) {
  return attributes.map(([name, value]) => ` ${name}="${value}"`).join('');
}

function writeMesh(out, { mesh, stride, closed, trianglePid, triangleColours }) {
  const { vertProperties } = mesh;
  const { vertices, triVerts } = closed;
  out.push('<mesh><vertices>');
  for (const v of vertices) {
    const at = v * stride;
    out.push(`<vertex x="${float32Text(vertProperties[at])}" y="${float32Text(vertProperties[at + 1])}" z="${float32Text(vertProperties[at + 2])}"/>`);
  }
  out.push('</vertices><triangles>');
  for (let t = 0; t < closed.triangles.length; t++) {
    const colour = triangleColours ? ` pid="${trianglePid}" p1="${triangleColours[t]}"` : '';
    out.push(`<triangle v1="${triVerts[3 * t]}" v2="${triVerts[3 * t + 1]}" v3="${triVerts[3 * t + 2]}"${colour}/>`);
  }
  out.push('</triangles></mesh>');
}

// groups: [{ id, colours: [colour text] }]; objects: [{ id, attributes: [[name, value]] after the id,
// in order, values already escaped; mesh: { vertProperties }, stride, closed: the mesh's closedMesh,
// trianglePid, triangleColours: colour numbers of the written triangles, or null }].
export function modelXml(groups, objects) {
  const out = [DECLARATION, MODEL_START, '<resources>'];
  for (const group of groups) {
    out.push(`<m:colorgroup id="${group.id}">`);
    for (const colour of group.colours) out.push(`<m:color color="${escapeXmlText(colour)}"/>`);
    out.push('</m:colorgroup>');
  }
  for (const object of objects) {
    out.push(`<object id="${object.id}"${attributeText(object.attributes)}>`);
    writeMesh(out, object);
    out.push('</object>');
  }
  out.push('</resources><build>');
  for (const object of objects) out.push(`<item objectid="${object.id}"/>`);
  out.push('</build></model>');
  return out.join('');
}
