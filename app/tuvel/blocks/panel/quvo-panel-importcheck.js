// What an imported file brings: `QUVO3D.panel.importCheck.problemOf(kind, content)` tells, before
// anything is added, why a file would bring nothing the view can show, and `refuse(name, reason)`
// tells the user so through the page's notice. Every road that brings files in (a drop, the import
// menu, the attachment pickers' uploads) asks here, so that a file that yields nothing leaves the
// project as it was (no attachment and no empty object behind) and the user reads why.
//
// Kinds are the attachment file types ("quvo" with the file's text, the others with their base64
// content), or null for a file whose type the program does not know. A project is read by
// `QUVO3D.projectText`; an STL must hold a triangle the reader can use (`QUVO3D.hasStlTriangles`); a
// drawing must draw an area (`QUVO3D.engrave.svgProblem`, which also tells what it holds instead).
// Fonts and pictures are taken as they come. The reasons are the user's language's
// (`QUVO3D.locale.text`), with German defaults.
//
// Pure logic apart from the notice, which is looked up when a file is refused; loads in Node.

var globalScope = typeof window !== 'undefined' ? window : typeof self !== 'undefined' ? self : globalThis;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});

// The text of each reason in the user's language.
var REASON_TEXTS = {
  unsupported: function (text) { return text('import.unsupported', 'dieser Dateityp kann nicht importiert werden'); },
  noTriangles: function (text) { return text('import.noTriangles', 'die STL-Datei enthält keine lesbaren Dreiecke'); },
  noClosedShapes: function (text) { return text('import.noClosedShapes', 'die Zeichnung enthält keine geschlossenen Formen, nur offene Pfade oder Linien'); },
  noShapes: function (text) { return text('import.noShapes', 'die Zeichnung enthält keine Formen (Texte, Bilder und Verweise werden nicht übernommen)'); },
  notSvg: function (text) { return text('import.notSvg', 'die Datei ist keine lesbare SVG-Zeichnung'); },
};
var REASONS = Object.keys(REASON_TEXTS);

// The reason of each of the drawing's problems (`QUVO3D.engrave.svgProblem`).
var DRAWING_REASONS = { onlyOpenFigures: 'noClosedShapes', noShapes: 'noShapes', notSvg: 'notSvg' };

function importReasonText(reason) {
  var reasonText = Object.prototype.hasOwnProperty.call(REASON_TEXTS, reason) ? REASON_TEXTS[reason] : REASON_TEXTS.unsupported;
  return reasonText(QUVO3D.locale.text);
}

function isStl(kind) {
  return kind === 'model/stl' || kind === 'application/sla';
}

// {reason, detail} of a file that would bring nothing, or null when it brings something.
function problemOf(kind, content) {
  if (kind === null || kind === undefined) return { reason: importReasonText('unsupported') };
  if (kind === 'quvo') {
    var read = QUVO3D.projectText.read(content);
    return read.ok ? null : { reason: read.text, detail: read.detail };
  }
  if (isStl(kind) && !QUVO3D.hasStlTriangles(content)) return { reason: importReasonText('noTriangles') };
  if (kind === 'image/svg+xml') {
    var drawing = QUVO3D.engrave.svgProblem(content);
    if (drawing) return { reason: importReasonText(DRAWING_REASONS[drawing]) };
  }
  return null;
}

function refusalText(name, reason) {
  return QUVO3D.locale.text('import.refused', '„{name}“ wurde nicht importiert ({reason}).', { name: name, reason: reason });
}

// Tells the user that the file was not imported, and why; the console gets the details.
function refuse(name, problem) {
  var text = refusalText(name, problem.reason);
  console.warn('[QUVO3D.panel] ' + text + (problem.detail ? ' ' + problem.detail : ''));
  if (QUVO3D.notice && typeof QUVO3D.notice.show === 'function') QUVO3D.notice.show(text);
  return text;
}

panel.importCheck = {
  REASONS: REASONS,
  reasonText: importReasonText,
  problemOf: problemOf,
  refusalText: refusalText,
  refuse: refuse,
};
