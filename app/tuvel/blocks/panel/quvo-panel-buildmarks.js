// The row's word on what its object's build gave, where the 3D view alone would show nothing: the
// object came out empty, it could not be built (with the reason), or it was built but lies outside
// what the camera shows. `QUVO3D.panel.buildMarks.set(vid, kind, text)` marks the row ("empty",
// "failed" or "outside"), `clear(vid)` takes the mark away once the object is shown, `clearAll()`
// forgets every mark when another document opens. The marks outlive a rebuild of the list: a row is
// built with its object's mark (`buildMarkHtml`). A whole-document export names the objects it
// leaves out from the same marks (`leftOutText`).
//
// The mark is a line of its own right below the row's head, read out by screen readers as a
// status; texts go in as text, never as markup.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var KINDS = ['empty', 'failed', 'outside'];

// vid -> {kind, text}
var marks = new Map();

function prefixOf(kind) {
  if (kind === 'empty') return QUVO3D.locale.text('marks.empty', 'Leer');
  if (kind === 'failed') return QUVO3D.locale.text('marks.failed', 'Nicht erzeugt');
  return QUVO3D.locale.text('marks.outside', 'Nicht im Blick');
}

function lineText(mark) {
  return '⚠ ' + prefixOf(mark.kind) + ': ' + mark.text;
}

function markElement(row) {
  var children = row ? row.children : [];
  for (var i = 0; i < children.length; i++) {
    if (children[i].classList.contains('build-mark')) return children[i];
  }
  return null;
}

// Shows the vid's mark on every row of the page that stands for the object, or takes it away.
function showOn(vid) {
  var mark = marks.get(vid);
  object.listRowsOf(document.getElementById('elementList'), vid).forEach(function (row) {
    var element = markElement(row);
    if (!mark) {
      if (element) element.remove();
      row.removeAttribute('data-build');
      return;
    }
    if (!element) {
      element = document.createElement('div');
      element.className = 'build-mark';
      element.setAttribute('role', 'status');
      var head = row.querySelector('.head');
      row.insertBefore(element, head ? head.nextSibling : row.firstChild);
    }
    element.textContent = lineText(mark);
    row.setAttribute('data-build', mark.kind);
  });
}

panel.buildMarks = {
  set: function (vid, kind, text) {
    if (typeof vid !== 'string' || KINDS.indexOf(kind) === -1) return;
    marks.set(vid, { kind: kind, text: String(text === undefined || text === null ? '' : text) });
    showOn(vid);
  },
  clear: function (vid) {
    if (!marks.has(vid)) return;
    marks.delete(vid);
    showOn(vid);
  },
  clearAll: function () {
    var vids = Array.from(marks.keys());
    marks.clear();
    vids.forEach(showOn);
  },
  get: function (vid) {
    var mark = marks.get(vid);
    return mark ? { kind: mark.kind, text: mark.text } : null;
  },
};

// The objects of the document that a whole-document export leaves out, as the view found them: the
// shown (visible, not parameter) objects whose build came out empty or failed. {vid, name, kind,
// text} in document order.
panel.buildMarks.leftOut = function (documentValue) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  return objects.filter(function (item) {
    var mark = item && item.visible !== false && item.type !== 'parameter' ? marks.get(item.vid) : null;
    return mark && (mark.kind === 'empty' || mark.kind === 'failed');
  }).map(function (item) {
    var mark = marks.get(item.vid);
    var name = typeof item.name === 'string' && item.name !== '' ? item.name : String(item.vid);
    return { vid: item.vid, name: name, kind: mark.kind, text: mark.text };
  });
};

// The notice line that names what an export leaves out; null when it leaves out nothing.
panel.buildMarks.leftOutText = function (documentValue) {
  var missing = panel.buildMarks.leftOut(documentValue);
  if (missing.length === 0) return null;
  var names = missing.map(function (entry) {
    return entry.kind === 'empty' ? QUVO3D.locale.text('marks.leftOutEmpty', '„{name}“ (leer)', { name: entry.name }) :
      QUVO3D.locale.text('marks.leftOutFailed', '„{name}“ (nicht erzeugt: {reason})', { name: entry.name, reason: entry.text });
  });
  return QUVO3D.locale.text('marks.leftOut', 'Im Export fehlen: {names}', { names: names.join(', ') });
};

// The mark line of a row being built, or the empty text.
object.buildMarkHtml = function (vid) {
  var mark = marks.get(vid);
  if (!mark) return '';
  return '<div class="build-mark" role="status">' + QUVO3D.utils.escHtml(lineText(mark)) + '</div>';
};

object.buildMarkKind = function (vid) {
  var mark = marks.get(vid);
  return mark ? mark.kind : null;
};
