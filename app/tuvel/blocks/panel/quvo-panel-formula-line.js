// The edit line of a formula field: a line of text nodes and parameter chips that shows an
// Expression ("= 2 * {{vid}}" shows the parameter's name in a chip) and the keypad's edits at its
// end. The line is built node by node and read back node by node: a formula's text is never parsed
// as markup, so whatever a document holds stays text, and the stored formula is exactly the text
// shown with each chip written as its placeholder.
//
// Every edit dispatches an input event on the line; the formula editor commits from there.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var object = QUVO3D.panel.object;

var OPERATORS = ['+', '-', '*', '/'];
var EMPTY_FORMULA = '= 0';
var CHIP_CLASS = 'expression-param-span';

function documentOfLine(line) {
  var found = line ? QUVO3D.get(line) : null;
  var tab = found ? QUVO3D.utils.getTabFromCtx(found) : null;
  if (!tab) tab = QUVO3D.utils.getTabFromCtx(QUVO3D.get(document.querySelector('[data-quvo3d-tab]')));
  return tab && tab.file && Array.isArray(tab.file.objects) ? tab.file : null;
}

function parameterOf(documentValue, vid) {
  var item = documentValue ? object.findObject(documentValue, vid) : null;
  return item && item.type === 'parameter' ? item : null;
}

function nameOf(parameter) {
  return parameter.name === undefined || parameter.name === null ? '' : String(parameter.name);
}

object.expressionLineDocument = documentOfLine;

object.makeExpressionChip = function (parameter) {
  var chip = document.createElement('span');
  chip.className = CHIP_CLASS;
  // A chip opens its menu of the other parameters, from the keyboard too.
  chip.setAttribute('role', 'button');
  chip.setAttribute('tabindex', '0');
  chip.setAttribute('aria-haspopup', 'menu');
  chip.setAttribute('data-vid', String(parameter.vid));
  chip.setAttribute('data-name', nameOf(parameter));
  chip.textContent = nameOf(parameter);
  return chip;
};

// Makes a chip show another parameter (the chip menu's choice).
object.setExpressionChip = function (chip, parameter) {
  chip.setAttribute('data-vid', String(parameter.vid));
  chip.setAttribute('data-name', nameOf(parameter));
  chip.textContent = nameOf(parameter);
};

// Replaces the line's content by the formula: placeholders of the document's parameters become
// chips, everything else (other placeholders, digit counts, any text) stays text.
object.fillExpressionLine = function (line, formula) {
  var text = formula === undefined || formula === null ? '' : String(formula);
  var documentValue = documentOfLine(line);
  while (line.firstChild) line.removeChild(line.firstChild);
  var pattern = QUVO3D.parameter.placeholderPattern();
  var last = 0;
  var match;
  if (text.charAt(0) === '=' && documentValue) {
    while ((match = pattern.exec(text)) !== null) {
      var parameter = parameterOf(documentValue, match[1]);
      if (!parameter) continue;
      if (match.index > last) line.appendChild(document.createTextNode(text.substring(last, match.index)));
      line.appendChild(object.makeExpressionChip(parameter));
      last = match.index + match[0].length;
    }
  }
  if (last < text.length || line.firstChild === null) line.appendChild(document.createTextNode(text.substring(last)));
};

function appendNodeText(node, parts) {
  Array.prototype.forEach.call(node.childNodes, function (child) {
    if (child.nodeType === Node.TEXT_NODE) {
      parts.push(child.data);
    } else if (child.nodeType === Node.ELEMENT_NODE) {
      if (child.hasAttribute('data-vid')) {
        parts.push('{{' + child.getAttribute('data-vid') + '}}');
      } else if (child.tagName === 'BR') {
        parts.push(' ');
      } else {
        // Typing into an editable line may wrap text in elements of the browser's own.
        appendNodeText(child, parts);
      }
    }
  });
}

// The stored formula of the line: blanks collapsed, ends trimmed.
object.expressionLineFormula = function (line) {
  var parts = [];
  appendNodeText(line, parts);
  return parts.join('').replace(/\u00a0/g, ' ').replace(/\s+/g, ' ').trim();
};

function fireInput(line) {
  line.dispatchEvent(new Event('input', { bubbles: true }));
}

function lastTextNode(line) {
  var last = line.lastChild;
  return last && last.nodeType === Node.TEXT_NODE ? last : null;
}

function isChip(node) {
  return !!node && node.nodeType === Node.ELEMENT_NODE && node.tagName === 'SPAN';
}

function isBlankText(node) {
  return !!node && node.nodeType === Node.TEXT_NODE && /^[\s\u00a0]*$/.test(node.data);
}

function endsWithBlank(text) {
  return /[ \u00a0]$/.test(text);
}

// Only the "=" is left (blanks aside): the line shows the empty formula instead.
function restoreEmptyFormula(line) {
  if (line.textContent.replace(/\u00a0/g, ' ').trim() !== '=' || line.querySelector('span')) return false;
  object.fillExpressionLine(line, EMPTY_FORMULA);
  fireInput(line);
  return true;
}

function removeLastCharacter(node) {
  node.data = node.data.substring(0, node.data.length - 1);
  if (node.data === '') node.parentNode.removeChild(node);
}

object.isLastCharParam = function (line) {
  return isChip(line.lastChild);
};

object.insertAtEnd = function (line, text) {
  line.normalize();
  var value = String(text);
  var last = lastTextNode(line);
  if (/^[0-9]$/.test(value) && last && / 0$/.test(line.textContent) && /0$/.test(last.data)) {
    last.data = last.data.substring(0, last.data.length - 1) + value;
    fireInput(line);
    return;
  }
  var shown = line.textContent;
  if (/^[0-9]$/.test(value) && last && OPERATORS.indexOf(shown.charAt(shown.length - 1)) !== -1) value = ' ' + value;
  line.appendChild(document.createTextNode(value));
  fireInput(line);
};

// Appends a blank and the node (a chip); a text given instead is appended as text.
object.insertHtmlAtEnd = function (line, node) {
  line.appendChild(document.createTextNode(' '));
  line.appendChild(typeof node === 'string' ? document.createTextNode(node) : node);
  placeCaretAtEnd(line);
  fireInput(line);
};

object.insertOperatorAtEnd = function (line, operator) {
  line.normalize();
  var last = lastTextNode(line);
  var tail = last ? last.data : '';
  if (last && OPERATORS.indexOf(tail.charAt(tail.length - 1)) !== -1) {
    last.data = tail.substring(0, tail.length - 1) + operator;
  } else if (last && endsWithBlank(tail)) {
    last.data = tail + operator;
  } else {
    line.appendChild(document.createTextNode(' ' + operator));
  }
  fireInput(line);
};

function backspace(line) {
  line.normalize();
  if (isChip(line.lastChild)) {
    line.removeChild(line.lastChild);
    if (isBlankText(line.lastChild)) line.removeChild(line.lastChild);
    fireInput(line);
    restoreEmptyFormula(line);
    return;
  }
  var last = line.lastChild;
  if (!last) return;
  if (last.nodeType !== Node.TEXT_NODE) {
    // An element of the browser's own at the end (a line break of an editable line): it goes, and
    // the chip before it with it.
    var chips = line.querySelectorAll(':scope > span');
    var from = chips.length ? chips[chips.length - 1] : last;
    while (from.nextSibling) line.removeChild(from.nextSibling);
    line.removeChild(from);
    fireInput(line);
    restoreEmptyFormula(line);
    return;
  }
  // The "=" itself is never deleted: a formula line always keeps it.
  if (restoreEmptyFormula(line)) return;
  if (endsWithBlank(last.data)) {
    removeLastCharacter(last);
    fireInput(line);
    backspace(line);
    return;
  }
  removeLastCharacter(last);
  fireInput(line);
  if (line.childNodes.length > 1 && isBlankText(line.lastChild)) line.removeChild(line.lastChild);
  restoreEmptyFormula(line);
}

object.handleBackspace = function (line) {
  backspace(line);
  var last = lastTextNode(line);
  if (last && endsWithBlank(last.data)) removeLastCharacter(last);
};

function placeCaretAtEnd(line) {
  var selection = window.getSelection ? window.getSelection() : null;
  if (!selection || !line.isConnected) return;
  var range = document.createRange();
  range.selectNodeContents(line);
  range.collapse(false);
  selection.removeAllRanges();
  selection.addRange(range);
}

object.placeExpressionCaretAtEnd = placeCaretAtEnd;
