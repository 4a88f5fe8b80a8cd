// The page as a file with a project inside: `QUVO3D.htmlExport.pageWithProject` takes the page's
// markup as captured at start-up and puts the project in place of the built-in template, so that the
// written page opens with that project and can export itself again. The addon region is cut out: the
// exported page runs on the built-in profile and the page's own generation, downloads and inputs.
//
// Every place is found by index and spliced by index (the project's text never passes through a
// replacement pattern, where "$&" or "$'" would mean something). The markers are assembled here at
// run time, so that none of them occurs in the page's own code, and the project's JSON writes every
// "<" as an escape, so that no text of the project can end, open or comment out an element.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var TEMPLATE_SCRIPT_ID = 'quvo-template';
var LT = '<';
var TEMPLATE_OPEN_TAG = LT + 'script id="' + TEMPLATE_SCRIPT_ID + '">';
var SCRIPT_CLOSE_TAG = LT + '/script>';
var ADDON_START = LT + '!--addon-start-->';
var ADDON_END = LT + '!--addon-end-->';
var DOCTYPE = LT + '!DOCTYPE html>';
var TEMPLATE_ASSIGNMENT = 'window.' + 'QUVO3DtemplateJson' + ' = ';

function projectScriptText(documentValue) {
  return JSON.stringify(documentValue).replace(/</g, '\\u003c');
}

function withoutAddons(source) {
  var start = source.indexOf(ADDON_START);
  var end = source.indexOf(ADDON_END);
  if (start === -1 || end === -1 || end < start) return source;
  return source.substring(0, start) + source.substring(end + ADDON_END.length);
}

// A captured `outerHTML` carries no document type; without one a browser renders the page in
// quirks mode.
function withDoctype(source) {
  return /^\s*<!doctype\s/i.test(source) ? source : DOCTYPE + '\n' + source;
}

// → {text} with the whole page, or {error} with the console message when the template's script is
// not there.
function pageWithProject(source, documentValue) {
  var page = withoutAddons(String(source));
  var open = page.indexOf(TEMPLATE_OPEN_TAG);
  if (open === -1) return { error: 'Pattern NOT found in htmlContent!' };
  var contentStart = open + TEMPLATE_OPEN_TAG.length;
  var contentEnd = page.indexOf(SCRIPT_CLOSE_TAG, contentStart);
  if (contentEnd === -1) return { error: ' script NOT found in rest!' };
  var script = '\n' + TEMPLATE_ASSIGNMENT + projectScriptText(documentValue) + ';\n';
  return { text: withDoctype(page.substring(0, contentStart) + script + page.substring(contentEnd)) };
}

QUVO3D.htmlExport = {
  TEMPLATE_OPEN_TAG: TEMPLATE_OPEN_TAG,
  pageWithProject: pageWithProject,
};
