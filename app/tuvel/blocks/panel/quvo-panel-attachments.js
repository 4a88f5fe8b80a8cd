// The attachments panel `QUVO3D.panel.attachments`: the open document's attachments as the list
// `#attachments-list` below the object list, each with a download button, its name (a nested project's
// name steps into it) and a protected delete; and the roads by which files become attachments: a drop
// anywhere on the page, the import menu, and the panel's own chooser.
//
// A dropped or imported project, STL or SVG file also gets the object that shows it, made from the
// profile's default of its type; fonts and pictures only become attachments, for the pickers of the
// rows. An STL passes through the page's split and preparation hooks (an addon may reduce a large
// mesh there) and is stored only once its preparation is done; a picture gains its grey map first.
//
// A file that would bring nothing (a project text that is none, an STL without a usable triangle, a
// drawing without a closed shape, a file of a type the program does not take) is refused with a
// notice that says why (`QUVO3D.panel.importCheck`), and the project stays as it was.
//
// The delete is protected against slips: it needs a hold of one second, or three clicks each within a
// second of the one before. File names and vids reach the markup escaped, and handlers read the
// position and vid from data attributes of their element.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var attachments = (panel.attachments = panel.attachments || {});
var object = panel.object;

var call = QUVO3D.utils.callIfFunction;
var VIEW_RESOLUTION = 32;
var HOLD_MS = 1000;
var CLICK_PAUSE_MS = 1000;
var FLASH_MS = 1000;
var CLICKS_TO_DELETE = 3;
var PROJECT_EXTENSIONS = ['.zarni', '.quvo'];
var STL_EXTENSIONS = ['.stl', '.sla'];
// The marker of an empty list holds no text of its own: it only stands for the empty list.
var EMPTY_MARKER = '<div class="attachment-empty"></div>';
attachments.EMPTY_MARKER = EMPTY_MARKER;

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function contains(list, value) {
  return list.indexOf(value) !== -1;
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// The tab's open document (a nested one while it is entered), or null.
function tabDocument(ctx) {
  var tab = ctx ? QUVO3D.utils.getTabFromCtx(ctx) : undefined;
  return tab && isRecord(tab.file) ? tab.file : null;
}

function listElement(ctx) {
  var tabNode = object.tabNodeOf(ctx);
  return (tabNode && tabNode.querySelector('#attachments-list')) || document.getElementById('attachments-list');
}

function attachmentAt(documentValue, index) {
  var position = Number(index);
  var list = documentValue && Array.isArray(documentValue.attachments) ? documentValue.attachments : [];
  return Number.isInteger(position) && position >= 0 && position < list.length && isRecord(list[position]) ? position : -1;
}

function stamp(documentValue) {
  documentValue.lastmodify = Date.now();
  QUVO3D.turnMemo.forget(documentValue);
}

// An import that takes a while (a large mesh being reduced) may end after the user has opened
// another project or stepped into or out of a nested one. It goes on into the document it was
// started in, and the lists and the view, which show the open document, stay as they are.
function isOpen(ctx, documentValue) {
  return tabDocument(ctx) === documentValue;
}

// Appends an attachment to the document (creating its list when missing).
function store(documentValue, attachment) {
  if (!Array.isArray(documentValue.attachments)) documentValue.attachments = [];
  documentValue.attachments.push(attachment);
  stamp(documentValue);
}

// ---- reading and choosing files ----

// The standard base64 text of a file's bytes: its data address after the first ",".
function readBase64(file) {
  return new Promise(function (resolve, reject) {
    var reader = new FileReader();
    reader.onload = function () {
      var text = String(reader.result);
      resolve(text.substring(text.indexOf(',') + 1));
    };
    reader.onerror = function () { reject(reader.error); };
    reader.readAsDataURL(file);
  });
}

// A project file's text; a file too large to open is refused before it is read.
function readText(file) {
  var tooLarge = QUVO3D.projectText.sizeFailure(file.size);
  if (tooLarge) return Promise.reject(tooLarge.error);
  return new Promise(function (resolve, reject) {
    var reader = new FileReader();
    reader.onload = function () { resolve(String(reader.result)); };
    reader.onerror = function () { reject(reader.error); };
    reader.readAsText(file);
  });
}

// ---- the list ----

function itemMarkup(attachment, index) {
  var name = typeof attachment.filename === 'string' && attachment.filename !== '' ? attachment.filename : 'Unnamed';
  var nameSpan = attachment.filetype === 'quvo'
    ? '<span class="attachment-name is-quvo" role="button" tabindex="0" title="Bearbeiten" data-vid="' + esc(attachment.vid) +
      '" onclick="QUVO3D.docnav.enter(this, this.getAttribute(\'data-vid\'))">'
    : '<span class="attachment-name">';
  return '<div class="attachment-item" data-index="' + index + '">' +
    '<span class="attachment-download" role="button" tabindex="0" aria-label="' + esc(QUVO3D.locale.text('attachments.download', 'Herunterladen: {name}', { name: name })) + '" onclick="QUVO3D.panel.attachments.download(this, this.parentNode.getAttribute(\'data-index\'))">' +
      QUVO3D.icon('download') + '</span>' +
    nameSpan + esc(name) + '</span>' +
    '<span class="attachment-delete" role="button" tabindex="0" aria-label="' + esc(QUVO3D.locale.text('attachments.delete', 'Löschen: {name}', { name: name })) + '" data-index="' + index + '">×</span>' +
    '</div>';
}

function armDeletes(root) {
  Array.prototype.forEach.call(root.querySelectorAll('.attachment-delete'), attachments.protectDelete);
}

attachments.render = function (ctx) {
  var list = listElement(ctx);
  var documentValue = tabDocument(ctx);
  if (!list || !documentValue) return;
  var entries = Array.isArray(documentValue.attachments) ? documentValue.attachments : [];
  // Reading the scroll position lays the page out, which costs start-up a good tenth of a second
  // right after it has built the object list; a list without content has no position to keep.
  var scrollTop = list.firstChild ? list.scrollTop : null;
  var items = [];
  entries.forEach(function (attachment, index) {
    if (isRecord(attachment)) items.push(itemMarkup(attachment, index));
  });
  list.innerHTML = items.length > 0 ? items.join('') : EMPTY_MARKER;
  armDeletes(list);
  if (scrollTop !== null) list.scrollTop = scrollTop;
};

// Appends the item of one new attachment, taking the empty marker away; the list shows the open
// document only.
function appendItem(ctx, documentValue, attachment) {
  var list = isOpen(ctx, documentValue) ? listElement(ctx) : null;
  var index = documentValue.attachments.indexOf(attachment);
  if (!list || index === -1) return;
  Array.prototype.forEach.call(list.querySelectorAll('.attachment-empty'), function (marker) { marker.remove(); });
  var holder = document.createElement('div');
  holder.innerHTML = itemMarkup(attachment, index);
  var item = holder.firstElementChild;
  armDeletes(holder);
  list.appendChild(item);
}

attachments.init = function (ctx) {
  attachments.render(ctx);
  attachments.initDropzone(ctx);
};

attachments.refresh = attachments.init;

attachments.download = function (element, index) {
  var documentValue = tabDocument(element ? QUVO3D.get(element) : null);
  var position = attachmentAt(documentValue, index);
  if (position === -1) return;
  var attachment = documentValue.attachments[position];
  var name = typeof attachment.filename === 'string' && attachment.filename !== '' ? attachment.filename : 'Unnamed';
  if (attachment.filetype === 'quvo') {
    QUVO3D.project.download(JSON.stringify(attachment.content, null, 2), 'application/json', name);
    return;
  }
  var bytes;
  try {
    bytes = QUVO3D.base64.toBytes(String(attachment.content));
  } catch (error) {
    console.warn('[QUVO3D.panel.attachments] the attachment holds no base64 content:', name);
    return;
  }
  QUVO3D.project.download(bytes, typeof attachment.filetype === 'string' ? attachment.filetype : '', name);
};

// Objects that used the attachment keep their link; they fall back when they are next built.
attachments.remove = function (element, index) {
  var ctx = element ? QUVO3D.get(element) : null;
  var documentValue = tabDocument(ctx);
  var position = attachmentAt(documentValue, index);
  if (position === -1) return;
  documentValue.attachments.splice(position, 1);
  stamp(documentValue);
  attachments.render(ctx);
};

// Each delete element counts its own clicks and runs its own timers.
attachments.protectDelete = function (element) {
  if (!element || element.getAttribute('data-protected') === 'true') return;
  element.setAttribute('data-protected', 'true');
  var clicks = 0;
  var fired = false;
  var holdTimer = null;
  var resetTimer = null;
  var flashTimer = null;

  function deleteIt() {
    attachments.remove(element, element.getAttribute('data-index'));
  }
  function cancelHold() {
    if (holdTimer !== null) clearTimeout(holdTimer);
    holdTimer = null;
  }
  function flash() {
    if (flashTimer !== null) clearTimeout(flashTimer);
    element.style.background = 'red';
    flashTimer = setTimeout(function () {
      flashTimer = null;
      element.style.background = '';
    }, FLASH_MS);
  }
  function press(event) {
    event.preventDefault();
    event.stopPropagation();
    fired = false;
    cancelHold();
    holdTimer = setTimeout(function () {
      holdTimer = null;
      fired = true;
      deleteIt();
    }, HOLD_MS);
  }
  function release(event) {
    event.preventDefault();
    event.stopPropagation();
    cancelHold();
    if (fired) return;
    clicks += 1;
    if (resetTimer !== null) clearTimeout(resetTimer);
    resetTimer = null;
    if (clicks < CLICKS_TO_DELETE) {
      resetTimer = setTimeout(function () {
        resetTimer = null;
        clicks = 0;
      }, CLICK_PAUSE_MS);
      flash();
      return;
    }
    clicks = 0;
    deleteIt();
  }
  element.addEventListener('mousedown', press);
  element.addEventListener('touchstart', press, { passive: false });
  element.addEventListener('mouseup', release);
  element.addEventListener('touchend', release);
  // An Enter or Space on the focused mark counts as one click; the pointer's clicks are counted by
  // their releases.
  element.addEventListener('click', function (event) {
    if (event.detail === 0) release(event);
  });
  element.addEventListener('mouseleave', cancelHold);
  element.addEventListener('touchcancel', cancelHold);
};

// ---- the grey map of a picture ----

// Computes the grey map into the attachment; the callback runs in every case.
attachments.processPng = function (attachment, base64, callback) {
  var done = typeof callback === 'function' ? callback : function () {};
  var image = new Image();
  image.onload = function () {
    try {
      var canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      var context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      var map = attachments.grayMap(context.getImageData(0, 0, canvas.width, canvas.height).data, canvas.width, canvas.height);
      attachment.grayWidth = map.grayWidth;
      attachment.grayHeight = map.grayHeight;
      attachment.grayBase64 = map.grayBase64;
    } catch (error) {
      console.error('PNG Graustufen-Konvertierung fehlgeschlagen', error);
    }
    done();
  };
  image.onerror = function () { done(); };
  image.src = 'data:image/png;base64,' + base64;
};

function withGrayMap(attachment) {
  return new Promise(function (resolve) {
    if (attachment.filetype !== 'image/png') {
      resolve(attachment);
      return;
    }
    attachments.processPng(attachment, attachment.content, function () { resolve(attachment); });
  });
}

// ---- files that bring their object ----

// A copy of the profile's default of the type, filled in and appended to the document; null when
// the profile has no such default.
function addShowingObject(documentValue, type, fill) {
  var fallback = call('QUVO3D.locale.getDefaultForType', type);
  if (!isRecord(fallback)) return null;
  var item = QUVO3D.utils.cloneWithNewVid(fallback);
  fill(item);
  item.color = { color: QUVO3D.utils.generateVibrantColor() };
  if (!Array.isArray(documentValue.objects)) documentValue.objects = [];
  documentValue.objects.push(item);
  stamp(documentValue);
  return item;
}

// An imported object's view is asked for and the camera framed on the model once it has come, as
// after Open, so that a file far from the origin or of another scale does not arrive out of view.
function requestImportedView(documentValue, item) {
  call('QUVO3D.async.requestView', documentValue, item.vid, VIEW_RESOLUTION);
  call('QUVO3D.threem.scheduleAutoFit');
}

function showNewObject(ctx, documentValue, item) {
  if (!isOpen(ctx, documentValue)) return;
  call('QUVO3D.panel.refresh', ctx);
  requestImportedView(documentValue, item);
}

// Splits an STL attachment and stores each part once its preparation is done (parts are prepared
// at once and stored in the order they finish), each with a "polygons" object when the profile has
// that default. `listItems` false leaves the attachments list to the panel's refresh.
function importStl(ctx, documentValue, attachment, fileName, listItems) {
  return Promise.resolve(QUVO3D.splitStlAttachment(attachment)).then(function (parts) {
    return Promise.all((Array.isArray(parts) ? parts : []).map(function (part) {
      return Promise.resolve(QUVO3D.prepareStlAttachment(part)).then(function () {
        store(documentValue, part);
        if (listItems !== false) appendItem(ctx, documentValue, part);
        var item = addShowingObject(documentValue, 'polygons', function (made) {
          made.name = typeof part.filename === 'string' && part.filename !== '' ? part.filename : fileName;
          made.attachmentVids = [part.vid];
        });
        if (item) showNewObject(ctx, documentValue, item);
      });
    }));
  });
}

// True when the file brings something; otherwise the user is told why, and false.
function accepted(file, kind, content) {
  var problem = panel.importCheck.problemOf(kind, content);
  if (!problem) return true;
  panel.importCheck.refuse(file.name, problem);
  return false;
}

function addProject(ctx, documentValue, file, text) {
  // Only a document can be stepped into or included; any other JSON value is no project.
  var content = QUVO3D.projectText.read(text).document;
  // The included project is built with the open one's objects: both together keep to the bound.
  var tooMany = QUVO3D.projectText.mergeFailure(documentValue, content);
  if (tooMany) {
    panel.importCheck.refuse(file.name, { reason: tooMany.text, detail: tooMany.detail });
    return;
  }
  var attachment = attachments.newAttachment(documentValue, content, 'quvo', file.name);
  store(documentValue, attachment);
  appendItem(ctx, documentValue, attachment);
  var item = addShowingObject(documentValue, 'includepart', function (made) {
    made.name = file.name;
    made.attachmentVid = attachment.vid;
  });
  if (!item || !isOpen(ctx, documentValue)) return;
  object.addObjectToPanel(ctx, item);
  requestImportedView(documentValue, item);
}

function addOther(ctx, documentValue, file, base64, filetype) {
  var attachment = attachments.newAttachment(documentValue, base64, filetype, file.name);
  if (filetype === 'image/svg+xml') {
    store(documentValue, attachment);
    appendItem(ctx, documentValue, attachment);
    var item = addShowingObject(documentValue, 'svg', function (made) {
      made.name = file.name;
      made.svgVid = attachment.vid;
    });
    if (item) showNewObject(ctx, documentValue, item);
    return null;
  }
  return withGrayMap(attachment).then(function () {
    store(documentValue, attachment);
    appendItem(ctx, documentValue, attachment);
  });
}

attachments.addFileFromDrop = function (file, ctx) {
  if (!file) return Promise.resolve();
  var extension = attachments.extensionOf(file.name);
  var isProject = contains(PROJECT_EXTENSIONS, extension);
  var kind = isProject ? 'quvo' : contains(STL_EXTENSIONS, extension) ? 'model/stl' : attachments.filetypeForName(file.name);
  return readOrRefuse(file, isProject ? readText : readBase64).then(function (content) {
    if (content === null) return null;
    var documentValue = tabDocument(ctx);
    if (!documentValue) return null;
    if (!accepted(file, kind, content)) return null;
    if (!Array.isArray(documentValue.attachments)) documentValue.attachments = [];
    if (isProject) return addProject(ctx, documentValue, file, content);
    if (kind === 'model/stl') {
      return importStl(ctx, documentValue, attachments.newAttachment(documentValue, content, kind, file.name), file.name, true);
    }
    return addOther(ctx, documentValue, file, content, kind);
  }).catch(function (error) {
    console.warn('[QUVO3D.panel.attachments] the file could not be added:', file.name, error);
  });
};

// The panel's own chooser: the file only becomes an attachment, of the type its name gives.
attachments.add = function (ctx) {
  QUVO3D.ui.chooseFile(attachments.config.allowedExtensions.join(','), function (file) {
    var filetype = attachments.filetypeForName(file.name);
    if (!filetype || filetype === 'quvo') return;
    readOrRefuse(file, readBase64).then(function (base64) {
      var documentValue = tabDocument(ctx);
      if (base64 === null || !documentValue || !accepted(file, filetype, base64)) return null;
      var attachment = attachments.newAttachment(documentValue, base64, filetype, file.name);
      return Promise.resolve(QUVO3D.splitStlAttachment(attachment)).then(function (parts) {
        if (!Array.isArray(parts) || parts.length === 0) return;
        return Promise.all(parts.map(function (part) {
          return Promise.resolve(QUVO3D.prepareStlAttachment(part)).then(withGrayMap).then(function () {
            store(documentValue, part);
            appendItem(ctx, documentValue, part);
          });
        })).then(function () { call('QUVO3D.panel.refresh', ctx); });
      });
    }).catch(function (error) {
      console.warn('[QUVO3D.panel.attachments] the file could not be added:', file.name, error);
    });
  });
};

// ---- the drop zone ----

attachments.handleFileDrop = function (event, ctx) {
  var files = event && event.dataTransfer ? event.dataTransfer.files : null;
  Array.prototype.forEach.call(files || [], function (file) {
    if (attachments.isAllowedFile(file)) attachments.addFileFromDrop(file, ctx);
    else panel.importCheck.refuse(file.name, panel.importCheck.problemOf(null));
  });
};

// The whole page takes drops, with the Context record of the first `init`.
attachments.initDropzone = function (ctx) {
  var app = document.getElementById('app');
  if (!app || app.dataset.dropzoneInit === 'true') return;
  app.dataset.dropzoneInit = 'true';
  function header() {
    return document.querySelector('.attachments-header');
  }
  app.addEventListener('dragenter', function (event) {
    event.preventDefault();
    var target = header();
    if (target) target.classList.add('drop-hover');
  });
  app.addEventListener('dragover', function (event) {
    event.preventDefault();
  });
  app.addEventListener('dragleave', function (event) {
    if (event.relatedTarget && app.contains(event.relatedTarget)) return;
    var target = header();
    if (target) target.classList.remove('drop-hover');
  });
  app.addEventListener('drop', function (event) {
    event.preventDefault();
    var target = header();
    if (target) target.classList.remove('drop-hover');
    attachments.handleFileDrop(event, ctx);
  });
};

// The file's content by `reader`, or null once the user has been told that it could not be read
// (the console gets the reader's error).
function readOrRefuse(file, reader) {
  return reader(file).catch(function (error) {
    // A reader that refused the file itself says why in the user's words.
    var reason = error && error.reason ? error.message : QUVO3D.projectText.reasonText('unreadable');
    panel.importCheck.refuse(file.name, { reason: reason, detail: String(error) });
    return null;
  });
}

attachments.readBase64 = readBase64;
attachments.accepted = accepted;
attachments.readOrRefuse = readOrRefuse;
attachments.readText = readText;
attachments.store = store;
attachments.withGrayMap = withGrayMap;
attachments.importStl = importStl;
attachments.addShowingObject = addShowingObject;
