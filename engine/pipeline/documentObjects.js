// Finding the objects of a project document: the `objects` list, and an object by its vid (the
// first record whose `vid` text equals it; a document may hold the same vid twice and only the
// first one counts).

import { isRecord } from '../document/values.js';

export function objectsOf(document) {
  return isRecord(document) && Array.isArray(document.objects) ? document.objects : [];
}

export function findObject(document, vid) {
  for (const object of objectsOf(document)) {
    if (isRecord(object) && object.vid === vid) return object;
  }
  return undefined;
}

function attachmentsOf(document) {
  return isRecord(document) && Array.isArray(document.attachments) ? document.attachments : [];
}

// The first attachment with this vid and file type.
export function findAttachment(document, vid, filetype) {
  for (const attachment of attachmentsOf(document)) {
    if (isRecord(attachment) && attachment.vid === vid && attachment.filetype === filetype) return attachment;
  }
  return undefined;
}

// A deep copy of a parsed JSON value.
export function copyOfJson(value) {
  if (Array.isArray(value)) return value.map(copyOfJson);
  if (isRecord(value)) {
    const copy = {};
    for (const key of Object.keys(value)) copy[key] = copyOfJson(value[key]);
    return copy;
  }
  return value;
}
