// The gestures on the labels of number-like fields, which turn the field into a formula: a long
// press (500 ms, cancelled by releasing the mouse button anywhere before) or a double click. A
// field that already holds an Expression reopens the formula editor; a plain value becomes
// "= " followed by the old text. Nothing is committed by the conversion itself: the stored value
// changes with the first edit made in the formula editor.
//
// From the keyboard the same conversion is the key "=" in a number field, which a number cannot hold
// anyway; the focus then goes to the formula's line.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var ui = (QUVO3D.ui = QUVO3D.ui || {});
var object = QUVO3D.panel.object;

var LONG_PRESS_MS = 500;

function valueElement(label) {
  return label && label.parentNode ? label.parentNode.querySelector('.obj-input') : null;
}

function placeCaretAtEnd(line) {
  if (typeof line.focus === 'function') line.focus({ preventScroll: true });
  var selection = window.getSelection ? window.getSelection() : null;
  if (!selection) return;
  var range = document.createRange();
  range.selectNodeContents(line);
  range.collapse(false);
  selection.removeAllRanges();
  selection.addRange(range);
}

function convertToFormula(element) {
  var stored = element.getAttribute('data-value');
  var text = stored !== null && stored !== '' ? stored : element.value;
  if (object.isExpressionValue(String(text))) {
    Array.prototype.forEach.call(document.querySelectorAll('.expression-keypad'), function (keypad) { keypad.remove(); });
  } else {
    var formula = '= ' + (text === null || text === undefined ? '' : text);
    // A number field cannot hold the formula's text.
    if (element.type === 'number') element.type = 'text';
    element.setAttribute('data-value', formula);
    element.value = formula;
  }
  QUVO3D.utils.callIfFunction('QUVO3D.panel.object.initExpressionMode', element);
  var field = element.parentNode;
  var line = field ? field.querySelector('.expression-edit-div') : null;
  if (line) placeCaretAtEnd(line);
}

function cancelPress(label) {
  if (label._longPressTimeout) {
    window.clearTimeout(label._longPressTimeout);
    label._longPressTimeout = null;
  }
}

ui.handleLabelLongPress = function (label, event) {
  if (event) event.preventDefault();
  var element = valueElement(label);
  if (!element) return;
  cancelPress(label);
  var release = function () {
    cancelPress(label);
    document.removeEventListener('mouseup', release, true);
  };
  document.addEventListener('mouseup', release, true);
  label._longPressTimeout = window.setTimeout(function () {
    label._longPressTimeout = null;
    document.removeEventListener('mouseup', release, true);
    convertToFormula(element);
  }, LONG_PRESS_MS);
};

ui.formulaKey = function (input, event) {
  if (!input || !event || event.key !== '=' || event.ctrlKey || event.altKey || event.metaKey) return;
  event.preventDefault();
  convertToFormula(input);
};

ui.handleLabelDblClick = function (label, event) {
  var element = valueElement(label);
  if (!element) return;
  cancelPress(label);
  convertToFormula(element);
  var target = event && event.target;
  if (target && typeof target.closest === 'function' && target.closest('.param-icon')) {
    QUVO3D.utils.callIfFunction('QUVO3D.ui.centerActiveInList', true);
  }
};
