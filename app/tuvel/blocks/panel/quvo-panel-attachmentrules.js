// What the object panel accepts and offers as attachments, as pure functions (Node tests load this
// block alone): the accepted extensions and file types, the file type of a file name, the drop
// filter, the record of a new attachment with a vid of its own, and what each attachment field of a
// row offers (the picker's file types and chooser extensions, the fitting attachments newest first).
//
// A new vid is "vid" and the current milliseconds; two files read within the same millisecond, or
// a vid the document already holds, get a counter appended, so that no two attachments share one.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var attachments = (panel.attachments = panel.attachments || {});
var object = (panel.object = panel.object || {});

var FILE_TYPES_BY_EXTENSION = {
  '.stl': 'model/stl',
  '.sla': 'application/sla',
  '.zarni': 'quvo',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

attachments.config = {
  allowedExtensions: Object.keys(FILE_TYPES_BY_EXTENSION),
  allowedFileTypes: Object.keys(FILE_TYPES_BY_EXTENSION).map(function (extension) { return FILE_TYPES_BY_EXTENSION[extension]; }),
};

// The fields that name attachments by vid, with what their pickers offer and their choosers accept.
var TYPE_MAP = {
  attachmentVid: { types: ['quvo'], accept: '.zarni' },
  fontVid: { types: ['font/ttf', 'font/otf'], accept: '.ttf,.otf' },
  svgVid: { types: ['image/svg+xml'], accept: '.svg' },
  imageVid: { types: ['image/png'], accept: '.png' },
};
var STL_PICKER = { types: ['model/stl'], accept: '.stl' };
var PICKER_KEYS = ['attachmentVids'].concat(Object.keys(TYPE_MAP));

function own(table, key) {
  return typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
}

// The name from its last "." on, in lower case; the whole name when it has no dot.
function extensionOf(name) {
  var text = typeof name === 'string' ? name : '';
  var dot = text.lastIndexOf('.');
  return (dot === -1 ? text : text.substring(dot)).toLowerCase();
}

function filetypeForName(name) {
  if (typeof name !== 'string' || name.lastIndexOf('.') === -1) return null;
  return own(FILE_TYPES_BY_EXTENSION, extensionOf(name)) || null;
}

function isAllowedFile(file) {
  if (!file) return false;
  if (attachments.config.allowedExtensions.indexOf(extensionOf(file.name)) !== -1) return true;
  return typeof file.type === 'string' && file.type !== '' && attachments.config.allowedFileTypes.indexOf(file.type) !== -1;
}

// Vids handed out in this page, also those whose attachment is still being prepared.
var issuedVids = new Set();

function vidTaken(documentValue, vid) {
  if (issuedVids.has(vid)) return true;
  var lists = documentValue ? [documentValue.attachments, documentValue.objects] : [];
  return lists.some(function (list) {
    return Array.isArray(list) && list.some(function (entry) { return entry && entry.vid === vid; });
  });
}

function newAttachmentVid(documentValue, now) {
  var base = 'vid' + (now === undefined ? Date.now() : now);
  var vid = base;
  for (var counter = 1; vidTaken(documentValue, vid); counter++) vid = base + '_' + counter;
  issuedVids.add(vid);
  return vid;
}

// A new attachment record, its keys in the stored order.
function newAttachment(documentValue, content, filetype, filename) {
  return { vid: newAttachmentVid(documentValue), content: content, filetype: filetype, filename: filename };
}

// What the picker of an attachment field offers: {types, accept}, or null for other keys.
function pickerEntry(key) {
  return key === 'attachmentVids' ? STL_PICKER : own(TYPE_MAP, key) || null;
}

// The document's attachments that a field's picker lists, newest first.
function offeredAttachments(documentValue, key) {
  var entry = pickerEntry(key);
  var list = documentValue && Array.isArray(documentValue.attachments) ? documentValue.attachments : [];
  if (!entry) return [];
  return list.filter(function (attachment) {
    return attachment && typeof attachment === 'object' && entry.types.indexOf(attachment.filetype) !== -1;
  }).reverse();
}

// The file type an upload through a typed picker stores: the field's first type, or the one the
// file's name gives when the field offers that one too.
function uploadFiletype(key, name) {
  var entry = own(TYPE_MAP, key);
  if (!entry) return null;
  var byName = filetypeForName(name);
  return byName && entry.types.indexOf(byName) !== -1 ? byName : entry.types[0];
}

attachments.filetypeForName = filetypeForName;
attachments.extensionOf = extensionOf;
attachments.isAllowedFile = isAllowedFile;
attachments.newAttachmentVid = newAttachmentVid;
attachments.newAttachment = newAttachment;
object.attachmentTypeMap = TYPE_MAP;
object.attachmentPickerKeys = PICKER_KEYS;
object.attachmentPickerEntry = pickerEntry;
object.offeredAttachments = offeredAttachments;
object.uploadFiletype = uploadFiletype;
