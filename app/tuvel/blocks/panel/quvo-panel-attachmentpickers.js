// The attachment pickers of a row: each field that names attachments (an imported mesh's STL files,
// an included project, a font, an SVG drawing, a relief's picture) opens a sub-panel listing the
// document's attachments of the fitting types, newest first, with an upload button and a refresh
// button. The STL list chooses several, the others one; clicking the chosen one again clears it.
//
// An STL upload makes new "polygons" objects, one per part, and leaves the row it came from alone;
// the other uploads become the row's choice. An upload that would bring nothing is refused with the
// reason, as every import is (`QUVO3D.panel.importCheck`), and changes nothing. Choosing an included project realigns the row's part
// values to the project's important parameters. Every choice is one field write followed by one
// change message, so the owner and everything built from it are regenerated.
//
// Items carry the attachment's vid and the list its owner and field, as data attributes that the
// handlers read; file names are shown as text.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = QUVO3D.panel;
var object = panel.object;
var attachments = panel.attachments;

var call = QUVO3D.utils.callIfFunction;
var OPEN_PART_VALUES_MS = 50;

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// One change message through the coupling table: the owner and its dependants are rebuilt.
function sendChange(ctx, vid, key, value) {
  var app = QUVO3D.utils.getAppFromCtx(ctx);
  var editor = app && app.prozessconnect ? app.prozessconnect.editor : null;
  if (!editor) return;
  call(editor.updateobject, {
    app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode,
    vid: vid, key: key, value: value,
  });
}

object.sendChangeMessage = sendChange;

function rowVid(element) {
  var row = element ? element.closest('.item[data-vid]') : null;
  return row ? row.getAttribute('data-vid') : null;
}

// {ctx, documentValue, item} of the owner named by the vid (else the element's row), or null.
function ownerScope(element, ownerVid) {
  var vid = typeof ownerVid === 'string' && ownerVid !== '' ? ownerVid : rowVid(element);
  return element && vid !== null ? object.elementObject(element, vid) : null;
}

// ---- the lists ----

var TOGGLES = { attachmentVids: 'toggleAttachmentMulti', attachmentVid: 'toggleAttachmentPicker' };

function chosenVids(key, value) {
  if (key === 'attachmentVids') return Array.isArray(value) ? value : [];
  return typeof value === 'string' && value !== '' ? [value] : [];
}

function itemsMarkup(documentValue, key, value) {
  var toggle = object.hasOwnKey(TOGGLES, key) ? TOGGLES[key] : 'toggleAttachmentTyped';
  var chosen = chosenVids(key, value);
  return object.offeredAttachments(documentValue, key).map(function (attachment) {
    var name = typeof attachment.filename === 'string' && attachment.filename !== '' ? attachment.filename : 'Unnamed';
    var selected = typeof attachment.vid === 'string' && chosen.indexOf(attachment.vid) !== -1;
    var enter = key === 'attachmentVid'
      ? '<span class="attachment-enter" role="button" tabindex="0" title="Zarni öffnen" aria-label="Zarni öffnen" onclick="event.stopPropagation(); ' +
        'QUVO3D.docnav.enter(this, this.parentNode.getAttribute(\'data-vid\'))">' + QUVO3D.icon('preview') + '</span>'
      : '';
    return '<div class="attachment-multi-item' + (selected ? ' selected' : '') + '" data-vid="' + esc(attachment.vid) +
      '" onclick="QUVO3D.panel.object.' + toggle + '(this, this.parentNode.getAttribute(\'data-owner\'), this.parentNode.getAttribute(\'data-param\'))">' +
      '<span class="attachment-multi-name" role="button" tabindex="0" aria-pressed="' + selected + '">' + esc(name) + '</span>' + enter + '</div>';
  }).join('');
}

function pickerMarkup(key, value, vid, documentValue, uploadHandler) {
  var listKey = key === 'attachmentVids' || key === 'attachments' ? 'attachmentVids' : key;
  return '<div class="subpanel param" data-sub="' + esc(key) + '" style="display:none;flex-direction:column;align-items:stretch;">' +
    '<div class="attachment-multi-container" role="group" aria-label="' + esc(listKey) + '" data-arrows data-owner="' + esc(vid) +
      '" data-param="' + esc(listKey) + '">' +
      itemsMarkup(documentValue, listKey, value) + '</div>' +
    '<div class="attachment-multi-bar" style="display:flex;gap:8px;margin-top:-14px;">' +
      '<div class="attachment-multi-upload icon-large" role="button" tabindex="0" aria-label="' + esc(QUVO3D.locale.text('attachments.upload', 'Hochladen')) + '" data-param="' + esc(listKey) +
        '" onclick="' + uploadHandler + '">' + QUVO3D.icon('add') + '</div>' +
      '<div class="attachment-multi-refresh" role="button" tabindex="0" onclick="QUVO3D.panel.object.refreshAllAttachments(this)">↻ Refresh</div>' +
    '</div></div>';
}

function documentFor(ctx, documentValue) {
  return documentValue || object.tabDocument(ctx || null);
}

object.generate.attachmentmulti = function (key, value, label, vid, ctx, documentValue) {
  return pickerMarkup(key, value, vid, documentFor(ctx, documentValue), 'QUVO3D.panel.object.uploadAttachmentMulti(this)');
};

object.generate.attachmentpickerQuvo = function (key, value, label, vid, ctx, documentValue) {
  return pickerMarkup(key, value, vid, documentFor(ctx, documentValue), 'QUVO3D.panel.object.uploadAttachmentPicker(this)');
};

object.generate.attachmentpickerTyped = function (key, value, label, vid, ctx, documentValue) {
  if (key === 'attachmentVid') return object.generate.attachmentpickerQuvo(key, value, label, vid, ctx, documentValue);
  if (!object.hasOwnKey(object.attachmentTypeMap, key)) return '';
  return pickerMarkup(key, value, vid, documentFor(ctx, documentValue),
    'QUVO3D.panel.object.uploadAttachmentTyped(this, this.getAttribute(\'data-param\'))');
};

function targetContext(target) {
  if (target && target.tabnode) return target;
  return target && target.nodeType === 1 ? QUVO3D.get(target) : null;
}

// Every attachment list of the tab's rows, rendered anew from the document.
object.refreshAllAttachments = function (target) {
  var ctx = targetContext(target);
  var tabNode = object.tabNodeOf(ctx);
  var documentValue = tabNode ? object.tabDocument(ctx) : null;
  if (!documentValue) return;
  Array.prototype.forEach.call(tabNode.querySelectorAll('.subpanel[data-sub]'), function (sub) {
    if (object.attachmentPickerKeys.indexOf(sub.getAttribute('data-sub')) === -1) return;
    var container = sub.querySelector('.attachment-multi-container');
    var item = container ? object.findObject(documentValue, rowVid(sub)) : null;
    if (!item) return;
    var key = container.getAttribute('data-param');
    container.innerHTML = itemsMarkup(documentValue, key, object.hasOwnKey(item, key) ? item[key] : undefined);
  });
};

function markSelected(item, selected) {
  item.classList.toggle('selected', selected);
  var name = item.querySelector('.attachment-multi-name');
  if (name) name.setAttribute('aria-pressed', String(selected));
}

function unselectAll(item) {
  var container = item.closest('.attachment-multi-container');
  Array.prototype.forEach.call(container ? container.querySelectorAll('.attachment-multi-item') : [], function (entry) {
    markSelected(entry, false);
  });
}

// ---- choosing ----

object.toggleAttachmentMulti = function (item, ownerVid) {
  var scope = ownerScope(item, ownerVid);
  var vid = item ? item.getAttribute('data-vid') : null;
  if (!scope || !vid) return;
  var owner = scope.item;
  var list = Array.isArray(owner.attachmentVids) ? owner.attachmentVids.slice() : [];
  var position = list.indexOf(vid);
  if (position === -1) {
    list.push(vid);
    markSelected(item, true);
  } else {
    list.splice(position, 1);
    markSelected(item, false);
  }
  QUVO3D.tabfile.updateobject(scope.ctx, owner.vid, 'attachmentVids', list);
  sendChange(scope.ctx, owner.vid, 'attachmentVids', list);
};

object.toggleAttachmentTyped = function (item, ownerVid, key) {
  var scope = ownerScope(item, ownerVid);
  var vid = item ? item.getAttribute('data-vid') : null;
  if (!scope || !vid || key === 'attachmentVid' || !object.hasOwnKey(object.attachmentTypeMap, key)) return;
  var owner = scope.item;
  unselectAll(item);
  var value = owner[key] === vid ? '' : vid;
  if (value !== '') markSelected(item, true);
  QUVO3D.tabfile.updateobject(scope.ctx, owner.vid, key, value);
  sendChange(scope.ctx, owner.vid, key, value);
  call('QUVO3D.panel.refresh', scope.ctx);
};

function nestedProject(documentValue, vid) {
  var found = call('QUVO3D.csgOps.findAttachment', documentValue, vid, 'quvo');
  return found && isRecord(found.content) ? found.content : null;
}

// The owner's part values aligned to the important parameters of the project it includes.
function realignPartvalues(documentValue, owner) {
  var nested = typeof owner.attachmentVid === 'string' ? nestedProject(documentValue, owner.attachmentVid) : null;
  var synced = nested ? QUVO3D.utils.syncPartvalues(owner, nested) : { values: [], vids: [] };
  owner.partvalues = synced.values;
  owner.partvalueVids = synced.vids;
  documentValue.lastmodify = Date.now();
}

object.toggleAttachmentPicker = function (item, ownerVid) {
  var scope = ownerScope(item, ownerVid);
  var vid = item ? item.getAttribute('data-vid') : null;
  if (!scope || !vid) return;
  var owner = scope.item;
  unselectAll(item);
  var value = owner.attachmentVid === vid ? null : vid;
  if (value !== null) markSelected(item, true);
  owner.attachmentVid = value;
  realignPartvalues(scope.documentValue, owner);
  QUVO3D.tabfile.updateobject(scope.ctx, owner.vid, 'attachmentVid', value);
  sendChange(scope.ctx, owner.vid, 'attachmentVid', value);
  sendChange(scope.ctx, owner.vid, 'partvalues', owner.partvalues);
  call('QUVO3D.panel.refresh', scope.ctx);
};

// ---- uploading ----

function reportFailure(error) {
  console.warn('[QUVO3D.panel.object] the upload could not be added:', error);
}

// The owner's document and the owner again once the file has been read: loaders may have replaced
// the tab's document meanwhile.
function currentScope(scope) {
  var documentValue = object.tabDocument(scope.ctx);
  var owner = documentValue ? object.findObject(documentValue, scope.item.vid) : null;
  return owner ? { ctx: scope.ctx, documentValue: documentValue, owner: owner } : null;
}

object.uploadAttachmentMulti = function (element) {
  var scope = ownerScope(element);
  if (!scope) return;
  QUVO3D.ui.chooseFile('.stl', function (file) {
    attachments.readOrRefuse(file, attachments.readBase64).then(function (base64) {
      var current = base64 === null ? null : currentScope(scope);
      if (!current || !attachments.accepted(file, 'model/stl', base64)) return null;
      var attachment = attachments.newAttachment(current.documentValue, base64, 'model/stl', file.name);
      if (!call('QUVO3D.locale.getDefaultForType', 'polygons')) {
        call('QUVO3D.panel.refresh', current.ctx);
        return null;
      }
      return attachments.importStl(current.ctx, current.documentValue, attachment, file.name, false);
    }).catch(reportFailure);
  });
};

object.uploadAttachmentTyped = function (element, key) {
  if (key === 'attachmentVid') {
    object.uploadAttachmentPicker(element);
    return;
  }
  var scope = ownerScope(element);
  var entry = object.hasOwnKey(object.attachmentTypeMap, key) ? object.attachmentTypeMap[key] : null;
  if (!scope || !entry) return;
  QUVO3D.ui.chooseFile(entry.accept, function (file) {
    attachments.readOrRefuse(file, attachments.readBase64).then(function (base64) {
      var current = base64 === null ? null : currentScope(scope);
      var filetype = object.uploadFiletype(key, file.name);
      if (!current || !attachments.accepted(file, filetype, base64)) return null;
      var attachment = attachments.newAttachment(current.documentValue, base64, filetype, file.name);
      // Not waited for: a hook that changes the content later changes the stored record in place.
      Promise.resolve(call(QUVO3D.prepareStlAttachment, attachment)).catch(reportFailure);
      return attachments.withGrayMap(attachment).then(function () {
        attachments.store(current.documentValue, attachment);
        QUVO3D.tabfile.updateobject(current.ctx, current.owner.vid, key, attachment.vid);
        sendChange(current.ctx, current.owner.vid, key, attachment.vid);
        call('QUVO3D.panel.refresh', current.ctx);
      });
    }).catch(reportFailure);
  });
};

function openPartValues(ctx, ownerVid) {
  var row = object.findRow(object.tabNodeOf(ctx), ownerVid);
  var button = row ? object.findBarButton(row, 'partvalues') : null;
  if (button) object.togglesub(button);
}

object.uploadAttachmentPicker = function (element) {
  var scope = ownerScope(element);
  if (!scope) return;
  QUVO3D.ui.chooseFile('.zarni', function (file) {
    attachments.readOrRefuse(file, attachments.readText).then(function (text) {
      if (text === null) return;
      var read = QUVO3D.projectText.read(text);
      if (!read.ok) {
        console.error('Error loading QUVO file:', read.detail);
        window.alert('Error loading file: ' + read.text);
        return;
      }
      var content = read.document;
      var current = currentScope(scope);
      if (!current) return;
      var attachment = attachments.newAttachment(current.documentValue, content, 'quvo', file.name);
      attachments.store(current.documentValue, attachment);
      QUVO3D.tabfile.updateobject(current.ctx, current.owner.vid, 'attachmentVid', attachment.vid);
      realignPartvalues(current.documentValue, current.owner);
      call('QUVO3D.panel.refresh', current.ctx);
      setTimeout(function () { openPartValues(current.ctx, current.owner.vid); }, OPEN_PART_VALUES_MS);
      sendChange(current.ctx, current.owner.vid, 'attachmentVid', attachment.vid);
    }).catch(reportFailure);
  });
};
