// Nested projects, `QUVO3D.docnav`: a user steps into a project that lies in an attachment of file
// type "quvo", edits it in place of the open one, and steps back out. `stack` holds one entry per
// level entered ({file: the parent document, attachmentVid, filename}), the oldest first, and the bar
// `#docnav-bar` offers the way back to the parent.
//
// While a nested project is open the tab's document is the attachment's own `content`, not a copy,
// so every edit lands in the parent at once and saving the root document saves it too.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var call = QUVO3D.utils.callIfFunction;
var NOT_A_PROJECT = 'Dieses Attachment kann nicht bearbeitet werden (kein gültiges .zarni).';

var docnav = { stack: [] };

function tabOf(ctx) {
  return ctx ? QUVO3D.utils.getTabFromCtx(ctx) : undefined;
}

// The tab's entry is replaced by a new record, as every loader does, so that code that still holds
// the old record keeps the old document.
function openInTab(ctx, documentValue) {
  var tabs = QUVO3D.utils.resolvePath(ctx.tabs);
  if (tabs && typeof tabs === 'object') tabs[ctx.tabid] = { file: documentValue };
}

function textOr(value, fallback) {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

function rebuild(ctx, documentValue, title) {
  var brand = document.getElementById('appBrand');
  if (brand) {
    brand.setAttribute('data-vid', documentValue.vid === undefined ? '' : String(documentValue.vid));
    brand.textContent = textOr(title, textOr(documentValue.name, ''));
  }
  call('QUVO3D.csg.generateAll', documentValue);
  call('QUVO3D.panel.init', ctx);
  docnav.renderBar();
  var scroll = ctx.tabnode ? ctx.tabnode.querySelector('.scroll') : null;
  if (scroll) scroll.scrollTop = 0;
}

docnav.getRootFile = function () {
  if (docnav.stack.length > 0) return docnav.stack[0].file;
  var tab = QUVO3D.tabs ? QUVO3D.tabs.tab1 : null;
  return tab && tab.file ? tab.file : null;
};

docnav.getDepth = function () {
  return docnav.stack.length;
};

function nestedAttachment(documentValue, attachmentVid) {
  var attachments = Array.isArray(documentValue.attachments) ? documentValue.attachments : [];
  for (var i = 0; i < attachments.length; i++) {
    var attachment = attachments[i];
    if (attachment && attachment.vid === attachmentVid && attachment.filetype === 'quvo') return attachment;
  }
  return null;
}

docnav.enter = function (element, attachmentVid) {
  var ctx = QUVO3D.get(element);
  var tab = tabOf(ctx);
  if (!tab || !tab.file) return;
  var attachment = nestedAttachment(tab.file, attachmentVid);
  var nested = attachment ? attachment.content : null;
  if (!nested || typeof nested !== 'object' || !Array.isArray(nested.objects)) {
    window.alert(NOT_A_PROJECT);
    return;
  }
  var filename = textOr(attachment.filename, 'Unnamed');
  docnav.stack.push({ file: tab.file, attachmentVid: attachmentVid, filename: filename });
  if (!Array.isArray(nested.attachments)) nested.attachments = [];
  openInTab(ctx, nested);
  rebuild(ctx, nested, textOr(attachment.filename, nested.name));
};

docnav.back = function (element) {
  if (docnav.stack.length === 0) return;
  var ctx = QUVO3D.get(element);
  if (!ctx) return;
  var entry = docnav.stack.pop();
  openInTab(ctx, entry.file);
  rebuild(ctx, entry.file, entry.file.name);
};

docnav.reset = function () {
  docnav.stack.length = 0;
  docnav.renderBar();
};

docnav.renderBar = function () {
  var bar = document.getElementById('docnav-bar');
  if (!bar) return;
  bar.textContent = '';
  if (docnav.stack.length === 0) {
    bar.style.display = 'none';
    return;
  }
  var top = docnav.stack[docnav.stack.length - 1];
  var button = document.createElement('button');
  button.type = 'button';
  button.className = 'docnav-back-btn';
  button.textContent = '← ' + textOr(top.file && top.file.name, textOr(top.filename, ''));
  button.addEventListener('click', function () { docnav.back(button); });
  bar.appendChild(button);
  bar.style.display = '';
};

QUVO3D.docnav = docnav;
