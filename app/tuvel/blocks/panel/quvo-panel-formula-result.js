// The result popup of a formula field and the formula clipboard: a click on the label of a formula
// field shows "<label> = <result>" below it for three seconds, the result computed on a solved copy
// of the document ("-" when there is none). Clicking the result copies the field's formula; clicking
// the result of a field that reads "= 0" pastes the copied formula there, commits it and shows its
// result. Popup texts are set as text.
//
// From the keyboard the label is a button; the popup it opens takes the focus on its result, which
// acts on Enter as on a click, and gives the focus back to the label when it closes.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var object = QUVO3D.panel.object;

var SHOWN_MS = 3000;
var MARGIN_PX = 8;
var GAP_PX = 6;

object.expressionClipboard = null;
object._exprResultMenu = null;
var hideTimer = 0;

function valueInputOf(label) {
  return label && label.parentNode ? label.parentNode.querySelector('.obj-input[data-value]') : null;
}

function resultText(label, formula) {
  var documentValue = object.tabDocument(QUVO3D.get(label));
  var value;
  try {
    var copy = QUVO3D.utils.resolveDropdowns(JSON.parse(JSON.stringify(documentValue)));
    value = QUVO3D.parameter(copy, formula);
  } catch (error) {
    value = undefined;
  }
  if (typeof value === 'number' && isFinite(value)) return String(Number(value.toFixed(4)) || 0);
  if (typeof value === 'string' && value !== '') return value;
  return '-';
}

function place(popup, label) {
  var anchor = label.getBoundingClientRect();
  var left = anchor.left;
  var top = anchor.bottom + GAP_PX;
  var width = popup.offsetWidth;
  var height = popup.offsetHeight;
  if (left + width > window.innerWidth - MARGIN_PX) left = Math.max(MARGIN_PX, window.innerWidth - width - MARGIN_PX);
  if (top + height > window.innerHeight - MARGIN_PX) top = Math.max(MARGIN_PX, anchor.top - height - GAP_PX);
  popup.style.left = left + 'px';
  popup.style.top = top + 'px';
}

object.hideExpressionResult = function () {
  if (hideTimer) window.clearTimeout(hideTimer);
  hideTimer = 0;
  var popup = object._exprResultMenu;
  object._exprResultMenu = null;
  if (!popup) return;
  var hadFocus = popup.contains(document.activeElement);
  popup.remove();
  if (hadFocus && popup._label && popup._label.isConnected) popup._label.focus();
};

object.showExpressionResult = function (label) {
  var input = valueInputOf(label);
  var formula = input ? String(input.getAttribute('data-value')).trim() : '';
  if (formula.charAt(0) !== '=') return;
  var shown = resultText(label, formula);
  object.hideExpressionResult();

  var popup = document.createElement('div');
  popup.className = 'expression-result-menu';
  popup.appendChild(document.createTextNode(label.textContent.replace(/\s+/g, ' ').trim() + ' = '));
  var value = document.createElement('span');
  value.className = 'expression-result-value';
  value.setAttribute('role', 'button');
  value.setAttribute('tabindex', '0');
  value.textContent = shown;
  value.addEventListener('click', function () { object.handleExpressionResultClick(input, label); });
  value.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') object.hideExpressionResult();
  });
  popup.appendChild(value);
  popup._label = label;
  document.body.appendChild(popup);
  place(popup, label);
  object._exprResultMenu = popup;
  if (document.activeElement === label) value.focus();
  hideTimer = window.setTimeout(object.hideExpressionResult, SHOWN_MS);
};

object.handleExpressionResultClick = function (input, label) {
  if (!input) return;
  var formula = input.getAttribute('data-value') || '';
  if (formula.replace(/\s/g, '') === '=0') {
    var field = input.parentNode;
    var line = field ? field.querySelector('.expression-edit-div') : null;
    var copied = object.expressionClipboard;
    if (typeof copied !== 'string' || copied === '' || !line || !line.isConnected || !object.bindExpressionLine(line)) return;
    object.fillExpressionLine(line, copied);
    line.setAttribute('data-value', copied);
    line.dispatchEvent(new Event('input', { bubbles: true }));
    object.showExpressionResult(label);
    return;
  }
  if (!input.isConnected) return;
  object.expressionClipboard = formula;
  var value = object._exprResultMenu ? object._exprResultMenu.querySelector('.expression-result-value') : null;
  if (value) object.flashColorFeedback(value);
};
