// The one commit of every row widget, `QUVO3D.panel.oninput`: it writes the field's value into the
// open document through the coupling table's document write, re-commits the formula fields that
// name an edited parameter (the cascade), and then sends one change message through the coupling
// table, which asks the generation queue for the object and everything built from it. Commits come
// on every input event; the queue coalesces them per object.
//
// Number fields also accept a decimal comma: the page-wide comma filter rewrites typed and pasted
// commas where the field reports a selection, and the commit normalises whatever still holds one.
// A number field that is empty (cleared, or holding text the browser cannot read) commits nothing:
// while its text is unreadable it is marked invalid, with a description that names the value still
// in use, and once it is left it shows the number the model uses again, read by the evaluator's
// number rule (`QUVO3D.parameter.readNumber`).

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var call = QUVO3D.utils.callIfFunction;

function isNumberInput(element) {
  return element.tagName === 'INPUT' && element.type === 'number';
}

function isCheckbox(element) {
  return element.tagName === 'INPUT' && element.type === 'checkbox';
}

function coupling(ctx) {
  var app = QUVO3D.utils.getAppFromCtx(ctx);
  return app && app.prozessconnect ? app.prozessconnect : null;
}

// The cascade's record of re-committed fields; present only while a cascade runs.
var cascadeVisited = null;

panel.oninput = function (element, cascade) {
  if (!element || !element.getAttribute) return;
  var row = element.closest('.item');
  if (!cascade && row) object.markRowActive(row);

  // An empty number field keeps its last committed text as its data value.
  if (isNumberInput(element) && element.value === '') return;
  if (element.value !== undefined && element.value !== null) element.setAttribute('data-value', String(element.value));
  var text = element.getAttribute('data-value');
  if (isNumberInput(element) && text !== null && text.indexOf(',') !== -1) {
    text = object.normalizeDecimalText(text);
    element.setAttribute('data-value', text);
  }
  var ctx = QUVO3D.get(element);
  var connect = coupling(ctx);
  if (isCheckbox(element)) {
    text = element.checked ? 'true' : 'false';
    element.setAttribute('data-value', text);
  }
  if (isNumberInput(element) && text === null) return;

  var vid = element.getAttribute('data-vid');
  var key = element.getAttribute('data-key');
  if (connect && connect.tabfile) call(connect.tabfile.updateobject, ctx, vid, key, text);

  var startsCascade = cascadeVisited === null;
  if (startsCascade) cascadeVisited = new Set();
  try {
    cascadeVisited.add(element);
    panel.oninput.isparameter(element, ctx);
  } finally {
    if (startsCascade) cascadeVisited = null;
  }

  if (connect && connect.editor && ctx) {
    call(connect.editor.updateobject, {
      app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode,
      vid: vid, key: key, value: text,
    });
  }

  if (key === 'size.copies') {
    call('QUVO3D.panel.refresh', ctx);
    var rebuilt = object.findRow(object.tabNodeOf(ctx), vid);
    var sizeButton = object.findBarButton(rebuilt, 'size');
    if (sizeButton) sizeButton.click();
    return;
  }
  if (key === 'name' && row) {
    var title = row.querySelector('.head .title');
    if (title) title.textContent = text === null ? '' : text;
  }
};

// After a parameter's write: every text field of the panel whose committed text names the parameter
// is committed again, each at most once per cascade, so that parameters naming each other in a
// circle end it.
panel.oninput.isparameter = function (element, ctx) {
  if (!ctx) return false;
  var vid = element.getAttribute('data-vid');
  var documentValue = object.tabDocument(ctx);
  var item = documentValue ? object.findObject(documentValue, vid) : null;
  if (!item || item.type !== 'parameter') return false;
  var reference = '{{' + vid + '}}';
  var fields = ctx.tabnode ? ctx.tabnode.querySelectorAll('.right-pane .input[type="text"]') : [];
  Array.prototype.forEach.call(fields, function (field) {
    if (field === element || (cascadeVisited && cascadeVisited.has(field))) return;
    var value = field.getAttribute('data-value');
    if (value === null || value.indexOf(reference) === -1) return;
    if (cascadeVisited) cascadeVisited.add(field);
    panel.oninput(field, true);
  });
  return true;
};

// ---- the decimal comma of number fields ----

function replaceSelection(input, text) {
  var start = input.selectionStart;
  var end = input.selectionEnd;
  if (typeof start !== 'number' || typeof end !== 'number') return false;
  input.value = input.value.substring(0, start) + text + input.value.substring(end);
  var caret = start + text.length;
  input.setSelectionRange(caret, caret);
  return true;
}

// Number inputs report no selection in most engines (reading it throws); then the commit's own
// normalisation is what applies.
function hasSelection(input) {
  try {
    return typeof input.selectionStart === 'number';
  } catch (error) {
    return false;
  }
}

object.initNumberCommaNormalization = function () {
  if (object._numberCommaNormalization) return;
  object._numberCommaNormalization = true;
  document.addEventListener('beforeinput', function (event) {
    var input = event.target;
    if (!input || input.tagName !== 'INPUT' || input.type !== 'number') return;
    var data = event.data;
    // A paste carries its text in the transfer rather than in `data`.
    if (data === null && event.dataTransfer) data = event.dataTransfer.getData('text/plain');
    if (typeof data !== 'string' || data.indexOf(',') === -1) return;
    var result;
    if (event.inputType === 'insertText') {
      result = data.replace(/,/g, '.');
    } else if (event.inputType === 'insertFromPaste' || event.inputType === 'insertReplacementText') {
      result = object.normalizeDecimalText(data);
    } else {
      return;
    }
    if (result === data || !hasSelection(input)) return;
    event.preventDefault();
    if (replaceSelection(input, result)) input.dispatchEvent(new Event('input', { bubbles: true }));
  }, true);
};

// ---- number fields that hold no number ----

var UNREADABLE_NOTE_ID = 'quvo-number-unreadable';

function isRowNumberField(element) {
  return !!element && isNumberInput(element) && element.classList.contains('obj-input') &&
    element.hasAttribute('data-key') && element.closest('#elementList') !== null;
}

// The number the model uses for the field's key, as text; a key the object does not hold yet reads
// its last committed text.
function modelNumberText(input) {
  var found = object.elementObject(input);
  var stored = found ? QUVO3D.utils.resolvePath(input.getAttribute('data-key'), found.item) : undefined;
  if (stored === undefined) stored = input.getAttribute('data-value');
  return String(QUVO3D.parameter.readNumber(stored, found ? found.documentValue : undefined));
}

// One description for every field, read out where it is referenced and announced as it changes.
function unreadableNote() {
  var note = document.getElementById(UNREADABLE_NOTE_ID);
  if (note) return note;
  note = document.createElement('span');
  note.id = UNREADABLE_NOTE_ID;
  note.className = 'quvo-visually-hidden';
  note.setAttribute('aria-live', 'polite');
  document.body.appendChild(note);
  return note;
}

function markUnreadable(input, unreadable) {
  if (unreadable) {
    if (input.getAttribute('aria-invalid') === 'true') return;
    input.setAttribute('aria-invalid', 'true');
    input.setAttribute('aria-describedby', UNREADABLE_NOTE_ID);
    unreadableNote().textContent = 'Keine lesbare Zahl. Es gilt weiterhin ' + modelNumberText(input) + '.';
    return;
  }
  if (input.getAttribute('aria-invalid') !== 'true') return;
  input.removeAttribute('aria-invalid');
  input.removeAttribute('aria-describedby');
  unreadableNote().textContent = '';
}

object.initNumberFieldRecovery = function () {
  if (object._numberFieldRecovery) return;
  object._numberFieldRecovery = true;
  document.addEventListener('input', function (event) {
    var input = event.target;
    if (isRowNumberField(input)) markUnreadable(input, !!(input.validity && input.validity.badInput));
  }, true);
  // A field left empty, unreadable or at a number the model does not hold shows the model's number.
  document.addEventListener('focusout', function (event) {
    var input = event.target;
    if (!isRowNumberField(input)) return;
    var shown = modelNumberText(input);
    if (input.value === '' || String(QUVO3D.parameter.readNumber(input.value)) !== shown) input.value = shown;
    markUnreadable(input, false);
  }, true);
};
