// Solids that come from the document's attachments: imported STL meshes ("polygons", united in
// the order of `attachmentVids`) and included projects ("includepart"). An included project is a
// copy of the attachment's project document, given the including object's part values and
// prepared like the outer document, and evaluated with caches of its own, which are freed once its
// visible objects are united; the outer caches are back in place afterwards, also when the
// evaluation fails.

import { flagOf, isRecord, textOf, vidListOf } from '../document/values.js';
import { applyPartValues } from '../expressions/partValues.js';
import { prepareDocument } from '../expressions/prepareDocument.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { stlBufferToManifold } from '../stl/stlImport.js';
import { decodeBase64 } from './base64.js';
import { copyOfJson, findAttachment, objectsOf } from './documentObjects.js';
import { unionInOrder } from './unions.js';

// A mesh file that gives no solid leaves its part out; the pipeline's failure then names the
// object, the file and why, for the user.
function stlSolid(pipeline, object, document) {
  const { wasm } = pipeline;
  const makers = [];
  for (const vid of vidListOf(object.attachmentVids)) {
    const attachment = findAttachment(document, vid, 'model/stl');
    if (!attachment) continue;
    const fileName = textOf(attachment.filename);
    const refused = (problem) => pipeline.refused(object, (fileName !== '' ? `STL-Datei „${fileName}“: ` : 'STL-Datei: ') + problem);
    makers.push(() => stlBufferToManifold(wasm, decodeBase64(textOf(attachment.content)), pipeline.print, refused));
  }
  return unionInOrder(wasm, makers);
}

// The objects of a document that take part in its whole: visible, not parameters, with a vid.
export function partObjects(document) {
  return objectsOf(document).filter((object) => isRecord(object) && flagOf(object.visible, true) &&
    object.type !== 'parameter' && textOf(object.vid) !== '');
}

function includedSolid(pipeline, object, document) {
  const { wasm } = pipeline;
  const vid = textOf(object.attachmentVid);
  if (vid === '') return emptySolid(wasm);
  const attachment = findAttachment(document, vid, 'quvo');
  if (!attachment || !isRecord(attachment.content)) return emptySolid(wasm);
  const nested = copyOfJson(attachment.content);
  applyPartValues(nested, object, document);
  prepareDocument(nested);
  return pipeline.withOwnEvaluation(() => unionInOrder(wasm,
    partObjects(nested).map((part) => () => pipeline.buildObject(nested, part.vid, new Set()))));
}

export const IMPORT_SOLIDS = {
  polygons: stlSolid,
  includepart: includedSolid,
};
