// The preview mode `QUVO3D.panel.preview`: the object list and the attachments panel give way to the
// project's important parameters, each with a slider, a text field or a number field with steppers,
// and the 3D view shows the whole project as one mesh ("_preview_") built from a private copy of
// the document. Values changed here go into the copy only; leaving the mode throws it away and
// gives every mesh of the view the visibility it had on entering.
//
// Slider drags fire many input events: each one writes its value into the copy, and one flag with
// one animation frame turns all of a frame's changes into a single request, made with the latest
// values. Which parameters are listed, the slider ranges, the mesh colour and the fragment marker
// follow the rules of quvo-panel-preview-rules.js. Texts of the copy go into the markup escaped.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var rules = panel.previewRules;
var call = QUVO3D.utils.callIfFunction;

var WHOLE_DOCUMENT = '_all_';
var PREVIEW_MESH = '_preview_';
var RESOLUTION = 32;
var DOWNLOAD_AIM = 'download!preview';
var INPUT_HANDLER = 'QUVO3D.panel.preview.onSliderChange(this);';

var preview = (panel.preview = {
  isActive: false,
  previewFile: null,
  originalVisibilities: new Map(),
  mostImportantColor: rules.DEFAULT_COLOR,
  autoOpenFromUrl: false,
  _previewRafPending: false,
});

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function attribute(name, value) {
  return ' ' + name + '="' + esc(value) + '"';
}

function tabNode() {
  return document.querySelector('[data-quvo3d-tab]');
}

function contextOf(node) {
  return {
    app: node.getAttribute('data-quvo3d-app'),
    tabid: node.getAttribute('data-quvo3d-tab'),
    tabs: node.getAttribute('data-quvo3d-tabs'),
    tabnode: node,
  };
}

function openDocument(ctx) {
  var tab = ctx ? QUVO3D.utils.getTabFromCtx(ctx) : null;
  return tab && tab.file ? tab.file : null;
}

function setDisplay(id, display) {
  var element = document.getElementById(id);
  if (element) element.style.display = display;
}

function updateNeighbours() {
  call('QUVO3D.ui.updateResetRowVisibility');
  call('QUVO3D.threem.updateMoveUi');
}

// ---- markup ----

// A stepper of the number field: `data-step` is what one press adds; from the keyboard, one Enter
// or Space is one step, as on the panel's steppers.
function stepper(text, step) {
  return '<span role="button" tabindex="0"' + attribute('data-step', step) +
    ' onclick="QUVO3D.panel.object.stepperClick(this, event);" onmousedown="QUVO3D.panel.preview.stepperPress(this, event);"' +
    ' onmouseup="QUVO3D.panel.preview.stepperRelease(this);" onmouseleave="QUVO3D.panel.preview.stepperRelease(this);">' +
    esc(text) + '</span>';
}

function valueText(record) {
  return record && record.value !== undefined && record.value !== null ? String(record.value) : '0';
}

function nameOf(item) {
  return item.name === undefined || item.name === null ? '' : String(item.name);
}

function sliderInput(item) {
  var range = rules.sliderRange(item.value, preview.previewFile);
  return '<input type="range"' + attribute('aria-label', nameOf(item)) + attribute('min', range.min) + attribute('max', range.max) + ' step="0.1"' +
    attribute('value', range.value) + attribute('data-vid', item.vid) + ' oninput="' + INPUT_HANDLER + '">';
}

function textInput(item) {
  return '<div class="param label-left"><input type="text" class="input param-input"' + attribute('aria-label', nameOf(item)) +
    attribute('value', valueText(item.value)) +
    attribute('data-vid', item.vid) + ' oninput="' + INPUT_HANDLER + '"></div>';
}

function numberInput(item) {
  var editable = call('QUVO3D.ui.isdestop') === true;
  return '<div class="param label-left" style="padding: 0;" data-arrows>' +
    '<div class="obj-input-buttons-left">' + stepper('+0.1', 0.1) + stepper('-0.1', -0.1) + '</div>' +
    '<input type="number" inputmode="none" class="input param-input obj-input"' + (editable ? '' : ' readonly') +
      attribute('aria-label', nameOf(item)) + attribute('value', valueText(item.value)) + attribute('data-vid', item.vid) + ' oninput="' + INPUT_HANDLER + '"' +
      ' ontouchend="QUVO3D.numpad.handleTouchEnd(this, event);" ondblclick="QUVO3D.panel.object.enableInputEdit(this);">' +
    '<div class="obj-input-buttons">' + stepper('+', 1) + stepper('-', -1) + '</div>' +
  '</div>';
}

preview.generateItem = function (item) {
  var info = item.info || {};
  var style = info.inputstyle;
  var input = style === 'slider' ? sliderInput(item) : style === 'text' ? textInput(item) : numberInput(item);
  var icon = info.icon && typeof QUVO3D.icon === 'function' ? QUVO3D.icon(info.icon) : '';
  return '<div class="preview-item"' + attribute('data-vid', item.vid) + '>' +
    '<div class="preview-header"><span class="preview-icon">' + icon + '</span>' +
      '<span class="preview-name">' + esc(nameOf(item)) + '</span></div>' +
    '<div class="preview-input">' + input + '</div>' +
  '</div>';
};

preview.generate = function (ctx) {
  var documentValue = openDocument(ctx);
  if (!documentValue) return '';
  return rules.importantParameters(documentValue).map(preview.generateItem).join('');
};

var DOWNLOAD_BUTTON = '<div style="padding: 8px;"><button type="button" class="preview-download-btn"' +
  ' onclick="QUVO3D.panel.preview.downloadPreviewFile();">Download low STL</button></div>';

// ---- steppers: ±1 repeats every 100 ms, ±0.1 every 250 ms, both from 500 ms after the press ----

preview.stepperPress = function (button, event) {
  if (event && event.button !== undefined && event.button !== 0) return;
  if (event) event.preventDefault();
  var field = button.parentNode ? button.parentNode.parentNode : null;
  var input = field ? field.querySelector('.obj-input') : null;
  var step = Number(button.getAttribute('data-step'));
  if (!input || !isFinite(step) || step === 0) return;
  var ui = QUVO3D.ui;
  ui.incrementInput(input, step);
  if (Math.abs(step) >= 1) ui.startContinuousIncrement(button, input, step);
  else ui.startContinuousIncrement10(button, input, step > 0 ? 1 : -1, Math.abs(step));
};

preview.stepperRelease = function (button) {
  QUVO3D.ui.stopContinuousIncrement(button);
};

// ---- entering and leaving ----

preview.generatePreview = function () {
  if (!preview.previewFile) return;
  call('QUVO3D.async.requestView', preview.previewFile, WHOLE_DOCUMENT, RESOLUTION);
};

// The mesh of the whole copy, from whichever road built it, in the most important parameter's
// colour. It is shown only while the preview is open: a build that ends after leaving must not
// bring the preview's mesh back over the document.
preview.showMesh = function (meshes) {
  if (!preview.isActive) return;
  meshes.colorMesh.userData.previewColor = preview.mostImportantColor;
  call('QUVO3D.threem.addCSGObject', PREVIEW_MESH, meshes, 1);
};

preview.downloadPreviewFile = function () {
  if (!preview.previewFile) return;
  call('QUVO3D.async.generate', preview.previewFile, WHOLE_DOCUMENT, DOWNLOAD_AIM, RESOLUTION);
};

// A second entry while active would remember the hidden state as the original one, and leaving
// would then keep every object hidden: it is refused.
preview.enter = function (ctx) {
  if (preview.isActive) return;
  var documentValue = openDocument(ctx);
  if (!documentValue) return;
  var meshes = call('QUVO3D.threem.getObjectMap');
  preview.originalVisibilities = new Map();
  if (meshes) {
    meshes.forEach(function (mesh, vid) {
      preview.originalVisibilities.set(vid, mesh.visible !== false);
      QUVO3D.threem.setObjectVisibility(vid, false);
    });
  }
  preview.previewFile = JSON.parse(JSON.stringify(documentValue));
  preview.mostImportantColor = rules.meshColor(preview.previewFile);
  preview.generatePreview();
  preview.isActive = true;
  updateNeighbours();
};

function dropFragmentMarker() {
  var fragment = window.location.hash;
  if (rules.hasMarker(fragment)) window.location.hash = rules.withoutMarker(fragment);
}

preview.exit = function () {
  if (!preview.isActive) return;
  call('QUVO3D.threem.removeObject', PREVIEW_MESH);
  preview.originalVisibilities.forEach(function (visible, vid) {
    call('QUVO3D.threem.setObjectVisibility', vid, visible);
  });
  preview.originalVisibilities = new Map();
  preview.previewFile = null;
  preview.isActive = false;
  updateNeighbours();
  dropFragmentMarker();
};

preview.toggle = function () {
  var list = document.getElementById('preview-list');
  var node = tabNode();
  if (!list || !node) return;
  var ctx = contextOf(node);
  if (list.style.display === 'none' || list.style.display === '') {
    setDisplay('elementList', 'none');
    setDisplay('attachments-panel', 'none');
    list.style.display = 'block';
    list.innerHTML = preview.generate(ctx) + DOWNLOAD_BUTTON;
    preview.enter(ctx);
    if (!rules.hasMarker(window.location.hash)) window.location.hash = window.location.hash.replace(/^#/, '') + '&preview';
    return;
  }
  setDisplay('elementList', '');
  setDisplay('attachments-panel', '');
  preview.exit();
  list.style.display = 'none';
};

// ---- value changes ----

function findParameter(file, vid) {
  var objects = Array.isArray(file.objects) ? file.objects : [];
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid && objects[i].type === 'parameter') return objects[i];
  }
  return null;
}

function inputVid(input) {
  var vid = input.getAttribute('data-vid');
  if (vid !== null) return vid;
  var item = input.closest('.preview-item');
  return item ? item.getAttribute('data-vid') : null;
}

// A text that is no number or formula changes nothing (quvo-panel-numbers.js); `typed` is the text
// to take in place of the field's own (a refused field going back).
// The value of the copy's parameter that a field of the list edits, or undefined.
preview.valueOf = function (input) {
  var parameter = input && preview.previewFile ? findParameter(preview.previewFile, inputVid(input)) : null;
  return parameter && parameter.value && typeof parameter.value === 'object' ? parameter.value.value : undefined;
};

preview.onSliderChange = function (input, typed) {
  if (!input) return;
  var vid = inputVid(input);
  if (!preview.isActive || !preview.previewFile) return;
  if (typed === undefined && QUVO3D.utils.callIfFunction('QUVO3D.panel.object.isRefusedNumber', input) === true) return;
  var text = String(typed === undefined ? input.value : typed).trim();
  if (!QUVO3D.parameter.isTypedValue(text)) return;
  var parameter = findParameter(preview.previewFile, vid);
  if (parameter) {
    if (!parameter.value || typeof parameter.value !== 'object') parameter.value = {};
    parameter.value.value = text.charAt(0) === '=' ? text : parseFloat(panel.object.normalizeDecimalText(text));
  }
  if (preview._previewRafPending) return;
  preview._previewRafPending = true;
  window.requestAnimationFrame(function () {
    preview._previewRafPending = false;
    preview.generatePreview();
  });
};
