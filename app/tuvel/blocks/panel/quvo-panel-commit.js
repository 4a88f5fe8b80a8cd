// The one commit of every row widget, `QUVO3D.panel.oninput`: it writes the field's value into the
// open document through the coupling table's document write, re-commits the formula fields that
// name an edited parameter (the cascade), and then sends one change message through the coupling
// table, which asks the generation queue for the object and everything built from it. Commits come
// on every input event; the queue coalesces them per object.
//
// Number fields also accept a decimal comma: the page-wide comma filter rewrites typed and pasted
// commas where the field reports a selection, and the commit normalises whatever still holds one.
// A number field that is empty commits nothing; one whose text is no number is refused as a whole
// (quvo-panel-numbers.js), and commits nothing while it is.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var panel = (QUVO3D.panel = QUVO3D.panel || {});
var object = panel.object;

var call = QUVO3D.utils.callIfFunction;

function isNumberInput(element) {
  return element.tagName === 'INPUT' && element.type === 'number';
}

function isCheckbox(element) {
  return element.tagName === 'INPUT' && element.type === 'checkbox';
}

function coupling(ctx) {
  var app = QUVO3D.utils.getAppFromCtx(ctx);
  return app && app.prozessconnect ? app.prozessconnect : null;
}

// One commit of a field: {vid, key, text} and, when the field is on the screen, its `element`.
function fieldCommit(vid, key, text, element) {
  return { vid: vid, key: key, text: text, element: element || null };
}

function fieldId(vid, key) {
  return vid + '\n' + key;
}

function report(ctx, connect, commit) {
  if (!connect || !connect.editor || !ctx) return;
  call(connect.editor.updateobject, {
    app: ctx.app, tabid: ctx.tabid, apps: ctx.apps, tabs: ctx.tabs, tabnode: ctx.tabnode,
    vid: commit.vid, key: commit.key, value: commit.text,
  });
}

// What a field's row shows of a commit beyond the field: a new name in its head; a new copy mode
// of a merge2d rebuilds the list and opens the size sub-panel again with the mode's fields.
function afterCommit(ctx, commit) {
  if (commit.key === 'size.copies') {
    call('QUVO3D.panel.refresh', ctx);
    var rebuilt = object.findRow(object.tabNodeOf(ctx), commit.vid);
    var sizeButton = object.findBarButton(rebuilt, 'size');
    if (sizeButton) sizeButton.click();
    return;
  }
  var row = commit.element ? commit.element.closest('.item') : null;
  if (commit.key === 'name' && row) {
    var title = row.querySelector('.head .title');
    if (title) title.textContent = object.shownName(commit.text === null ? '' : commit.text);
  }
}

panel.oninput = function (element, cascade) {
  if (!element || !element.getAttribute) return;
  var row = element.closest('.item');
  if (!cascade && row) object.markRowActive(row);

  // An empty number field keeps its last committed text as its data value; a refused one too.
  if (isNumberInput(element) && (element.value === '' || object.isRefusedNumber(element))) return;
  if (element.value !== undefined && element.value !== null) element.setAttribute('data-value', String(element.value));
  var text = element.getAttribute('data-value');
  if (isNumberInput(element) && text !== null && text.indexOf(',') !== -1) {
    text = object.normalizeDecimalText(text);
    element.setAttribute('data-value', text);
  }
  var ctx = QUVO3D.get(element);
  var connect = coupling(ctx);
  if (isCheckbox(element)) {
    text = element.checked ? 'true' : 'false';
    element.setAttribute('data-value', text);
  }
  if (isNumberInput(element) && text === null) return;

  var commit = fieldCommit(element.getAttribute('data-vid'), element.getAttribute('data-key'), text, element);
  commitWithCascade(ctx, connect, commit, false);
  afterCommit(ctx, commit);
};

// Commits `text` for the element's field as if the field held it, leaving what the field shows as
// it is (a refused field going back to the value it had before the edit).
panel.oninput.commitText = function (element, text) {
  if (!element || !element.getAttribute) return;
  var ctx = QUVO3D.get(element);
  element.setAttribute('data-value', text);
  commitWithCascade(ctx, coupling(ctx), fieldCommit(element.getAttribute('data-vid'), element.getAttribute('data-key'), text), false);
};

// After a parameter's write: every text field whose committed text names the parameter is
// committed again (`commitWithCascade`); true when the element's object is a parameter.
panel.oninput.isparameter = function (element, ctx) {
  if (!ctx || !element) return false;
  var commit = fieldCommit(element.getAttribute('data-vid'), element.getAttribute('data-key'), element.getAttribute('data-value'), element);
  return commitWithCascade(ctx, coupling(ctx), commit, true);
};

// ---- the parameter cascade ----

// What one cascade looks up again and again, made once when it first needs it: the objects by vid,
// the rows by vid, and for each vid the text fields (of every row, built or not) that name it.
function CascadeScope(ctx) {
  this.ctx = ctx;
  this.documentValue = ctx ? object.tabDocument(ctx) : null;
  this.objects = null;
  this.users = null;
  this.rows = null;
}

// The vids named by placeholders "{{vid}}" in a text (a placeholder with a digit count names
// "vid|digits", which is another text).
function namedVids(text) {
  var vids = [];
  for (var at = text.indexOf('{{'); at !== -1; at = text.indexOf('{{', at + 1)) {
    var end = text.indexOf('}}', at + 2);
    if (end === -1) break;
    var inner = text.substring(at + 2, end);
    if (inner !== '' && inner.indexOf('}') === -1) vids.push(inner);
  }
  return vids;
}

CascadeScope.prototype.objectOf = function (vid) {
  if (!this.objects) {
    this.objects = new Map();
    var objects = this.documentValue ? this.documentValue.objects : [];
    for (var i = 0; i < objects.length; i++) {
      if (objects[i] && !this.objects.has(objects[i].vid)) this.objects.set(objects[i].vid, objects[i]);
    }
  }
  return this.objects.get(vid) || null;
};

// The fields naming `vid`, in the list's order (newest row first, each row's fields in order).
CascadeScope.prototype.usersOf = function (vid) {
  if (!this.users) {
    var users = (this.users = new Map());
    var objects = this.documentValue ? this.documentValue.objects : [];
    for (var i = objects.length - 1; i >= 0; i--) {
      var item = objects[i];
      if (!item || typeof item !== 'object') continue;
      object.rowTextFields(item).forEach(function (field) {
        var text = String(field.value);
        namedVids(text).forEach(function (named) {
          if (!users.has(named)) users.set(named, []);
          users.get(named).push(fieldCommit(item.vid, field.key, text));
        });
      });
    }
  }
  return this.users.get(vid) || [];
};

CascadeScope.prototype.rowOf = function (vid) {
  if (!this.rows) {
    this.rows = new Map();
    var list = this.ctx && this.ctx.tabnode ? this.ctx.tabnode.querySelector('#elementList') : null;
    var rows = list ? list.children : [];
    for (var i = 0; i < rows.length; i++) {
      var rowVid = rows[i].getAttribute('data-vid');
      if (rowVid !== null && !this.rows.has(rowVid)) this.rows.set(rowVid, rows[i]);
    }
  }
  return this.rows.get(vid) || null;
};

// The text field of a built row that carries the key and names the reference, or null.
function shownField(row, key, reference) {
  var fields = row.querySelectorAll('.input[type="text"]');
  for (var i = 0; i < fields.length; i++) {
    var value = fields[i].getAttribute('data-value');
    if (fields[i].getAttribute('data-key') === key && value !== null && value.indexOf(reference) !== -1) return fields[i];
  }
  return null;
}

// The fields to commit again after a write: none unless the object is a parameter; then every
// text field naming it, from its row when the row has its body (the field commits what it holds),
// else from the document (the row reads the document when it is built).
function cascadeOf(scope, commit) {
  var item = scope.objectOf(commit.vid);
  if (!item || item.type !== 'parameter') return [];
  var reference = '{{' + commit.vid + '}}';
  var commits = [];
  scope.usersOf(commit.vid).forEach(function (user) {
    if (user.text.indexOf(reference) === -1) return;
    var row = scope.rowOf(user.vid);
    if (!row || !object.hasRowBody(row)) {
      commits.push(fieldCommit(user.vid, user.key, user.text));
      return;
    }
    var field = shownField(row, user.key, reference);
    if (field) commits.push(fieldCommit(user.vid, user.key, null, field));
  });
  return commits;
}

// Writes the commit (unless `alreadyWritten`) and reports it after the cascade it starts; returns
// whether its object is a parameter. A re-committed field of another parameter cascades in turn;
// each field is committed at most once, so parameters naming each other in a circle end it. The
// cascade nests depth-first as calls would, on a stack of its own, so that a chain of thousands of
// parameters does not exhaust the script's.
function commitWithCascade(ctx, connect, first, alreadyWritten) {
  var scope = new CascadeScope(ctx);
  var visited = new Set([fieldId(first.vid, first.key)]);
  var stack = [{ commit: first, written: alreadyWritten, next: null, at: 0 }];
  while (stack.length > 0) {
    var top = stack[stack.length - 1];
    if (!top.written) {
      if (connect && connect.tabfile) call(connect.tabfile.updateobject, ctx, top.commit.vid, top.commit.key, top.commit.text);
      top.written = true;
    }
    if (top.next === null) top.next = cascadeOf(scope, top.commit);
    if (top.at < top.next.length) {
      var user = top.next[top.at++];
      var id = fieldId(user.vid, user.key);
      if (visited.has(id)) continue;
      visited.add(id);
      if (user.element) {
        user.text = String(user.element.value);
        user.element.setAttribute('data-value', user.text);
      }
      stack.push({ commit: user, written: false, next: null, at: 0 });
      continue;
    }
    stack.pop();
    if (stack.length === 0) break;
    report(ctx, connect, top.commit);
    if (top.commit.element) afterCommit(ctx, top.commit);
  }
  if (!alreadyWritten) report(ctx, connect, first);
  var item = scope.objectOf(first.vid);
  return item !== null && item.type === 'parameter';
}

// ---- the decimal comma of number fields ----

function replaceSelection(input, text) {
  var start = input.selectionStart;
  var end = input.selectionEnd;
  if (typeof start !== 'number' || typeof end !== 'number') return false;
  input.value = input.value.substring(0, start) + text + input.value.substring(end);
  var caret = start + text.length;
  input.setSelectionRange(caret, caret);
  return true;
}

// Number inputs report no selection in most engines (reading it throws); then the commit's own
// normalisation is what applies.
function hasSelection(input) {
  try {
    return typeof input.selectionStart === 'number';
  } catch (error) {
    return false;
  }
}

object.initNumberCommaNormalization = function () {
  if (object._numberCommaNormalization) return;
  object._numberCommaNormalization = true;
  document.addEventListener('beforeinput', function (event) {
    var input = event.target;
    if (!input || input.tagName !== 'INPUT' || input.type !== 'number') return;
    var data = event.data;
    // A paste carries its text in the transfer rather than in `data`.
    if (data === null && event.dataTransfer) data = event.dataTransfer.getData('text/plain');
    if (typeof data !== 'string' || data.indexOf(',') === -1) return;
    var result;
    if (event.inputType === 'insertText') {
      result = data.replace(/,/g, '.');
    } else if (event.inputType === 'insertFromPaste' || event.inputType === 'insertReplacementText') {
      result = object.normalizeDecimalText(data);
    } else {
      return;
    }
    if (result === data || !hasSelection(input)) return;
    event.preventDefault();
    if (replaceSelection(input, result)) input.dispatchEvent(new Event('input', { bubbles: true }));
  }, true);
};
