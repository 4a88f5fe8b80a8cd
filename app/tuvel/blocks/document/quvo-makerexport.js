// The maker export `QUVO3D.doc.makerExport`: the buttons of printer, mill, lathe and manufacturer
// rows send the open project as a ".zarni" file to a web service with an HTTP POST, either to the
// upload endpoint that the locale profile configures ("remote") or to the address that the user typed
// into the object itself ("paramUrl"). Every outcome reaches the user as one German alert.
//
// What leaves the program goes only to an absolute http or https address, and only after the user
// has confirmed the destination's host. The fixed endpoint gets no cookies. An answer that is a web
// page (or the page a redirect ends on) is shown over the program in a sandboxed frame of its own:
// no scripts, no access to the program's page, its stored data or the native commands, which the
// shell offers to every frame of a local page.
//
// A request that fails tells nothing of why: a refused connection and a service of another origin
// that does not let the page read its reply look alike. So a failed request is followed by a bare
// request to the same address that sends nothing and needs no readable reply: when that one gets no
// answer either, the file did not leave, and the failure is told as "Upload-Fehler: " or
// "Sende-Fehler: " with the reason; when it gets an answer, the service was there and may have
// taken the file, which is what the user is told. The same holds for a reply whose body cannot be
// read.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var DEFAULT_URL_FIELD = 'sendfile.url';
var ANSWER_PREVIEW_LENGTH = 200;
var HTML_ANSWER = /<(html|!doctype)/i;

function hasOwn(record, key) {
  return Object.prototype.hasOwnProperty.call(record, key);
}

function notHttp() {
  return QUVO3D.locale.text('maker.notHttp', 'Die Adresse muss eine vollständige http- oder https-Adresse sein.');
}

function messageOf(error) {
  return error && error.message !== undefined ? String(error.message) : String(error);
}

function getConfig() {
  var data = QUVO3D.locale ? QUVO3D.locale.data : null;
  return data && Array.isArray(data.makerButtons) ? data.makerButtons : [];
}

function getButtonsForType(type) {
  return getConfig().filter(function (button) {
    return button && Array.isArray(button.types) && button.types.indexOf(type) !== -1;
  });
}

function getButtonDef(key) {
  var buttons = getConfig();
  for (var i = 0; i < buttons.length; i++) {
    if (buttons[i] && buttons[i].key === key) return buttons[i];
  }
  return null;
}

function resolveFieldPath(object, path) {
  var node = object;
  var steps = String(path).split('.');
  for (var i = 0; i < steps.length; i++) {
    if (node === null || typeof node !== 'object' || !hasOwn(node, steps[i])) return undefined;
    node = node[steps[i]];
  }
  return node;
}

// The address as a URL when it is an absolute http or https address, else null.
function httpAddress(text) {
  var address;
  try {
    address = new URL(String(text).trim());
  } catch (error) {
    return null;
  }
  return address.protocol === 'http:' || address.protocol === 'https:' ? address : null;
}

function projectFileName(documentValue) {
  var name = documentValue && typeof documentValue.name === 'string' && documentValue.name !== '' ? documentValue.name : 'zarni3d';
  return name + '.zarni';
}

// The project as it is stored (Expressions unsolved), as a saved file would hold it.
function projectForm(documentValue, fields) {
  var form = new FormData();
  var file = new Blob([QUVO3D.project.savedText(documentValue)], { type: 'application/json' });
  form.append('file', file, projectFileName(documentValue));
  fields.forEach(function (field) { form.append(field[0], field[1]); });
  return form;
}

function confirmDestination(address) {
  return window.confirm(QUVO3D.locale.text('maker.confirm', 'Das Projekt wird an {host} gesendet:\n{address}\n\nFortfahren?', { host: address.host, address: address.href }));
}

function unreadableReply(address, error) {
  return QUVO3D.locale.text('maker.unreadableReply', 'Keine lesbare Antwort von {host} ({reason}). Das Projekt kann trotzdem angekommen sein.',
    { host: address.host, reason: messageOf(error) });
}

function noAnswer(address, error) {
  return QUVO3D.locale.text('maker.noAnswer', 'Keine Verbindung zu {host} ({reason}).', { host: address.host, reason: messageOf(error) });
}

// Resolves with whether anything at the address answers at all.
function answers(address) {
  return Promise.resolve()
    .then(function () { return window.fetch(address.href, { method: 'HEAD', mode: 'no-cors', credentials: 'omit', cache: 'no-store' }); })
    .then(function () { return true; }, function () { return false; });
}

// Posts the form made by `makeForm` and hands the response to `onResponse`. A form that cannot be
// made is told with `failurePrefix`; so is a request that got no answer, while a request or reply
// that failed after the service answered may have delivered the file (see the opening notes).
function post(address, makeForm, init, failurePrefix, onResponse) {
  var form;
  try {
    form = makeForm();
  } catch (error) {
    window.alert(failurePrefix + messageOf(error));
    return Promise.resolve();
  }
  init.method = 'POST';
  init.body = form;
  function unreadable(error) {
    return answers(address).then(function (answered) {
      window.alert(answered ? unreadableReply(address, error) : failurePrefix + noAnswer(address, error));
    });
  }
  return Promise.resolve()
    .then(function () { return window.fetch(address.href, init); })
    .then(function (response) {
      return Promise.resolve().then(function () { return onResponse(response); }).then(null, function (error) {
        window.alert(unreadableReply(address, error));
      });
    }, unreadable);
}

function closeAnswer() {
  var open = document.getElementById('maker-answer');
  if (open) open.remove();
}

// Shows {html} or the page at {url} over the program, in a frame that may run nothing of its own.
function showAnswer(host, content) {
  closeAnswer();
  var overlay = document.createElement('div');
  overlay.id = 'maker-answer';
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  overlay.setAttribute('aria-label', QUVO3D.locale.text('maker.answerFrom', 'Antwort von {host}', { host: host }));
  overlay.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') closeAnswer();
  });
  overlay.style.cssText = 'position:fixed;inset:0;z-index:10000;display:flex;flex-direction:column;background:rgba(0,0,0,0.6);padding:24px;';
  var bar = document.createElement('div');
  bar.style.cssText = 'display:flex;justify-content:space-between;align-items:center;gap:12px;padding:6px 10px;background:#fff;color:#000;';
  var title = document.createElement('span');
  title.textContent = QUVO3D.locale.text('maker.answerFrom', 'Antwort von {host}', { host: host });
  var close = document.createElement('button');
  close.type = 'button';
  close.className = 'maker-answer-close';
  close.textContent = QUVO3D.locale.text('maker.close', 'Schließen');
  close.addEventListener('click', closeAnswer);
  bar.appendChild(title);
  bar.appendChild(close);
  var frame = document.createElement('iframe');
  frame.setAttribute('sandbox', '');
  frame.setAttribute('referrerpolicy', 'no-referrer');
  frame.style.cssText = 'flex:1;border:0;background:#fff;width:100%;';
  if (content.url !== undefined) frame.src = content.url;
  else frame.srcdoc = content.html;
  overlay.appendChild(bar);
  overlay.appendChild(frame);
  document.body.appendChild(overlay);
  close.focus();
}

function uploadToRemote(documentValue, button) {
  var key = button.key;
  if (!button.remoteUrl) {
    window.alert('Kein remoteUrl für ' + key + ' konfiguriert.');
    return Promise.resolve();
  }
  var address = httpAddress(button.remoteUrl);
  if (!address) {
    window.alert('Upload-Fehler: ' + notHttp());
    return Promise.resolve();
  }
  if (!confirmDestination(address)) return Promise.resolve();
  function makeForm() {
    return projectForm(documentValue, [['target', button.remoteTarget || key], ['buttonKey', key]]);
  }
  return post(address, makeForm, { credentials: 'omit' }, 'Upload-Fehler: ', function (response) {
    if (!response.ok) {
      window.alert('Upload-Fehler: HTTP ' + response.status);
      return undefined;
    }
    return response.text().then(function (text) {
      if (text !== '' && HTML_ANSWER.test(text)) showAnswer(address.host, { html: text });
      else window.alert('Server-Antwort: ' + (text === '' ? '(leer)' : text.substring(0, ANSWER_PREVIEW_LENGTH)));
    });
  });
}

function present(value) {
  return value !== undefined && value !== null && String(value).trim() !== '';
}

function uploadToParamUrl(object, documentValue, button) {
  var path = button.urlField || DEFAULT_URL_FIELD;
  var text;
  try {
    var solved = QUVO3D.parameter.solveAllObjects(documentValue);
    text = resolveFieldPath(QUVO3D.doc.getObject(solved, object.vid), path);
  } catch (error) {
    console.warn('makerExport: solving failed, using raw obj', error);
  }
  if (!present(text)) text = resolveFieldPath(object, path);
  if (!present(text)) {
    window.alert('Bitte zuerst die URL im Parameter "' + path + '" setzen.');
    return Promise.resolve();
  }
  var address = httpAddress(text);
  if (!address) {
    window.alert('Sende-Fehler: ' + notHttp());
    return Promise.resolve();
  }
  if (!confirmDestination(address)) return Promise.resolve();
  function makeForm() {
    return projectForm(documentValue, [['vid', object.vid], ['buttonKey', button.key]]);
  }
  return post(address, makeForm, { credentials: 'same-origin' }, 'Sende-Fehler: ', function (response) {
    var landing = response.redirected ? httpAddress(response.url) : null;
    if (landing) showAnswer(landing.host, { url: landing.href });
    else if (!response.ok) window.alert('Sende-Fehler: HTTP ' + response.status);
    else window.alert('Erfolgreich gesendet.');
  });
}

function toRemote(object, button, documentValue) {
  return uploadToRemote(documentValue, button);
}

function toParamUrl(object, button, documentValue) {
  return uploadToParamUrl(object, documentValue, button);
}

var handlers = { fdm: toRemote, fraese: toRemote, cncLathe: toRemote, factory: toParamUrl };

function reportHandlerError(error) {
  console.error('makerExport handler error:', error);
  window.alert('Fehler: ' + messageOf(error));
}

function dispatch(key, element, extra) {
  var handler = hasOwn(handlers, key) ? handlers[key] : null;
  if (typeof handler !== 'function') {
    console.warn('QUVO3D.doc.makerExport: no handler for key', key);
    return;
  }
  var row = element && element.closest ? element.closest('.item') : null;
  var vid = row ? row.getAttribute('data-vid') : null;
  var ctx = element ? QUVO3D.get(element) : null;
  var tab = ctx ? QUVO3D.utils.getTabFromCtx(ctx) : null;
  var documentValue = tab ? tab.file : null;
  var object = vid !== null && documentValue ? QUVO3D.doc.getObject(documentValue, vid) : undefined;
  if (!object) return;
  try {
    var outcome = handler(object, getButtonDef(key) || { key: key }, documentValue, ctx, extra);
    if (outcome && typeof outcome.then === 'function') outcome.then(null, reportHandlerError);
  } catch (error) {
    reportHandlerError(error);
  }
}

// A button whose key is active and that has menu items opens its menu instead of sending at once.
var openMenu = null;

function showMenu(key, element) {
  var holder = element ? element.parentNode : null;
  var menus = holder ? holder.querySelectorAll('nav.maker-dropdown') : [];
  var menu = null;
  for (var i = 0; i < menus.length; i++) {
    if (menus[i].getAttribute('data-maker-key') === key) menu = menus[i];
  }
  if (!menu) return;
  var wasOpen = openMenu && openMenu.menu === menu;
  if (openMenu) openMenu.handle.close();
  if (wasOpen) return;
  var current = { menu: menu, handle: null };
  current.handle = QUVO3D.utils.openFloatingMenu(menu, element, {
    onClose: function () { if (openMenu === current) openMenu = null; },
  });
  openMenu = current;
}

function dispatchMenu(key, resolution, element) {
  if (openMenu) openMenu.handle.close();
  dispatch(key, element, resolution);
}

QUVO3D.doc = QUVO3D.doc || {};
QUVO3D.doc.makerExport = {
  handlers: handlers,
  activeKeys: [],
  getConfig: getConfig,
  getButtonsForType: getButtonsForType,
  getButtonDef: getButtonDef,
  resolveFieldPath: resolveFieldPath,
  dispatch: dispatch,
  showMenu: showMenu,
  dispatchMenu: dispatchMenu,
  uploadToRemote: uploadToRemote,
  uploadToParamUrl: uploadToParamUrl,
};
