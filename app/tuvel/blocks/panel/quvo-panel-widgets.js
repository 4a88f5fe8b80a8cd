// The field widgets of an object row, as markup generators on `QUVO3D.panel.object.generate`: number
// fields with steppers (and their formula form for an Expression), the rotation field with ±45
// steps, text fields and areas, the toggle switch, the style and Choice-list selects, the G-code
// area, the axis pills, the importance slider and the icon picker. The row builder picks one per field
// by its widget kind and places its markup.
//
// Every text placed into the markup is escaped. Handlers are inline calls that receive the element
// (`this`) and read what they need from its data attributes; no document text is ever part of a
// handler's code. Commits go through `QUVO3D.panel.oninput`, except the G-code area's own.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = (panel.object = panel.object || {});
var generate = object.generate;

var GCODE_MIN_ROWS = 8;
var GCODE_MAX_ROWS = 30;
var STYLE_OPTIONS = ['number', 'slider', 'text'];

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function attribute(name, value) {
  return ' ' + name + '="' + esc(value) + '"';
}

function fieldAttributes(key, vid) {
  return attribute('data-key', key) + attribute('data-vid', vid);
}

function valueText(value) {
  return value === undefined || value === null ? '' : String(value);
}

var LABEL_GESTURES = ' onmousedown="QUVO3D.ui.handleLabelLongPress(this, event)" ondblclick="QUVO3D.ui.handleLabelDblClick(this, event)"';

function labelParts(key, label) {
  return generate.getLabelClassAndContent(key, label);
}

function gestureLabel(content, extra) {
  return '<label' + LABEL_GESTURES + (extra || '') + '>' + content + '</label>';
}

// A stepper button: one step at once on press, repeats while held (steppers.js); from the keyboard
// each Enter or Space is one step. The steppers of a field are one group of the Tab order.
function stepper(text, step) {
  return object.stepperMarkup(text, step);
}

// A field's label text, for the name of its control.
function nameAttribute(label) {
  return attribute('aria-label', insertSpacesBeforeCapitals(valueText(label)));
}

function stepperGroups(bigStep, hidden) {
  var style = hidden ? ' style="display:none;"' : '';
  var leftClass = bigStep === 45 ? 'obj-input-buttons-left rotation-step' : 'obj-input-buttons-left';
  return {
    left: '<div class="' + leftClass + '"' + style + '>' + stepper('+' + bigStep, bigStep) + stepper('-' + bigStep, -bigStep) + '</div>',
    right: '<div class="obj-input-buttons"' + style + '>' + stepper('+', 1) + stepper('-', -1) + '</div>',
  };
}

function numberField(key, value, label, vid, bigStep) {
  var parts = labelParts(key, label);
  var text = valueText(value);
  var steppers;
  if (object.isExpressionValue(text)) {
    // The formula form: the value input stays as the hidden carrier of the formula text, the
    // edit line shows it with parameter chips. The formula editor fills the line node by node from
    // its `data-value`, so the formula is never markup.
    steppers = stepperGroups(bigStep, true);
    return '<div class="' + parts.className + '" data-arrows>' +
      gestureLabel(parts.content, ' role="button" tabindex="0"' + nameAttribute(label) +
        ' onclick="QUVO3D.panel.object.showExpressionResult(this)"') +
      steppers.left +
      '<input type="text" class="input param-input obj-input"' + fieldAttributes(key, vid) + attribute('data-value', text) +
        attribute('value', text) + attribute('placeholder', label) + ' style="display:none;" oninput="QUVO3D.panel.oninput(this)">' +
      steppers.right +
      '<div class="expression-input-row"><div class="expression-edit-div" contenteditable="false" role="textbox" tabindex="0"' +
        nameAttribute(label) + fieldAttributes(key, vid) +
        attribute('data-value', text) + ' onclick="QUVO3D.panel.object.handleExpressionDivClick(this, event)"' +
        ' ondblclick="QUVO3D.panel.object.enableExpressionEdit(this)"></div></div>' +
      '</div>';
  }
  steppers = stepperGroups(bigStep, false);
  var editable = QUVO3D.ui.isdestop() === true;
  return '<div class="' + parts.className + '" data-arrows>' +
    gestureLabel(parts.content) +
    steppers.left +
    '<input type="number" inputmode="none" class="input param-input obj-input"' + (editable ? '' : ' readonly') + nameAttribute(label) +
      fieldAttributes(key, vid) + attribute('data-value', text) + attribute('value', text) + attribute('placeholder', label) +
      ' oninput="QUVO3D.panel.oninput(this)" onkeydown="QUVO3D.ui.formulaKey(this, event)" ontouchend="QUVO3D.numpad.handleTouchEnd(this, event)"' +
      ' ondblclick="QUVO3D.panel.object.enableInputEdit(this)">' +
    steppers.right +
    '</div>';
}

generate.numberinput = function (key, value, label, vid) {
  return numberField(key, value, label, vid, 10);
};

generate.rotationinput = function (key, value, label, vid) {
  return numberField(key, value, label, vid, 45);
};

// A number field of a part value: its own commit, the part's index and the parameter it stands for.
generate.partvalueinput = function (index, value, label, vid, _documentValue, icon, parameterVid) {
  var key = 'partvalues.' + index;
  var parts = labelParts(icon || key, label);
  var text = valueText(value);
  var steppers = stepperGroups(10, false);
  var editable = QUVO3D.ui.isdestop() === true;
  return '<div class="' + parts.className + '" data-arrows>' +
    gestureLabel(parts.content) +
    steppers.left +
    '<input type="number" inputmode="none" class="input param-input obj-input"' + (editable ? '' : ' readonly') + nameAttribute(label) +
      fieldAttributes(key, vid) + attribute('data-index', index) + attribute('data-paramvid', parameterVid) +
      attribute('data-value', text) + attribute('value', text) + attribute('placeholder', label) +
      ' oninput="QUVO3D.panel.object.updatePartvalue(this)" ontouchend="QUVO3D.numpad.handleTouchEnd(this, event)"' +
      ' ondblclick="QUVO3D.panel.object.enableInputEdit(this)">' +
    steppers.right +
    '</div>';
};

generate.textareainput = function (key, value, label, vid) {
  var parts = labelParts(key, label);
  return '<div class="' + parts.className + '"><label>' + parts.content + '</label>' +
    '<textarea rows="3" class="input param-input"' + nameAttribute(label) + fieldAttributes(key, vid) + ' data-value=""' + attribute('placeholder', label) +
      ' oninput="QUVO3D.panel.oninput(this)">' + esc(valueText(value)) + '</textarea></div>';
};

generate.textinput = function (key, value, label, vid) {
  var parts = labelParts(key, label);
  var input = '<input type="text" class="input param-input"' + nameAttribute(label) + fieldAttributes(key, vid) + attribute('data-value', valueText(value)) +
    ' value="' + esc(valueText(value)) + '"' + attribute('placeholder', label);
  if (key === 'name') {
    return '<div class="' + parts.className + ' name-edit-row" style="display:none;"><label>' + parts.content + '</label>' +
      input + ' oninput="QUVO3D.panel.object.handleNameEdit(this); QUVO3D.panel.oninput(this)"' +
      ' onkeydown="QUVO3D.panel.object.nameEditKey(this, event)"></div>';
  }
  return '<div class="' + parts.className + '"><label>' + parts.content + '</label>' + input + ' oninput="QUVO3D.panel.oninput(this)"></div>';
};

generate.boolinput = function (key, value, label, vid) {
  var on = value === true || value === 'true';
  var icon = QUVO3D.icon(object.getIconKey(key));
  var text = icon !== '' ? icon : esc(insertSpacesBeforeCapitals(label));
  var id = 'toggle_' + key + '_' + vid;
  return '<div class="param label-left bool-input-container"><label class="bool-label-row"' + attribute('for', id) + '>' +
    '<span class="bool-label-text">' + text + '</span>' +
    '<div class="toggle-switch-track"><input type="checkbox" class="toggle-input" role="switch"' + attribute('id', id) +
      nameAttribute(label) + fieldAttributes(key, vid) +
      (on ? ' checked' : '') + ' onchange="QUVO3D.panel.oninput(this)"><span class="toggle-switch-thumb"></span></div>' +
    '</label></div>';
};

function selectField(key, label, vid, valueAttributeText, options) {
  var parts = labelParts(key, label);
  return '<div class="' + parts.className + '">' + gestureLabel(parts.content) +
    '<select class="input param-input obj-input"' + nameAttribute(label) + fieldAttributes(key, vid) + attribute('data-value', valueAttributeText) +
      ' onchange="QUVO3D.panel.oninput(this)">' +
    options.map(function (option) {
      return '<option' + attribute('value', option.value) + (option.selected ? ' selected' : '') + '>' + esc(option.text) + '</option>';
    }).join('') +
    '</select></div>';
}

generate.selectinput = function (key, value, label, vid) {
  var current = valueText(value);
  return selectField(key, label, vid, current, STYLE_OPTIONS.map(function (option) {
    return { value: option, text: option, selected: option === current };
  }));
};

generate.dropdowninput = function (key, value, label, vid) {
  return selectField(key, label, vid, valueText(value), object.choiceOptions(value).map(function (option) {
    return { value: option.value, text: object.getDropdownLabel(key, option.entry), selected: option.chosen };
  }));
};

generate.gcodeinput = function (key, lines, label, vid) {
  var list = Array.isArray(lines) ? lines : [];
  var rows = Math.max(GCODE_MIN_ROWS, Math.min(GCODE_MAX_ROWS, list.length));
  var parts = labelParts(key, label);
  return '<div class="' + parts.className + '" style="display:flex;flex-direction:column;align-items:stretch;">' +
    '<label>' + parts.content + '</label>' +
    '<textarea class="input param-input obj-input"' + nameAttribute(label) + fieldAttributes(key, vid) + attribute('rows', rows) +
      ' spellcheck="false" wrap="off" style="font-family:monospace;white-space:pre;overflow-wrap:normal;text-align:left;' +
      'resize:vertical;border-radius:6px;padding:4px 6px;max-height:40vh;"' +
      ' oninput="QUVO3D.panel.object.gcodeinput(this)">' + esc(list.map(valueText).join('\n')) + '</textarea></div>';
};

generate.axisinput = function (key, value, label, vid) {
  var axis = value === undefined || value === null || value === '' ? 'x' : String(value).toLowerCase();
  var parts = labelParts(key, label);
  return '<div class="' + parts.className + '"><label style="display:none;"></label>' +
    '<div class="axis-pill-group" role="radiogroup" data-arrows' + nameAttribute(label) + fieldAttributes(key, vid) + '>' +
    ['x', 'y', 'z'].map(function (letter) {
      return '<span class="axis-pill-btn' + (letter === axis ? ' selected' : '') + '" role="radio" tabindex="0"' +
        attribute('aria-checked', letter === axis) + attribute('data-axis', letter) +
        ' onclick="QUVO3D.panel.object.selectAxis(this)">' + letter.toUpperCase() + '</span>';
    }).join('') +
    '<input type="hidden" class="obj-input"' + fieldAttributes(key, vid) + attribute('data-value', axis) + attribute('value', axis) + '>' +
    '</div></div>';
};

generate.sliderinput = function (key, value, label, vid) {
  var parts = labelParts(key, label);
  var number = parseFloat(value);
  var current = isFinite(number) ? number : 0;
  return '<div class="' + parts.className + '">' + gestureLabel(parts.content) +
    '<input type="range" min="0" max="10" step="0.1" class="input param-input obj-input" style="flex:1 1 auto;width:100%;"' + nameAttribute(label) +
      fieldAttributes(key, vid) + attribute('data-value', current) + attribute('value', current) +
      ' oninput="QUVO3D.panel.oninput(this)"></div>';
};

var ICON_OPTION_STYLE = 'display:inline-flex;align-items:center;justify-content:center;width:32px;height:32px;margin:2px;' +
  'border-radius:4px;box-sizing:border-box;cursor:pointer;';

function iconOptionStyle(selected) {
  return ICON_OPTION_STYLE + (selected ? 'background:var(--icon-bg);border:2px solid var(--icon-bg);' :
    'background:transparent;border:2px solid transparent;');
}

// The grid's options (every icon of the table) are many, so a row holds the empty grid and its
// options are made when its sub-panel is first shown (`fillIconGrid`).
generate.iconpicker = function (key, value, label, vid) {
  var current = valueText(value);
  return '<div class="param">' +
    '<div class="icon-grid" role="radiogroup" data-arrows' + nameAttribute(label) + ' data-filled="false" style="height:100px;overflow-y:auto;display:flex;flex-wrap:wrap;align-content:flex-start;"></div>' +
    '<input type="hidden" class="obj-input"' + fieldAttributes(key, vid) + attribute('data-value', current) + attribute('value', current) + '>' +
    '</div>';
};

object.fillIconGrid = function (grid) {
  if (!grid || grid.getAttribute('data-filled') !== 'false') return;
  var hiddenInput = grid.parentNode ? grid.parentNode.querySelector('input.obj-input') : null;
  var current = hiddenInput ? hiddenInput.value : '';
  var hidden = Array.isArray(QUVO3D.iconsHidden) ? QUVO3D.iconsHidden : [];
  var names = [''].concat(Object.keys(QUVO3D.icons || {}).filter(function (name) { return hidden.indexOf(name) === -1; }));
  grid.innerHTML = names.map(function (name) {
    var selected = name === current;
    return '<span class="icon-option' + (selected ? ' selected' : '') + '" role="radio" tabindex="0"' + attribute('aria-checked', selected) +
      attribute('aria-label', name === '' ? '–' : name) + attribute('data-icon', name) +
      ' style="' + iconOptionStyle(selected) + '" onclick="QUVO3D.panel.object.selectIcon(this)">' + QUVO3D.icon(name) + '</span>';
  }).join('');
  grid.setAttribute('data-filled', 'true');
};

generate.colorinput = function (key, value, label, vid) {
  return QUVO3D.colorinput.generate(key, value, label, vid);
};

// ---- the widgets' own commits ----

var FORBIDDEN_SEGMENTS = ['__proto__', 'constructor', 'prototype'];

// G-code edits change the document only: nothing is regenerated from them.
object.gcodeinput = function (area) {
  var found = object.elementObject(area);
  if (!found) return;
  var segments = String(area.getAttribute('data-key') || '').split('.');
  if (segments.some(function (segment) { return FORBIDDEN_SEGMENTS.indexOf(segment) !== -1; })) return;
  var container = found.item;
  for (var i = 0; i < segments.length - 1; i++) {
    var next = container[segments[i]];
    if (next === null || typeof next !== 'object' || Array.isArray(next)) {
      next = {};
      container[segments[i]] = next;
    }
    container = next;
  }
  container[segments[segments.length - 1]] = area.value.split(/\r?\n/);
  found.documentValue.lastmodify = Date.now();
};

object.selectAxis = function (pill) {
  var group = pill.closest('.axis-pill-group');
  if (!group) return;
  Array.prototype.forEach.call(group.querySelectorAll('.axis-pill-btn'), function (other) {
    other.classList.toggle('selected', other === pill);
    other.setAttribute('aria-checked', String(other === pill));
  });
  var hidden = group.querySelector('input.obj-input');
  if (!hidden) return;
  var axis = pill.getAttribute('data-axis');
  hidden.value = axis;
  hidden.setAttribute('data-value', axis);
  QUVO3D.panel.oninput(hidden);
};

object.selectIcon = function (option) {
  var field = option.closest('.param');
  if (!field) return;
  Array.prototype.forEach.call(field.querySelectorAll('.icon-option'), function (other) {
    other.classList.remove('selected');
    other.setAttribute('aria-checked', 'false');
    other.setAttribute('style', iconOptionStyle(false));
  });
  option.classList.add('selected');
  option.setAttribute('aria-checked', 'true');
  option.setAttribute('style', iconOptionStyle(true));
  var hidden = field.querySelector('input.obj-input');
  if (!hidden) return;
  var icon = option.getAttribute('data-icon') || '';
  hidden.value = icon;
  hidden.setAttribute('data-value', icon);
  QUVO3D.panel.oninput(hidden);
};
