// The row builder `QUVO3D.panel.object.generate`: the markup of one object's row in the object list.
// Closed, a row shows its head (eye, type icon, name, pencil, colour chip); open, its plain fields,
// the maker buttons, an icon bar and one sub-panel per button: the row actions ("X"), the references
// and attachments, the records (size, move, rotate, ...) and, last, the colour.
//
// `generate.input` picks the widget of one field by its kind; the reference and attachment pickers
// and the part values have generators of their own, and a sub-panel whose generator is missing stays
// empty. The list builds its rows closed, the head alone (`generate.closed`); a row's body is made
// when the row is first opened or looked up (`ensureRowBody`), so that the list of a document of
// thousands of objects costs little more than their names. Every text of the document is escaped on its way into the markup; a colour reaches a style
// attribute only when it is a colour text.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var call = QUVO3D.utils.callIfFunction;
var KEYS = object.KEYS;
var COLOUR_TEXT = /^#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;
var LONG_LABEL_CHARACTERS = 10;
var RECORD_ICONS = { size: 'scaley', rotate: 'rotate', move: 'move', scale: 'scalex' };
var LIST_ICONS = { subtractObjects: 'objectsToSubtract', intersectObjects: 'objectsToIntersect' };
var COPY_FIELDS_BY_MODE = {
  radial: ['copiesCount', 'copiesDegree'],
  grid: ['copiesRows', 'copiesColumns', 'copiesX', 'copiesY'],
  hex: ['copiesRows', 'copiesColumns', 'copiesX', 'copiesY'],
};

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function isRecord(value) {
  return value !== null && typeof value === 'object';
}

function contains(list, key) {
  return list.indexOf(key) !== -1;
}

function ownMember(record, key) {
  return object.hasOwnKey(record, key) ? record[key] : undefined;
}

// The label and field class of a field: its icon when the icon table has one, else its label text.
function getLabelClassAndContent(key, label) {
  var icon = QUVO3D.icon(object.getIconKey(key));
  if (icon !== '') return { className: 'param label-left', content: '<span class="param-icon">' + icon + '</span>' };
  var text = label === undefined || label === null ? '' : String(label);
  return {
    className: text.length > LONG_LABEL_CHARACTERS ? 'param label-left label-top' : 'param label-left',
    content: esc(insertSpacesBeforeCapitals(text)),
  };
}

var WIDGETS = {
  text: 'textinput', dropdown: 'dropdowninput', textarea: 'textareainput', color: 'colorinput', bool: 'boolinput',
  icon: 'iconpicker', inputstyle: 'selectinput', isimportant: 'sliderinput', axis: 'axisinput',
  rotation: 'rotationinput', expression: 'numberinput', number: 'numberinput',
};

function input(label, key, value, vid, ctx, file) {
  var documentValue = file || object.tabDocument(ctx || null);
  var fieldVid = vid === undefined ? '' : vid;
  var kind = object.inputKind(key, value);
  if (kind === 'attachments') {
    return call('QUVO3D.panel.object.generate.attachmentmulti', key, value, label, fieldVid, ctx || null, documentValue) || '';
  }
  return generate[WIDGETS[kind]](key, value, label, fieldVid, documentValue);
}

// Members of the type's default size record that the object's size lacks are copied into it, so
// that a row offers every field of its type. The document's time stamp stays: nothing was edited.
function completeFromDefault(item) {
  if (!item.type || !isRecord(item.size) || Array.isArray(item.size)) return;
  var fallback = call('QUVO3D.locale.getDefaultForType', item.type);
  if (!fallback) {
    var template = QUVO3D.template && QUVO3D.template.quvo;
    var objects = template && Array.isArray(template.objects) ? template.objects : [];
    for (var i = 0; i < objects.length && !fallback; i++) {
      if (objects[i] && objects[i].type === item.type) fallback = objects[i];
    }
  }
  var defaults = fallback && isRecord(fallback.size) ? fallback.size : null;
  if (!defaults) return;
  Object.keys(defaults).forEach(function (member) {
    var value = defaults[member];
    if (object.hasOwnKey(item.size, member) || isRecord(value)) return;
    item.size[member] = value;
  });
}

function button(key, tooltip, iconMarkup, extraClass) {
  return '<button type="button" class="i-btn' + (extraClass ? ' ' + extraClass : '') + '" data-sub="' + esc(key) + '" title="' + esc(tooltip) +
    '" onclick="QUVO3D.panel.object.togglesub(this)">' + iconMarkup + '</button>';
}

function iconOrLabel(iconKey, label) {
  var icon = QUVO3D.icon(iconKey);
  return icon !== '' ? icon : esc(label);
}

function emptySubpanel(key) {
  return '<div class="subpanel param" data-sub="' + esc(key) + '" style="display:none;"></div>';
}

function pickerSubpanel(generatorName, key, value, label, vid, ctx, documentValue) {
  var markup = call('QUVO3D.panel.object.generate.' + generatorName, key, value, label, vid, ctx, documentValue);
  return typeof markup === 'string' && markup !== '' ? markup : emptySubpanel(key);
}

// The reference, attachment and part-value buttons with their sub-panels, in member order.
function referenceParts(item, ctx, documentValue) {
  var parts = [];
  Object.keys(item).forEach(function (key) {
    var value = item[key];
    var label = object.getParamLabel(key);
    var vid = item.vid;
    if (contains(KEYS.singleReference, key)) {
      parts.push({ button: button(key, label, iconOrLabel(key, label)), sub: pickerSubpanel('objectpick', key, value, label, vid, ctx, documentValue) });
    } else if (key === 'innercuts' && item.type === 'plate' && Array.isArray(value)) {
      parts.push({ button: button(key, label, iconOrLabel(key, label)), sub: pickerSubpanel('innercutslist', key, value, label, vid, ctx, documentValue) });
    } else if (contains(KEYS.listReference, key) && Array.isArray(value)) {
      var iconKey = object.hasOwnKey(LIST_ICONS, key) ? LIST_ICONS[key] : key;
      parts.push({ button: button(key, label, iconOrLabel(iconKey, label)), sub: pickerSubpanel('objectlist', key, value, label, vid, ctx, documentValue) });
    } else if (contains(KEYS.attachment, key) && (Array.isArray(value) || typeof value === 'string' || value === null)) {
      var picker = key === 'attachmentVids' ? 'attachmentmulti' : 'attachmentpickerTyped';
      parts.push({ button: button(key, key, iconOrLabel('attachmentVids', key)), sub: pickerSubpanel(picker, key, value, label, vid, ctx, documentValue) });
    } else if (key === 'partvalues') {
      parts.push({ button: button(key, 'partvalues', iconOrLabel('partvalues', 'partvalues')), sub: pickerSubpanel('partvalues', key, value, label, vid, ctx, documentValue) });
    }
  });
  return parts;
}

function isReferenceOrAttachmentKey(key) {
  return contains(KEYS.singleReference, key) || contains(KEYS.listReference, key) || contains(KEYS.attachment, key) || key === 'partvalues';
}

// The members of a record that its sub-panel shows; a merge2d's copy fields follow its copy mode.
function shownMembers(item, key, record) {
  var members = Object.keys(record);
  if (item.type !== 'merge2d' || key !== 'size') return members;
  var mode = QUVO3D.utils.resolveDropdownValue(record.copies);
  if (mode === undefined || mode === null || mode === '') mode = 'none';
  var kept = object.hasOwnKey(COPY_FIELDS_BY_MODE, mode) ? COPY_FIELDS_BY_MODE[mode] : [];
  return members.filter(function (member) {
    return member.indexOf('copies') !== 0 || member === 'copies' || contains(kept, member);
  });
}

function recordFields(item, key, record, ctx, documentValue) {
  return shownMembers(item, key, record).map(function (member) {
    var value = record[member];
    var path = key + '.' + member;
    if (contains(KEYS.gcode, member) && Array.isArray(value)) {
      return generate.gcodeinput(path, value, object.getParamLabel(path), item.vid);
    }
    if (!isRecord(value)) return input(object.getParamLabel(path), path, value, item.vid, ctx, documentValue);
    if (!Array.isArray(value) && object.hasOwnKey(value, 'value')) {
      return input(object.getParamLabel(path), path, value.value, item.vid, ctx, documentValue);
    }
    return '';
  }).join('');
}

function subpanel(key, inner) {
  return '<div class="subpanel" data-sub="' + esc(key) + '" style="display:none;">' + inner + '</div>';
}

// The record buttons and sub-panels, the colour held back to come last.
function recordParts(item, ctx, documentValue) {
  var parts = [];
  var colour = null;
  Object.keys(item).forEach(function (key) {
    var value = item[key];
    if (!isRecord(value) || isReferenceOrAttachmentKey(key) || contains(KEYS.hidden, key)) return;
    if (key === 'color') {
      colour = {
        button: button('color', 'Color', QUVO3D.icon('color')),
        sub: subpanel('color', Object.keys(value).map(function (member) {
          var path = 'color.' + member;
          return input(object.getParamLabel(path), path, value[member], item.vid, ctx, documentValue);
        }).join('')),
      };
      return;
    }
    var iconKey = object.hasOwnKey(RECORD_ICONS, key) ? RECORD_ICONS[key] : key;
    var label = object.getParamLabel(key);
    parts.push({ button: button(key, label, iconOrLabel(iconKey, label)), sub: subpanel(key, recordFields(item, key, value, ctx, documentValue)) });
  });
  if (colour) parts.push(colour);
  return parts;
}

function plainFields(item, ctx, documentValue) {
  return Object.keys(item).filter(function (key) {
    return !contains(KEYS.hidden, key) && !contains(KEYS.singleReference, key) && !isRecord(item[key]);
  }).map(function (key) {
    return input(object.getParamLabel(key), key, item[key], item.vid, ctx, documentValue);
  }).join('');
}

// The fields of a row that are text inputs (text fields and the formula fields' carriers) as
// {key, value}, in the row's order: what the parameter cascade commits again, also of a row whose
// body is not built. They follow the choices of `plainFields` and `recordFields`.
object.rowTextFields = function (item) {
  var fields = [];
  function add(key, value) {
    var kind = object.inputKind(key, value);
    if (kind === 'text' || kind === 'expression') fields.push({ key: key, value: value });
  }
  Object.keys(item).forEach(function (key) {
    if (!contains(KEYS.hidden, key) && !contains(KEYS.singleReference, key) && !isRecord(item[key])) add(key, item[key]);
  });
  var colour = [];
  Object.keys(item).forEach(function (key) {
    var record = item[key];
    if (!isRecord(record) || isReferenceOrAttachmentKey(key) || contains(KEYS.hidden, key)) return;
    if (key === 'color') {
      Object.keys(record).forEach(function (member) { colour.push(['color.' + member, record[member]]); });
      return;
    }
    shownMembers(item, key, record).forEach(function (member) {
      var value = record[member];
      var path = key + '.' + member;
      if (contains(KEYS.gcode, member) && Array.isArray(value)) return;
      if (!isRecord(value)) add(path, value);
      else if (!Array.isArray(value) && object.hasOwnKey(value, 'value')) add(path, value.value);
    });
  });
  colour.forEach(function (entry) { add(entry[0], entry[1]); });
  return fields;
};

function makerButtons(item) {
  var buttons = call('QUVO3D.doc.makerExport.getButtonsForType', item.type);
  if (!Array.isArray(buttons) || buttons.length === 0) return '';
  var maker = QUVO3D.doc.makerExport;
  var active = Array.isArray(maker.activeKeys) ? maker.activeKeys : [];
  return '<div class="maker-buttons">' + buttons.map(function (entry) {
    var key = String(entry.key);
    var isActive = contains(active, key);
    var labelKey = isActive && entry.labelKeyActive ? entry.labelKeyActive : entry.labelKey;
    var label = object.getParamLabel(labelKey, key);
    var icon = QUVO3D.icon(entry.icon);
    var items = Array.isArray(entry.items) ? entry.items : [];
    var withMenu = isActive && items.length > 0;
    // A sending of this button that runs shows as long as it runs, also on a row drawn anew.
    var sending = typeof maker.isSending === 'function' && maker.isSending(item.vid, key) ? ' aria-busy="true" aria-disabled="true"' : '';
    var html = '<button type="button" class="maker-btn" data-maker-key="' + esc(key) + '" title="' + esc(label) + '"' + sending + ' onclick="' +
      (withMenu ? 'QUVO3D.doc.makerExport.showMenu(this.getAttribute(\'data-maker-key\'), this)' :
        'QUVO3D.doc.makerExport.dispatch(this.getAttribute(\'data-maker-key\'), this)') + '">' +
      '<span class="maker-btn-icon">' + (icon !== '' ? icon : esc(entry.icon || key)) + '</span>' +
      '<span class="maker-btn-label">' + esc(label) + '</span></button>';
    if (withMenu) {
      html += '<nav class="dropdown maker-dropdown" id="' + esc('maker-menu-' + key + '-' + item.vid) + '" data-maker-key="' + esc(key) +
        '" style="display:none;position:absolute;z-index:1000;"><ul>' + items.map(function (menuItem) {
          var itemIcon = QUVO3D.icon(menuItem.icon);
          return '<li data-resolution="' + esc(menuItem.resolution) + '" onclick="QUVO3D.doc.makerExport.dispatchMenu(' +
            'this.closest(\'nav\').getAttribute(\'data-maker-key\'), Number(this.getAttribute(\'data-resolution\')), this)">' +
            itemIcon + esc(object.getParamLabel(menuItem.labelKey, menuItem.label || '')) + '</li>';
        }).join('') + '</ul></nav>';
    }
    return html;
  }).join('') + '</div>';
}

function chipColour(item) {
  var colour = isRecord(item.color) ? item.color : {};
  if (typeof colour.color === 'string' && colour.color !== '') return { member: 'color', value: colour.color };
  if (typeof colour.bgcolor === 'string' && colour.bgcolor !== '') return { member: 'bgcolor', value: colour.bgcolor };
  return { member: '', value: 'transparent' };
}

// The head shows the start of a long name: a row is a few dozen characters wide, and laying out a
// name of megabytes (in the title and its tooltip) would hold the page for seconds. The field of
// the name in the row's body holds the whole name.
var SHOWN_NAME_CHARACTERS = 1000;

object.shownName = function (name) {
  return name.length > SHOWN_NAME_CHARACTERS ? name.substring(0, SHOWN_NAME_CHARACTERS) + '…' : name;
};

// The colour chip's member and its background (a colour text, else transparent).
function headChip(item) {
  var chip = chipColour(item);
  return { member: chip.member, background: COLOUR_TEXT.test(chip.value) ? chip.value : 'transparent' };
}

function head(item) {
  var visible = item.visible !== false;
  var name = object.shownName(item.name === undefined || item.name === null ? '' : String(item.name));
  var chip = headChip(item);
  var background = chip.background;
  var text = QUVO3D.locale.text;
  var shownLabel = text('rows.visible', 'Sichtbar');
  // The head takes the click anywhere. From the keyboard the row is an item of the list's tree and
  // the head's parts are buttons inside it, reached by the arrows (quvo-panel-listkeys.js); no part
  // is a stop of the Tab order. The clicks go through the list's one listener (quvo-panel-head.js).
  return '<div class="head">' +
    '<div class="visibility-icon" role="button" tabindex="-1" aria-label="' + esc(shownLabel) + '" aria-pressed="' + visible + '" data-visible="' + visible + '">' +
      object.toggledisplay(visible) +
      '<input type="checkbox" id="togg" style="display:none;" data-key="visible" data-vid="' + esc(item.vid) + '"' +
      ' data-value="' + visible + '"' + (visible ? ' checked' : '') + '></div>' +
    '<div class="type-icon" role="button" tabindex="-1" aria-label="' + esc(object.getTypeLabel(item.type) + ': ' + shownLabel) + '">' + QUVO3D.iconMark(item.type) + '</div>' +
    '<div class="title" title="' + esc(name) + '">' + esc(name) + '</div>' +
    '<div class="edit-icon" role="button" tabindex="-1" aria-label="' + esc(text('rows.rename', 'Umbenennen')) + '">✎</div>' +
    '<div class="color-icon" role="button" tabindex="-1" aria-label="' + esc(text('rows.colour', 'Farbe')) + '" data-color="' + chip.member + '" style="background:' + background + ';"></div>' +
    '</div>';
}

function rowStart(item) {
  var build = object.buildMarkKind(item.vid);
  return '<li class="item" role="treeitem" data-vid="' + esc(item.vid) + '" data-type="' + esc(item.type) + '"' +
    (build ? ' data-build="' + esc(build) + '"' : '') + '>';
}

function bodyMarkup(item, ctx) {
  var documentValue = object.tabDocument(ctx || null);
  var parts = referenceParts(item, ctx, documentValue).concat(recordParts(item, ctx, documentValue));
  return '<div class="body-inner">' +
    '<div class="main-params">' + plainFields(item, ctx, documentValue) + '</div>' +
    makerButtons(item) +
    '<div class="icon-row" role="toolbar" aria-label="' + esc(QUVO3D.locale.text('rows.properties', 'Eigenschaften')) + '" data-arrows>' +
      button('X', 'More', QUVO3D.icon('close'), 'x-btn') +
      parts.map(function (part) { return part.button; }).join('') + '</div>' +
    '<div class="x-action-buttons subpanel param" data-sub="X" style="display:none;">' + object.actionButtons() + '</div>' +
    '<div class="sub-params">' + parts.map(function (part) { return part.sub; }).join('') + '</div>' +
  '</div>';
}

function generate(item, ctx) {
  if (!isRecord(item)) return '';
  completeFromDefault(item);
  return rowStart(item) + head(item) + object.buildMarkHtml(item.vid) + '<div class="body">' + bodyMarkup(item, ctx) + '</div></li>';
}

// Rows with their heads alone: the list of a large document stays small, and each row's body is
// made from the document when the row is first opened or looked up (`ensureRowBody`). The default
// completion happens all the same (`complete`, for every object before its row is made), so the
// stored objects do not depend on which rows were opened. Closed rows of one type and visibility differ only in vid, name and colour chip, so each
// such kind is parsed once per list build and cloned: parsing the heads of tens of thousands of
// objects as text would hold the page for seconds.
function ClosedRows() {
  this.kinds = new Map();
}

ClosedRows.prototype.kind = function (item, visible) {
  var key = typeof item.type + ':' + String(item.type) + ':' + visible;
  if (!this.kinds.has(key)) {
    var holder = document.createElement('ul');
    holder.innerHTML = rowStart({ type: item.type }) + head({ type: item.type, visible: visible }) + '<div class="body"></div></li>';
    this.kinds.set(key, holder.firstElementChild);
  }
  return this.kinds.get(key);
};

// Completes an object from its type's defaults; the list does so for every object when it is built.
ClosedRows.prototype.complete = function (item) {
  if (isRecord(item)) completeFromDefault(item);
};

// The row element of a completed object, or null for an entry that is no object.
ClosedRows.prototype.row = function (item) {
  if (!isRecord(item)) return null;
  var visible = item.visible !== false;
  var row = this.kind(item, visible).cloneNode(true);
  var vid = item.vid === undefined || item.vid === null ? '' : String(item.vid);
  var name = object.shownName(item.name === undefined || item.name === null ? '' : String(item.name));
  var chip = headChip(item);
  // The head's parts in their fixed order: eye (holding the checkbox), type icon, title, pencil, chip.
  var parts = row.firstElementChild.children;
  row.setAttribute('data-vid', vid);
  parts[0].lastElementChild.setAttribute('data-vid', vid);
  parts[2].setAttribute('title', name);
  parts[2].textContent = name;
  var colour = parts[4];
  colour.setAttribute('data-color', chip.member);
  colour.setAttribute('style', 'background:' + chip.background + ';');
  // A mark of the object's last build stands under the head, as in a row built whole.
  var build = object.buildMarkKind(vid);
  if (build) {
    row.setAttribute('data-build', build);
    row.firstElementChild.insertAdjacentHTML('afterend', object.buildMarkHtml(vid));
  }
  return row;
};

// Makes the body of a row built closed, from the object as the document now holds it; a row that
// has its body, or whose object is gone, stays as it is. Returns the row.
object.ensureRowBody = function (row) {
  var body = row && row.lastElementChild;
  if (!body || !body.classList.contains('body') || body.firstElementChild) return row;
  var ctx = QUVO3D.get(row);
  var documentValue = ctx ? object.tabDocument(ctx) : null;
  var item = documentValue ? object.findObject(documentValue, row.getAttribute('data-vid')) : null;
  if (!isRecord(item)) return row;
  body.innerHTML = bodyMarkup(item, ctx);
  call('QUVO3D.panel.object.initExpressionInputs', body, { activate: false });
  return row;
};

object.hasRowBody = function (row) {
  var body = row && row.lastElementChild;
  return !!body && body.classList.contains('body') && body.firstElementChild !== null;
};

generate.input = input;
generate.ClosedRows = ClosedRows;
generate.getLabelClassAndContent = getLabelClassAndContent;
object.generate = generate;

// ---- the head's clicks ----

object.typeIconClick = function (typeIcon) {
  var head = typeIcon.closest('.head');
  var eye = head ? head.querySelector('.visibility-icon') : null;
  if (eye) eye.click();
};

// The colour chip opens the row's colour (a parameter's value), selecting the row first.
object.colorChipClick = function (chip) {
  var row = chip.closest('.item');
  if (!row) return;
  if (!row.classList.contains('active')) object.setActiveItem(row.getAttribute('data-vid'), { root: row.parentNode });
  object.onselect(chip);
  var target = object.findBarButton(row, row.getAttribute('data-type') === 'parameter' ? 'value' : 'color');
  if (target) target.click();
};
