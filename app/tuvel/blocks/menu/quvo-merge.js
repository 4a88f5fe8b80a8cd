// `QUVO3D.merge`: merging one project into another, as the import command does. The imported
// objects and attachments keep their vids where these are free in the open document; a vid that is
// missing, already taken or met twice is replaced by a fresh one, and every reference key, inner
// cut, attachment link and Expression placeholder among the imported objects follows the
// replacement. Objects already in the open document are never touched. With the option `freshVids`
// every imported record gets a fresh vid, free or not, so that the same records merged twice (the
// project cache inserting one snapshot again) give two independent copies.
//
// Everything is worked out on the imported records first and appended to the open document at the
// end, so an import that fails leaves the open document as it was. Vids are looked up as whole
// texts in a Map: a vid from a file is never made into a pattern, so no character of it has a
// meaning of its own.
//
// DOM-free: it reads the key tables of `QUVO3D.project` and the vid maker of `QUVO3D.utils`.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var PLACEHOLDER = /\{\{([^}]+)\}\}/g;

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function hasVid(record) {
  return typeof record.vid === 'string' && record.vid !== '';
}

function vidsOf(list) {
  var vids = new Set();
  (Array.isArray(list) ? list : []).forEach(function (entry) {
    if (isRecord(entry) && hasVid(entry)) vids.add(entry.vid);
  });
  return vids;
}

// Gives the records fresh vids where needed and returns the mapping old vid -> new vid. A record
// gets a fresh vid when it has none, when its vid is taken (by the open document or by an earlier
// record) or when that vid was already replaced for an earlier record; the last replacement of an
// old vid is the one that references follow.
function remapVids(records, takenVids) {
  var taken = new Set(takenVids);
  var mapping = new Map();
  records.forEach(function (record) {
    var old = hasVid(record) ? record.vid : null;
    if (old === null || taken.has(old) || mapping.has(old)) {
      record.vid = QUVO3D.utils.generateVid();
      if (old !== null) mapping.set(old, record.vid);
    }
    taken.add(record.vid);
  });
  return mapping;
}

function mapped(mapping, vid) {
  return typeof vid === 'string' && mapping.has(vid) ? mapping.get(vid) : vid;
}

// Writes only a single key whose vid was replaced, so that no key is added to an object.
function mapSingleKey(object, key, mapping) {
  if (typeof object[key] === 'string' && mapping.has(object[key])) object[key] = mapping.get(object[key]);
}

function mapListInPlace(list, mapping) {
  for (var i = 0; i < list.length; i++) list[i] = mapped(mapping, list[i]);
}

// The object's reference keys, each element keeping its form (an inner cut stays a vid or a record).
function mapObjectReferences(object, mapping) {
  var keys = QUVO3D.project;
  keys.LIST_REFERENCE_KEYS.forEach(function (key) {
    if (Array.isArray(object[key])) mapListInPlace(object[key], mapping);
  });
  keys.SINGLE_REFERENCE_KEYS.forEach(function (key) { mapSingleKey(object, key, mapping); });
  var cuts = object[keys.INNERCUT_KEY];
  if (!Array.isArray(cuts)) return;
  for (var i = 0; i < cuts.length; i++) {
    if (typeof cuts[i] === 'string') cuts[i] = mapped(mapping, cuts[i]);
    else if (isRecord(cuts[i])) mapSingleKey(cuts[i], 'vid', mapping);
  }
}

function mapPlaceholdersInText(text, mapping) {
  if (text.indexOf('{{') === -1) return text;
  return text.replace(PLACEHOLDER, function (whole, inner) {
    var bar = inner.indexOf('|');
    var vid = bar === -1 ? inner : inner.substring(0, bar);
    // The digit count, and whatever else follows the vid, stays as written.
    return mapping.has(vid) ? '{{' + mapping.get(vid) + inner.substring(vid.length) + '}}' : whole;
  });
}

// Every placeholder {{vid}} or {{vid|digits}} of a replaced vid, in every text inside the value.
function mapPlaceholders(value, mapping) {
  if (typeof value === 'string') return mapPlaceholdersInText(value, mapping);
  if (Array.isArray(value)) {
    for (var i = 0; i < value.length; i++) value[i] = mapPlaceholders(value[i], mapping);
  } else if (isRecord(value)) {
    Object.keys(value).forEach(function (key) { value[key] = mapPlaceholders(value[key], mapping); });
  }
  return value;
}

// The link keys: `attachmentVids` holds a list, the others one vid each.
function mapAttachmentLinks(object, mapping) {
  QUVO3D.project.ATTACHMENT_LINK_KEYS.forEach(function (key) {
    if (Array.isArray(object[key])) mapListInPlace(object[key], mapping);
    else mapSingleKey(object, key, mapping);
  });
}

// The vids an imported record must not keep: those of the open document's list, and with
// `freshVids` its own as well.
function takenVids(targetList, records, freshVids) {
  var taken = vidsOf(targetList);
  if (freshVids) vidsOf(records).forEach(function (vid) { taken.add(vid); });
  return taken;
}

// Appends the objects and attachments of `imported` to `target` under free vids. A project without
// an object list brings its attachments alone. Throws, with the target unchanged, when `imported` is
// no record or holds neither list. Entries that are not records carry nothing to import and are left
// out. Options: `freshVids` (above). Returns the numbers of objects and attachments appended.
function mergeProject(target, imported, options) {
  var freshVids = !!(options && options.freshVids);
  var problem = QUVO3D.project.structureProblem(imported, false);
  if (problem) throw problem;
  if (!Array.isArray(imported.objects) && !Array.isArray(imported.attachments)) {
    throw QUVO3D.projectText.reasonError('notProject');
  }
  var objects = Array.isArray(imported.objects) ? imported.objects.filter(isRecord) : [];
  var attachments = Array.isArray(imported.attachments) ? imported.attachments.filter(isRecord) : [];

  var objectMapping = remapVids(objects, takenVids(target.objects, objects, freshVids));
  if (objectMapping.size > 0) {
    objects.forEach(function (object) {
      mapObjectReferences(object, objectMapping);
      mapPlaceholders(object, objectMapping);
    });
  }
  var attachmentMapping = remapVids(attachments, takenVids(target.attachments, attachments, freshVids));
  if (attachmentMapping.size > 0) {
    objects.forEach(function (object) {
      mapAttachmentLinks(object, attachmentMapping);
    });
  }

  if (!Array.isArray(target.objects)) target.objects = [];
  Array.prototype.push.apply(target.objects, objects);
  if (attachments.length > 0) {
    if (!Array.isArray(target.attachments)) target.attachments = [];
    Array.prototype.push.apply(target.attachments, attachments);
  }
  return { objects: objects.length, attachments: attachments.length };
}

QUVO3D.merge = {
  remapVids: remapVids,
  mapPlaceholders: mapPlaceholders,
  mergeProject: mergeProject,
};
