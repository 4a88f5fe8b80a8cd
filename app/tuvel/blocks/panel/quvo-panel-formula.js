// The formula editor of number fields that hold an Expression: the field shows its formula in an
// edit line (parameters as chips) and, while the editor is open, one keypad below it with digits,
// the four operators, a back key and the document's parameters. Every key edits the end of the line
// and commits the whole formula through the panel's commit, which regenerates the object and what
// depends on it. Two quick presses of the back key on "= 0" turn the field into a plain number again.
//
// One keypad exists in the page at a time: opening another formula field moves it there, and a press
// of the pointer or a move of the focus outside the keypad and its field closes it. The keypad
// holds the line it serves (`_expressionLine`), so rebinding it to another edit line of its object
// after a list rebuild is a matter of changing that reference. The handlers of a line live on the line
// (`_expressionHandlers`) and are replaced, never stacked, when the editor opens on it again.
//
// From the keyboard the edit line is a stop of the Tab order: Enter or Space open the keypad below
// it, whose keys are buttons of one arrow group (the next stop after the line); Escape in the keypad
// closes it and gives the focus back to the line.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var object = QUVO3D.panel.object;
var call = QUVO3D.utils.callIfFunction;

var DOUBLE_BACK_MS = 300;
var EMPTY_FORMULA = '= 0';
var NUMBER_ROWS = [['7', '8', '9'], ['4', '5', '6'], ['1', '2', '3'], ['.', '0', '←']];
var OPERATORS = ['+', '-', '*', '/'];

function removeAllKeypads() {
  Array.prototype.forEach.call(document.querySelectorAll('.expression-keypad'), function (keypad) { keypad.remove(); });
}

function keypadOfVid(vid) {
  var keypads = document.querySelectorAll('.expression-keypad');
  for (var i = 0; i < keypads.length; i++) {
    if (keypads[i].getAttribute('data-input-vid') === vid) return keypads[i];
  }
  return null;
}

function fieldOf(element) {
  var row = element.closest('.expression-input-row');
  return row ? row.parentNode : element.parentNode;
}

// The hidden value input that carries the line's formula.
function valueInputOf(line) {
  var vid = line.getAttribute('data-vid');
  var key = line.getAttribute('data-key');
  var scopes = [fieldOf(line), document];
  for (var s = 0; s < scopes.length; s++) {
    if (!scopes[s]) continue;
    var inputs = scopes[s].querySelectorAll('.obj-input');
    for (var i = 0; i < inputs.length; i++) {
      if (inputs[i].getAttribute('data-vid') === vid && inputs[i].getAttribute('data-key') === key) return inputs[i];
    }
  }
  return null;
}

function startsFormula(line) {
  return line.textContent.charAt(0) === '=';
}

// The parameters a formula of this object may name: visible ones other than the object itself.
object.expressionParameters = function (element, excludedVid) {
  var documentValue = object.expressionLineDocument(element);
  var objects = documentValue ? documentValue.objects : [];
  return objects.filter(function (item) {
    return item && item.type === 'parameter' && item.visible !== false && item.vid !== excludedVid;
  });
};

// ---- the line's handlers ----

function bindLine(line, input) {
  var old = line._expressionHandlers;
  if (old) Object.keys(old).forEach(function (type) { line.removeEventListener(type, old[type]); });
  var handlers = {
    input: function () {
      if (input.type !== 'text') input.type = 'text';
      var text = object.expressionLineFormula(line);
      if (text === '') return;
      input.value = text;
      input.setAttribute('data-value', text);
      line.setAttribute('data-value', text);
      QUVO3D.panel.oninput(line);
    },
    keydown: function (event) {
      var editing = line.getAttribute('contenteditable') === 'true';
      if (!editing && event.target === line && (event.key === 'Enter' || event.key === ' ')) {
        event.preventDefault();
        if (!event.repeat) line.click();
        return;
      }
      if (event.key !== 'Enter') return;
      event.preventDefault();
      line.blur();
      call('QUVO3D.ui.centerActiveInList');
    },
    focus: function () {
      if (startsFormula(line)) return;
      line.insertBefore(document.createTextNode('='), line.firstChild);
      line.setAttribute('data-value', '=' + (line.getAttribute('data-value') || ''));
    },
    click: function (event) {
      object.hideExpressionResult();
      if (startsFormula(line)) {
        removeAllKeypads();
        object.initExpressionMode(input);
        object.placeExpressionCaretAtEnd(line);
      }
      openOrCloseChipMenu(line, input, event);
    },
  };
  Object.keys(handlers).forEach(function (type) { line.addEventListener(type, handlers[type]); });
  line._expressionHandlers = handlers;
}

function openOrCloseChipMenu(line, input, event) {
  var target = event && event.target && event.target.nodeType === Node.ELEMENT_NODE ? event.target : null;
  var chip = target ? target.closest('.expression-param-span') : null;
  if (chip && line.contains(chip)) {
    object.openContextMenu(chip, input, input.getAttribute('data-vid'));
  } else {
    object.closeContextMenu(document.querySelector('.expression-context-menu'));
  }
}

// ---- the keypad ----

function keyElement(tag, text, onPress) {
  var key = document.createElement(tag);
  key.textContent = text;
  key.setAttribute('role', 'button');
  key.setAttribute('tabindex', '0');
  key.addEventListener('click', onPress);
  return key;
}

// Escape closes the keypad; the focus goes back to the line it served.
function closeKeypadByKey(keypad, event) {
  if (event.key !== 'Escape') return;
  event.preventDefault();
  var line = keypad._expressionLine;
  keypad.remove();
  if (line && line.isConnected) line.focus();
}

function pressBack(keypad) {
  var line = keypad._expressionLine;
  var now = Date.now();
  var previous = Number(line.dataset.lastBackspaceClick) || 0;
  line.dataset.lastBackspaceClick = String(now);
  if (previous > 0 && now - previous < DOUBLE_BACK_MS) {
    if (line.textContent === EMPTY_FORMULA) {
      object.switchBackFromExpression(keypad._expressionInput, line, keypad, line.closest('.expression-input-row'));
      return;
    }
    object.handleBackspace(line);
    object.updateKeypadMode(keypad, line);
  }
  object.handleBackspace(line);
  object.updateKeypadMode(keypad, line);
}

function pressParameter(keypad, entry) {
  var line = keypad._expressionLine;
  if (object.isLastCharParam(line)) object.handleBackspace(line);
  if (line.textContent === EMPTY_FORMULA) object.fillExpressionLine(line, '= ');
  object.insertHtmlAtEnd(line, object.makeExpressionChip({
    vid: entry.getAttribute('data-vid'), name: entry.getAttribute('data-name'),
  }));
  object.updateKeypadMode(keypad, line);
}

function buildKeypad(line, input) {
  var keypad = document.createElement('div');
  keypad.className = 'expression-keypad';
  keypad.setAttribute('role', 'group');
  keypad.setAttribute('aria-label', 'Formel');
  keypad.setAttribute('data-arrows', '');
  keypad.addEventListener('keydown', function (event) { closeKeypadByKey(keypad, event); });
  var numbers = document.createElement('div');
  numbers.className = 'keypad-numbers';
  NUMBER_ROWS.forEach(function (texts) {
    var row = document.createElement('div');
    row.className = 'keypad-row';
    texts.forEach(function (text) {
      var key = keyElement('div', text, function () {
        if (text === '←') {
          pressBack(keypad);
          return;
        }
        object.insertAtEnd(keypad._expressionLine, text);
        object.updateKeypadMode(keypad, keypad._expressionLine);
      });
      if (text === '←') key.setAttribute('aria-label', 'Zurück');
      key.setAttribute('data-keypad-key', text);
      row.appendChild(key);
    });
    numbers.appendChild(row);
  });
  var right = document.createElement('div');
  right.className = 'keypad-right';
  var operators = document.createElement('div');
  operators.className = 'keypad-operators';
  OPERATORS.forEach(function (operator) {
    var key = keyElement('div', operator, function () {
      object.insertOperatorAtEnd(keypad._expressionLine, operator);
      object.updateKeypadMode(keypad, keypad._expressionLine);
    });
    key.setAttribute('data-keypad-key', operator);
    operators.appendChild(key);
  });
  var parameters = document.createElement('div');
  parameters.className = 'keypad-params';
  object.expressionParameters(line, input.getAttribute('data-vid')).forEach(function (parameter) {
    var entry = keyElement('span', parameter.name === undefined || parameter.name === null ? '' : String(parameter.name), function () {
      pressParameter(keypad, entry);
    });
    entry.setAttribute('data-vid', String(parameter.vid));
    entry.setAttribute('data-name', entry.textContent);
    parameters.appendChild(entry);
  });
  right.appendChild(operators);
  right.appendChild(parameters);
  keypad.appendChild(numbers);
  keypad.appendChild(right);
  keypad.setAttribute('data-input-vid', input.getAttribute('data-vid') || '');
  keypad._expressionLine = line;
  keypad._expressionInput = input;
  return keypad;
}

object.updateKeypadMode = function (keypad, line) {
  if (!keypad || !line) return;
  var endsWithChip = object.isLastCharParam(line);
  var numbers = keypad.querySelector('.keypad-numbers');
  if (numbers) numbers.classList.toggle('hide-numbers', endsWithChip);
  var parameters = keypad.querySelector('.keypad-params');
  if (!parameters) return;
  var text = line.textContent;
  var afterDigit = /[0-9]/.test(text.charAt(text.length - 1));
  parameters.style.display = !afterDigit || text === EMPTY_FORMULA || endsWithChip ? '' : 'none';
};

function setSteppersShown(field, shown) {
  Array.prototype.forEach.call(field.querySelectorAll('.obj-input-buttons-left, .obj-input-buttons'), function (group) {
    if (group.parentNode === field) group.style.display = shown ? '' : 'none';
  });
}

object.switchBackFromExpression = function (input, line, keypad, expressionRow) {
  if (!input) return;
  var field = input.parentNode;
  input.value = '0';
  input.setAttribute('data-value', '0');
  input.type = 'number';
  input.style.display = '';
  object.closeContextMenu(document.querySelector('.expression-context-menu'));
  [line, expressionRow, keypad].forEach(function (element) { if (element) element.remove(); });
  if (field) setSteppersShown(field, true);
  QUVO3D.panel.oninput(input);
};

// ---- entering the editor ----

var pageListenersInstalled = false;

// What belongs to a keypad's editing: the keypad, the field it serves (label, line, chips) and the
// floating parts of that field (a chip's menu, the shown result).
function servesKeypad(keypad, target) {
  if (!target || keypad.contains(target)) return true;
  var line = keypad._expressionLine;
  var field = line && line.isConnected ? fieldOf(line) : null;
  if (field && field.contains(target)) return true;
  return !!target.closest('.expression-context-menu, .expression-result-menu');
}

// A keypad the user has left, by a press of the pointer elsewhere or by moving the focus elsewhere
// from the keyboard, closes: its keys must not go on writing into a field the user no longer looks
// at. A press is judged when it ends, where it began: the keypad going away moves what lies below
// it, and at the press's start that would move the control from under the pointer before the click.
var pressTarget = null;

function elementOf(event) {
  return event.target && event.target.nodeType === Node.ELEMENT_NODE ? event.target : null;
}

function closeKeypadsLeftFor(target) {
  Array.prototype.forEach.call(document.querySelectorAll('.expression-keypad'), function (keypad) {
    if (!servesKeypad(keypad, target)) keypad.remove();
  });
}

function installPageListeners() {
  if (pageListenersInstalled) return;
  pageListenersInstalled = true;
  document.addEventListener('pointerdown', function (event) { pressTarget = elementOf(event); }, true);
  document.addEventListener('pointerup', function () {
    var target = pressTarget;
    pressTarget = null;
    if (target) closeKeypadsLeftFor(target);
  }, true);
  // A touch that scrolls the page is no press on anything.
  document.addEventListener('pointercancel', function () { pressTarget = null; }, true);
  document.addEventListener('focusin', function (event) {
    if (!pressTarget) closeKeypadsLeftFor(elementOf(event));
  }, true);
  document.addEventListener('click', function (event) {
    var menu = document.querySelector('.expression-context-menu');
    var target = event.target && event.target.nodeType === Node.ELEMENT_NODE ? event.target : null;
    if (!menu || (target && (menu.contains(target) || target.closest('.expression-param-span')))) return;
    object.closeContextMenu(menu);
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') object.closeContextMenu(document.querySelector('.expression-context-menu'));
  });
}

// Rows come with empty edit lines that carry their formula in `data-value`: such a line is filled
// node by node the first time the editor meets it.
function ensureFilled(line) {
  if (line._expressionFilled) return;
  line._expressionFilled = true;
  object.fillExpressionLine(line, line.getAttribute('data-value'));
}

function newEditLine(input) {
  var line = document.createElement('div');
  line.className = 'expression-edit-div';
  line.setAttribute('contenteditable', 'false');
  line.setAttribute('role', 'textbox');
  line.setAttribute('tabindex', '0');
  if (input.getAttribute('aria-label')) line.setAttribute('aria-label', input.getAttribute('aria-label'));
  line.setAttribute('data-key', input.getAttribute('data-key') || '');
  line.setAttribute('data-vid', input.getAttribute('data-vid') || '');
  var stored = input.getAttribute('data-value');
  var text = stored !== null && stored !== '' ? stored : String(input.value);
  line.setAttribute('data-value', text);
  line.addEventListener('dblclick', function () { object.enableExpressionEdit(line); });
  object.fillExpressionLine(line, text);
  line._expressionFilled = true;
  return line;
}

object.initExpressionMode = function (input, options) {
  var field = input ? input.parentNode : null;
  if (!field) return;
  var settings = options || {};
  var row = input.closest('.item');
  if (settings.activate !== false && row) object.markRowActive(row);

  var vid = input.getAttribute('data-vid') || '';
  var line = field.querySelector('.expression-edit-div');
  if (line && keypadOfVid(vid)) return;

  var label = field.querySelector('label');
  if (label && !label.onclick && !label._showsExpressionResult) {
    label._showsExpressionResult = true;
    label.setAttribute('role', 'button');
    label.setAttribute('tabindex', '0');
    if (input.getAttribute('aria-label')) label.setAttribute('aria-label', input.getAttribute('aria-label'));
    label.addEventListener('click', function () { object.showExpressionResult(label); });
  }

  if (line) {
    ensureFilled(line);
  } else {
    line = newEditLine(input);
  }
  bindLine(line, input);
  installPageListeners();

  if (!field.querySelector('.expression-input-row')) {
    var expressionRow = document.createElement('div');
    expressionRow.className = 'expression-input-row';
    expressionRow.appendChild(line);
    field.appendChild(expressionRow);
    input.style.display = 'none';
  }
  setSteppersShown(field, false);

  var keypad = buildKeypad(line, input);
  removeAllKeypads();
  field.parentNode.insertBefore(keypad, field.nextSibling);
  if (field.closest('.right-pane')) call('QUVO3D.ui.centerActiveInList');
  object.updateKeypadMode(keypad, line);
};

// Binds the line's own handlers when the editor has not met it yet; false without a value input.
object.bindExpressionLine = function (line) {
  if (line._expressionHandlers) return true;
  var input = valueInputOf(line);
  if (!input) return false;
  ensureFilled(line);
  bindLine(line, input);
  installPageListeners();
  return true;
};

object.initExpressionModeFromDiv = function (line, keypad) {
  if (!line || !keypad) return;
  var input = valueInputOf(line);
  if (!input) return;
  ensureFilled(line);
  bindLine(line, input);
  installPageListeners();
  keypad._expressionLine = line;
  keypad._expressionInput = input;
};

object.initExpressionInputs = function (root, options) {
  if (!root) return;
  Array.prototype.forEach.call(root.querySelectorAll('.expression-edit-div'), ensureFilled);
  Array.prototype.forEach.call(root.querySelectorAll('.obj-input[data-value]'), function (input) {
    if (object.isExpressionValue(input.getAttribute('data-value'))) object.initExpressionMode(input, options);
  });
  Array.prototype.forEach.call(root.querySelectorAll('.expression-edit-div'), function (line) {
    var keypad = keypadOfVid(line.getAttribute('data-vid'));
    if (keypad) object.initExpressionModeFromDiv(line, keypad);
  });
};

// ---- the row's own handlers of a formula field ----

// Once the editor has bound its own handlers to the line, they do the work.
object.handleExpressionDivClick = function (line, event) {
  object.hideExpressionResult();
  if (!line || line._expressionHandlers) return;
  var input = valueInputOf(line);
  ensureFilled(line);
  if (startsFormula(line) && input) {
    removeAllKeypads();
    object.initExpressionMode(input);
    object.placeExpressionCaretAtEnd(line);
  }
  if (input) openOrCloseChipMenu(line, input, event);
};

// The line takes the keyboard at once, with the caret at its end.
object.enableExpressionEdit = function (line) {
  if (!line) return;
  line.setAttribute('contenteditable', 'true');
  line.focus({ preventScroll: true });
  object.placeExpressionCaretAtEnd(line);
};
