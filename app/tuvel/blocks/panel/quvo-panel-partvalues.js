// The part values of an included project: one number field per important parameter of the project
// that an "includepart" row includes, most important first, each overriding that parameter's value
// for this inclusion only. Building the sub-panel realigns the stored values to the project's
// current parameters (a parameter added, removed or re-ranked inside it moves its value along).
//
// A field commits on its own (`updatePartvalue`, also the numeric keypad's commit for such fields):
// one write of the value and of the parameter it stands for, then the included part is rebuilt.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var object = QUVO3D.panel.object;

var call = QUVO3D.utils.callIfFunction;
var VIEW_RESOLUTION = 32;

function esc(value) {
  return QUVO3D.utils.escHtml(value);
}

function note(text) {
  return '<div class="partvalues-note" style="padding:10px;color:var(--text-secondary);">' + esc(text) + '</div>';
}

function includedProject(documentValue, vid) {
  var found = call('QUVO3D.csgOps.findAttachment', documentValue, vid, 'quvo');
  return found && found.content && typeof found.content === 'object' && !Array.isArray(found.content) ? found.content : null;
}

function ownValue(parameter) {
  var value = parameter.value;
  return value && typeof value === 'object' && value.value !== undefined && value.value !== null ? value.value : 0;
}

function iconKey(parameter) {
  var info = parameter.info;
  return info && typeof info.icon === 'string' && info.icon !== '' ? info.icon : undefined;
}

function fields(documentValue, owner) {
  if (typeof owner.attachmentVid !== 'string' || owner.attachmentVid === '') return note('Kein QUVO ausgewählt');
  var nested = includedProject(documentValue, owner.attachmentVid);
  if (!nested) return note('QUVO nicht gefunden');
  var synced = QUVO3D.utils.syncPartvalues(owner, nested);
  if (synced.changed) {
    owner.partvalues = synced.values;
    owner.partvalueVids = synced.vids;
    documentValue.lastmodify = Date.now();
  }
  var parameters = QUVO3D.utils.getImportantParams(nested);
  if (parameters.length === 0) return note('Keine wichtigen Parameter');
  return parameters.map(function (parameter, index) {
    var stored = synced.values[index];
    var shown = stored === null || stored === undefined ? ownValue(parameter) : stored;
    return object.generate.partvalueinput(index, shown, parameter.name, owner.vid, documentValue, iconKey(parameter), parameter.vid);
  }).join('');
}

object.generate.partvalues = function (key, value, label, vid, ctx, documentValue) {
  var file = documentValue || object.tabDocument(ctx || null);
  var owner = file ? object.findObject(file, vid) : null;
  return '<div class="subpanel param" data-sub="' + esc(key) + '" style="display:none;">' +
    (owner ? fields(file, owner) : note('Kein QUVO ausgewählt')) + '</div>';
};

// `typed` is the text to commit in place of the field's own (a refused field going back).
object.updatePartvalue = function (input, typed) {
  var scope = input ? object.elementObject(input) : null;
  var index = input ? input.getAttribute('data-index') : null;
  if (!scope || index === null || !/^\d+$/.test(index)) return;
  if (typed === undefined && object.isRefusedNumber(input)) return;
  var owner = scope.item;
  if (!Array.isArray(owner.partvalues)) owner.partvalues = [];
  var source = typed === undefined ? input.value : typed;
  var text = String(source === undefined || source === null ? '' : source).trim();
  if (text === '' || !QUVO3D.parameter.isTypedValue(text)) return;
  input.setAttribute('data-value', text);
  var value = text.charAt(0) === '=' ? text : parseFloat(object.normalizeDecimalText(text));
  QUVO3D.tabfile.updateobject(scope.ctx, owner.vid, 'partvalues.' + index, value);
  var parameterVid = input.getAttribute('data-paramvid');
  if (parameterVid !== null) QUVO3D.tabfile.updateobject(scope.ctx, owner.vid, 'partvalueVids.' + index, parameterVid);
  if (owner.type === 'includepart') call('QUVO3D.async.requestView', scope.documentValue, owner.vid, VIEW_RESOLUTION);
  object.sendChangeMessage(scope.ctx, owner.vid, 'partvalues', owner.partvalues);
};
