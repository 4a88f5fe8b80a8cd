// Number fields whose text is no number: every number field of the panel (sizes, font sizes, a
// parameter's value and bounds, plates and their cut depths, patterns, part values, the preview's
// values) takes a typed text whole or not at all. While its text is no number ("1x5", "abc", "1e")
// the field is refused: it commits nothing, the value it had before the edit is in use again (a
// number its readable beginning committed on the way goes back), it is marked invalid with a
// description that names that value, and after Tab or Enter it shows the value in use, read by the
// evaluator's number rule (`QUVO3D.parameter.readNumber`). An emptied field commits nothing either
// (a cleared cut depth is depth 0, as the plate's cuts have it) and shows the value in use once left.
//
// Engines differ in what a number input does with a letter: some keep it and report the text as
// unreadable (`validity.badInput`), others drop it without a word, so the field would show "15" for
// a typed "1x5". A dropped letter therefore refuses the field until it is emptied, its text is
// selected whole, or it is left.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var UNREADABLE_NOTE_ID = 'quvo-number-unreadable';
// What a number's text may hold; an engine drops any other character typed into a number field.
var NUMBER_CHARACTERS = /^[0-9.,+\-eE\s]*$/;
var INSERTIONS = ['insertText', 'insertFromPaste', 'insertReplacementText', 'insertFromDrop'];

// input -> {start: the text it showed when the edit began, dropped: a typed character was dropped}
var edits = new WeakMap();

function isPanelNumberField(element) {
  return !!element && element.tagName === 'INPUT' && element.type === 'number' &&
    element.closest('#elementList, #preview-list') !== null;
}

// The text that gives the field's stored value back: the stored value itself where it is known
// (so that a stored text the field cannot show, such as "12mm", comes back as it was).
function startText(input) {
  var stored = storedValue(input);
  return stored === undefined || stored === null ? input.value : String(stored);
}

function editOf(input) {
  var edit = edits.get(input);
  if (!edit) {
    edit = { start: startText(input), dropped: false };
    edits.set(input, edit);
  }
  return edit;
}

object.isRefusedNumber = function (input) {
  if (!input || input.tagName !== 'INPUT' || input.type !== 'number') return false;
  var edit = edits.get(input);
  return !!(input.validity && input.validity.badInput) || !!(edit && edit.dropped);
};

// What the field's own commit writes, given the text: a cut depth, a part value, a preview value or
// a field of the object.
function commitText(input, text) {
  if (input.hasAttribute('data-cutvid')) object.innercutparam(input, text);
  else if (input.closest('#preview-list')) QUVO3D.utils.callIfFunction('QUVO3D.panel.preview.onSliderChange', input, text);
  else if (input.hasAttribute('data-index') && /^partvalues\./.test(input.getAttribute('data-key') || '')) object.updatePartvalue(input, text);
  else if (input.hasAttribute('data-key')) panel.oninput.commitText(input, text);
}

// The stored value the field stands for, or undefined when it is not known.
function storedValue(input) {
  if (input.hasAttribute('data-cutvid')) return object.innercutDepth(input);
  if (input.closest('#preview-list')) return QUVO3D.utils.callIfFunction('QUVO3D.panel.preview.valueOf', input);
  var found = object.elementObject(input);
  return found ? QUVO3D.utils.resolvePath(input.getAttribute('data-key'), found.item) : undefined;
}

// The number the model uses for the field, as text; a field whose value is not known reads its last
// committed text.
function valueInUse(input) {
  var stored = storedValue(input);
  var found = input.hasAttribute('data-key') ? object.elementObject(input) : null;
  if (stored === undefined || stored === null) stored = input.getAttribute('data-value');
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
    unreadableNote().textContent = QUVO3D.locale.text('numbers.unreadable', 'Keine lesbare Zahl. Es gilt weiterhin {value}.', { value: valueInUse(input) });
    return;
  }
  if (input.getAttribute('aria-invalid') !== 'true') return;
  input.removeAttribute('aria-invalid');
  input.removeAttribute('aria-describedby');
  unreadableNote().textContent = '';
}

// The refused field's model goes back to the value it had before the edit.
function refuse(input) {
  var edit = editOf(input);
  if (edit.start !== '' && String(storedValue(input)) !== edit.start) commitText(input, edit.start);
  markUnreadable(input, true);
}

function showValueInUse(input) {
  var shown = valueInUse(input);
  if (input.value === '' || object.isRefusedNumber(input) || String(QUVO3D.parameter.readNumber(input.value)) !== shown) input.value = shown;
  var edit = edits.get(input);
  if (edit) {
    edit.dropped = false;
    edit.start = startText(input);
  }
  markUnreadable(input, false);
}

object.initNumberFieldRecovery = function () {
  if (object._numberFieldRecovery) return;
  object._numberFieldRecovery = true;
  document.addEventListener('focusin', function (event) {
    if (isPanelNumberField(event.target)) edits.set(event.target, { start: startText(event.target), dropped: false });
  }, true);
  // Runs before the field's own input handler, which then finds the field refused.
  document.addEventListener('beforeinput', function (event) {
    var input = event.target;
    if (!isPanelNumberField(input) || INSERTIONS.indexOf(event.inputType) === -1) return;
    var data = event.data;
    if (data === null && event.dataTransfer) data = event.dataTransfer.getData('text/plain');
    if (typeof data !== 'string' || NUMBER_CHARACTERS.test(data)) return;
    editOf(input).dropped = true;
    refuse(input);
  }, true);
  document.addEventListener('keydown', function (event) {
    var input = event.target;
    if (!isPanelNumberField(input)) return;
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'a' || event.key === 'A')) editOf(input).dropped = false;
    else if (event.key === 'Enter') showValueInUse(input);
  }, true);
  document.addEventListener('input', function (event) {
    var input = event.target;
    if (!isPanelNumberField(input)) return;
    var edit = editOf(input);
    if (input.value === '' && !(input.validity && input.validity.badInput)) edit.dropped = false;
    if (object.isRefusedNumber(input)) refuse(input);
    else markUnreadable(input, false);
  }, true);
  // A field left empty, refused or at a number the model does not hold shows the model's number.
  document.addEventListener('focusout', function (event) {
    var input = event.target;
    if (!isPanelNumberField(input)) return;
    showValueInUse(input);
    edits.delete(input);
  }, true);
};
