// The model text of several parts of a project, one object each, for the whole-project 3MF export.
// Parts come from the page as [vid, name, colour] lists. The project JSON is parsed and prepared
// (expressions, choice lists) once; `buildSolid(document, vid)` then builds each part's solid from
// that prepared document. The caller supplies it from a fresh pipeline with its initial settings,
// colours switched on and empty caches; a part whose build throws or whose mesh is unusable (no
// triangle with area) is left out.
//
// Colours: a coloured part whose triangles all share one colour, and an uncoloured part with a
// colour text of its own, get an object colour; equal texts share one colour group (ids from 1, in
// order of first use; texts compare exactly). Triangle colours of all coloured parts go into one
// shared list; it is written as one more group, after the others, only when some part has several
// colours, and those parts refer to it triangle by triangle. Colour groups and objects share one id
// space in the format, so the objects are numbered on from the last group's id. No part left gives
// "".

import { prepareDocument } from '../expressions/prepareDocument.js';
import { closedMesh } from '../solid/closedMesh.js';
import { modelXml } from './modelXml.js';
import { ColourList, allEqual, triangleColourNumbers } from './triangleColours.js';
import { escapeXmlText } from './xmlText.js';

function memberText(value) {
  if (typeof value === 'string') return value;
  return typeof value === 'number' || typeof value === 'boolean' ? String(value) : '';
}

function partRecords(parts) {
  if (!Array.isArray(parts)) return [];
  const records = [];
  for (const part of parts) {
    if (!Array.isArray(part) || part.length === 0) continue;
    const record = { vid: memberText(part[0]), name: memberText(part[1]), colour: memberText(part[2]) };
    if (record.vid !== '') records.push(record);
  }
  return records;
}

function preparedDocument(projectJson) {
  try {
    const document = JSON.parse(projectJson);
    prepareDocument(document);
    return document;
  } catch {
    return undefined;
  }
}

function partMesh(buildSolid, document, vid) {
  let solid;
  try {
    solid = buildSolid(document, vid);
  } catch {
    return null;
  }
  if (!solid) return null;
  try {
    return solid.getMesh();
  } finally {
    solid.delete();
  }
}

export function multiObjectModelXml(projectJson, parts, buildSolid) {
  const records = partRecords(parts);
  if (records.length === 0) return '';
  const document = preparedDocument(projectJson);
  if (document === undefined) return '';

  const shared = new ColourList();
  const kept = [];
  for (const record of records) {
    const mesh = partMesh(buildSolid, document, record.vid);
    if (!mesh) continue;
    const stride = mesh.numProp >= 3 ? mesh.numProp : 3;
    if (mesh.triVerts.length < 3 || mesh.vertProperties.length % stride !== 0) continue;
    const closed = closedMesh(mesh, stride);
    if (closed.triangles.length === 0) continue;
    const part = { record, mesh, stride, closed, colour: record.colour, numbers: null };
    if (stride >= 6) {
      const numbers = triangleColourNumbers(mesh, stride, closed.triangles, shared);
      if (allEqual(numbers)) part.colour = shared.texts[numbers[0]];
      else part.numbers = numbers;
    }
    kept.push(part);
  }
  if (kept.length === 0) return '';

  const groupIds = new Map();
  for (const part of kept) {
    if (!part.numbers && part.colour !== '' && !groupIds.has(part.colour)) groupIds.set(part.colour, groupIds.size + 1);
  }
  const sharedId = groupIds.size + 1;
  const groups = [...groupIds].map(([colour, id]) => ({ id, colours: [colour] }));
  if (kept.some((part) => part.numbers)) groups.push({ id: sharedId, colours: shared.texts });

  const firstObjectId = groups.length + 1;
  const objects = kept.map((part, index) => {
    const attributes = [['name', escapeXmlText(part.record.name)], ['type', 'model']];
    if (part.numbers) attributes.push(['pid', sharedId], ['pindex', part.numbers[0]]);
    else if (part.colour !== '') attributes.push(['pid', groupIds.get(part.colour)]);
    return {
      id: firstObjectId + index,
      attributes,
      mesh: part.mesh,
      stride: part.stride,
      closed: part.closed,
      trianglePid: sharedId,
      triangleColours: part.numbers,
    };
  });
  return modelXml(groups, objects);
}
