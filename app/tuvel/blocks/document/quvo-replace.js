// `QUVO3D.replace`: the display form of Expressions in the object panel. The formula editor shows a
// placeholder {{vid}} of a parameter object as a chip with the parameter's name and reads the
// edited field back into an Expression; inputs of the older kind show chips that open a chooser of
// parameters, and an "=" that offers operators and then parameters to append.
//
// Page-only: it reads the open document of the page's tab and builds markup. Texts that come from
// the document (names, vids, the formula itself) are inserted escaped; the chooser's menu entries
// carry vids as script string literals that hold no quote or markup character.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var replace = (QUVO3D.replace = QUVO3D.replace || {});

var PLACEHOLDER = /\{\{([^}]+)\}\}/g;
var OPERATORS = ['+', '-', '*', '/'];
var COLOUR_TEXT = /^#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;

function esc(text) {
  return QUVO3D.utils.escHtml(text);
}

// A script string literal of the text in which every character but letters, digits and "_" is a
// \u escape, so that it is safe inside an attribute and a statement alike.
function scriptString(text) {
  return "'" + String(text).replace(/[^A-Za-z0-9_]/g, function (ch) {
    return '\\u' + ('000' + ch.charCodeAt(0).toString(16)).slice(-4);
  }) + "'";
}

function documentOf(element) {
  var anchor = element || document.querySelector('[data-quvo3d-tab]');
  var ctx = anchor ? QUVO3D.get(anchor) : null;
  if (!ctx && element) ctx = QUVO3D.get(document.querySelector('[data-quvo3d-tab]'));
  var tab = QUVO3D.utils.getTabFromCtx(ctx);
  return tab && tab.file ? tab.file : null;
}

function parameterObject(documentValue, vid) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  for (var i = 0; i < objects.length; i++) {
    var object = objects[i];
    if (object && object.vid === vid) return object.type === 'parameter' ? object : null;
  }
  return null;
}

function parameterName(object) {
  return object.name === undefined || object.name === null ? '' : String(object.name);
}

function solvedParameterValue(documentValue, object) {
  var stored = object.value && typeof object.value === 'object' ? object.value.value : undefined;
  if (stored === undefined || stored === null || stored === '') return 0;
  try {
    return QUVO3D.parameter(documentValue, stored);
  } catch (error) {
    return 0;
  }
}

// Splits the formula into its plain parts (escaped) and its placeholders (handed to `chip`, which
// returns markup, or null to keep the placeholder as text).
function formulaMarkup(formula, chip) {
  var html = '';
  var last = 0;
  formula.replace(PLACEHOLDER, function (whole, inner, at) {
    html += esc(formula.substring(last, at));
    var made = chip(inner);
    html += made === null ? esc(whole) : made;
    last = at + whole.length;
    return whole;
  });
  return html + esc(formula.substring(last));
}

// Markup in every case: a text that is no formula, or a formula without an open document to name its
// chips, is only escaped.
replace.forExpressionInput = function (text) {
  if (typeof text !== 'string' || text.charAt(0) !== '=') return esc(text);
  var documentValue = documentOf(null);
  if (!documentValue) return esc(text);
  return '=' + formulaMarkup(text.substring(1), function (inner) {
    var object = parameterObject(documentValue, inner);
    if (!object) return null;
    var name = esc(parameterName(object));
    return '<span class="expression-param-span" data-vid="' + esc(object.vid) + '" data-name="' + name + '">' + name + '</span>';
  });
};

replace.frominputHtml = function (element) {
  var copy = element.cloneNode(true);
  var marked = copy.querySelectorAll('[data-vid]');
  for (var i = 0; i < marked.length; i++) {
    marked[i].replaceWith(copy.ownerDocument.createTextNode('{{' + marked[i].getAttribute('data-vid') + '}}'));
  }
  return copy.innerHTML.replace(/&nbsp;/g, ' ').replace(/\s+/g, ' ').trim();
};

replace.paramdiv = function (param) {
  var name = esc(param.name);
  return '<span class="inputparameter" data-vid="' + esc(param.vid) + '" data-value="' + esc(param.value) +
    '" data-paras="' + esc(param.paras) + '" data-name="' + name + '" onclick="QUVO3D.replace.chooser(this)">' +
    name + '</span>\u00a0';
};

function parameterChip(documentValue, object, paras) {
  return replace.paramdiv({
    vid: object.vid,
    value: solvedParameterValue(documentValue, object),
    name: parameterName(object),
    paras: paras,
  });
}

replace.forinput = function (documentValue, text) {
  if (!documentValue || typeof text !== 'string' || text.charAt(0) !== '=') return esc(text);
  var formula = text.substring(1).trim();
  return '<span class="inputequals" onclick="QUVO3D.replace.addchooser(this)">=</span>\u00a0' +
    formulaMarkup(formula, function (inner) {
      var bar = inner.indexOf('|');
      var object = parameterObject(documentValue, bar === -1 ? inner : inner.substring(0, bar));
      return object ? parameterChip(documentValue, object, bar === -1 ? '' : inner.substring(bar + 1)) : null;
    });
};

function stamp(element) {
  var value = String(Date.now());
  element.setAttribute('data-activid', value);
  return value;
}

// The vid of the object whose row holds the input, so that a parameter is not offered to itself.
function rowVid(input) {
  var row = input.closest('.item[data-vid]');
  return row ? row.getAttribute('data-vid') : input.getAttribute('data-vid');
}

function openMenu(anchor, lists) {
  QUVO3D.utils.callIfFunction(QUVO3D.ui && QUVO3D.ui.dropdown, anchor, lists);
}

function parameterEntries(documentValue, exceptVid, stampValue) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  return objects
    .filter(function (object) { return object && object.type === 'parameter' && object.vid !== exceptVid; })
    .map(function (object) {
      var colour = object.color && COLOUR_TEXT.test(object.color.color) ? object.color.color : null;
      var name = esc(parameterName(object));
      return {
        key: colour ? '<span style="color:' + colour + '">' + name + '</span>' : name,
        value: 'QUVO3D.replace.setparameter(this, ' + scriptString(stampValue) + ', ' + scriptString(object.vid) + ');',
      };
    });
}

function operatorEntry(operator, stampValue) {
  return {
    key: '&nbsp; ' + operator + ' &nbsp;',
    value: 'QUVO3D.replace.addsetter(this, ' + scriptString('add' + operator) + ', ' + scriptString(stampValue) + ');',
  };
}

replace.addchooser = function (element) {
  var input = element.parentNode;
  var stampValue = stamp(input);
  var shown = input.textContent.trim();
  if (OPERATORS.indexOf(shown.charAt(shown.length - 1)) === -1) {
    openMenu(element, [
      [operatorEntry('+', stampValue), operatorEntry('-', stampValue)],
      [operatorEntry('*', stampValue), operatorEntry('/', stampValue)],
    ]);
  } else {
    openMenu(element, [parameterEntries(documentOf(input), rowVid(input), stampValue)]);
  }
};

replace.chooser = function (element) {
  var stampValue = stamp(element);
  openMenu(element, [parameterEntries(documentOf(element), rowVid(element.parentNode), stampValue)]);
};

function stamped(element, stampValue) {
  var scope = element.closest('.right-pane') || element.ownerDocument.querySelector('.right-pane') || element.ownerDocument;
  var nodes = scope.querySelectorAll('[data-activid]');
  for (var i = 0; i < nodes.length; i++) {
    if (nodes[i].getAttribute('data-activid') === String(stampValue)) return nodes[i];
  }
  return null;
}

function caretToEnd(input) {
  var selection = input.ownerDocument.getSelection();
  if (!selection) return;
  var range = input.ownerDocument.createRange();
  range.selectNodeContents(input);
  range.collapse(false);
  selection.removeAllRanges();
  selection.addRange(range);
}

function activate(input) {
  input.click();
  if (typeof input.focus === 'function') input.focus();
  caretToEnd(input);
}

replace.addsetter = function (element, action, stampValue) {
  var input = stamped(element, stampValue);
  if (!input) return;
  var operator = typeof action === 'string' && action.indexOf('add') === 0 ? action.substring(3) : '';
  if (OPERATORS.indexOf(operator) !== -1) input.insertAdjacentHTML('beforeend', ' ' + operator);
  activate(input);
};

// The choice of the parameter menu: a chip that was clicked is replaced by the chosen parameter's
// chip; an input whose "=" was clicked after an operator gets the chip appended.
replace.setparameter = function (element, stampValue, vid) {
  var target = stamped(element, stampValue);
  if (!target) return;
  var documentValue = documentOf(target);
  var object = parameterObject(documentValue, vid);
  if (!object) return;
  var chipHtml = parameterChip(documentValue, object, '');
  if (target.classList.contains('inputparameter')) {
    var input = target.parentNode;
    target.insertAdjacentHTML('beforebegin', chipHtml.replace(/\u00a0$/, ''));
    target.remove();
    activate(input);
  } else {
    target.insertAdjacentHTML('beforeend', ' ' + chipHtml);
    activate(target);
  }
};
