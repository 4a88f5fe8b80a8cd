// The maker export `QUVO3D.doc.makerExport`: the buttons of printer, mill, lathe and manufacturer
// rows send the open project as a ".zarni" file to a web service with an HTTP POST, either to the
// upload endpoint that the locale profile configures ("remote") or to the address that the user typed
// into the object itself ("paramUrl"). Every outcome reaches the user as one alert.
//
// What leaves the program goes only to an absolute http or https address, and only after the user
// has confirmed the destination's host. The fixed endpoint gets no cookies. An answer that is a web
// page (or the page a redirect ends on) is shown over the program in a sandboxed frame of its own:
// no scripts, no access to the program's page, its stored data or the native commands, which the
// shell offers to every frame of a local page.
//
// A sending shows at once, as a busy line among the notices and on its button (`aria-busy`), and
// the project is never sent twice to one address while a sending to it runs: a click meanwhile is
// told so and sends nothing. Every wait is bounded (`limits`): the address is first asked whether it
// answers at all, with a bare request that sends nothing; and the upload then has a time of its own
// that grows with the file. A failed request tells nothing of why (a refused connection, one closed
// after the upload was read, and a service of another origin that does not let the page read its
// reply look alike), so the first request decides: when it gets no answer, nothing was sent, and the
// failure is told as "Upload-Fehler: " or "Sende-Fehler: " with "no connection" or "no answer";
// once it got one, a failure or time-out of the upload may have come after the file arrived, which
// is what the user is told, so that nothing invites a second sending of what arrived.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

var DEFAULT_URL_FIELD = 'sendfile.url';
var ANSWER_PREVIEW_LENGTH = 200;
var HTML_ANSWER = /<(html|!doctype)/i;

// How long the first request may wait for any answer, and the upload for its answer: a base time,
// and more for a larger file (a slow school line sends some 100 kB a second).
var limits = { reachMs: 15000, answerMs: 60000, msPerKilobyte: 10 };

// The addresses being sent to, and the buttons (vid and key) whose sending runs.
var sendingTo = new Set();
var sendingButtons = new Set();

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

function seconds(ms) {
  return Math.round(ms / 1000);
}

// A request that ends at its time limit rejects with this marker.
function TimeUp(ms) {
  this.ms = ms;
}

// Runs `work(signal)` (a promise) for at most `ms`: then its request is aborted through the signal
// and the promise rejects with a TimeUp.
function within(ms, work) {
  var controller = typeof AbortController === 'function' ? new AbortController() : null;
  var timer = null;
  var late = new Promise(function (resolve, reject) {
    timer = window.setTimeout(function () {
      if (controller) controller.abort();
      reject(new TimeUp(ms));
    }, ms);
  });
  var working = Promise.resolve().then(function () { return work(controller ? controller.signal : undefined); });
  return Promise.race([working, late]).then(function (value) {
    window.clearTimeout(timer);
    return value;
  }, function (error) {
    window.clearTimeout(timer);
    throw error;
  });
}

// Resolves once anything at the address has answered a bare request; rejects with why not.
function reach(address) {
  return within(limits.reachMs, function (signal) {
    return window.fetch(address.href, { method: 'HEAD', mode: 'no-cors', credentials: 'omit', cache: 'no-store', signal: signal });
  });
}

function notReached(address, failurePrefix, error) {
  if (error instanceof TimeUp) {
    return failurePrefix + QUVO3D.locale.text('maker.notReached', '{host} hat nach {seconds} s nicht geantwortet. Das Projekt wurde nicht gesendet.',
      { host: address.host, seconds: seconds(error.ms) });
  }
  return failurePrefix + noAnswer(address, error);
}

// The upload failed or timed out after the address had answered: the file may be there.
function mayHaveArrived(address, error) {
  if (error instanceof TimeUp) {
    return QUVO3D.locale.text('maker.noReply', '{host} hat nach {seconds} s nicht geantwortet. Das Projekt kann trotzdem angekommen sein.',
      { host: address.host, seconds: seconds(error.ms) });
  }
  return unreadableReply(address, error);
}

function buttonMark(mark) {
  return mark ? mark.vid + '\n' + mark.key : null;
}

// The buttons of the mark's row and key, as the panel shows them now.
function markedButtons(mark) {
  if (!mark) return [];
  return Array.prototype.filter.call(document.querySelectorAll('.item .maker-btn'), function (button) {
    var row = button.closest('.item');
    return button.getAttribute('data-maker-key') === mark.key && row && row.getAttribute('data-vid') === mark.vid;
  });
}

function showSending(mark, sending) {
  var id = buttonMark(mark);
  if (id !== null) {
    if (sending) sendingButtons.add(id);
    else sendingButtons.delete(id);
  }
  markedButtons(mark).forEach(function (button) {
    if (sending) {
      button.setAttribute('aria-busy', 'true');
      button.setAttribute('aria-disabled', 'true');
    } else {
      button.removeAttribute('aria-busy');
      button.removeAttribute('aria-disabled');
    }
  });
}

// Whether the sending of that row's button runs (the panel draws the button busy then).
function isSending(vid, key) {
  return sendingButtons.has(buttonMark({ vid: String(vid), key: String(key) }));
}

// Sends the form made by `makeForm` to the address after the user has confirmed it; the steps and
// their messages are described at the top. `readAnswer(response)` reads what is to be told of the
// response (within the upload's time) and gives the function that tells it, which runs once the
// sending has ended. `mark` names the button ({vid, key}) that shows the sending.
function send(address, makeForm, init, failurePrefix, readAnswer, mark) {
  if (sendingTo.has(address.href)) {
    window.alert(QUVO3D.locale.text('maker.alreadySending', 'Das Projekt wird schon an {host} gesendet. Ein weiteres Senden ist erst nach dem Ende dieser Sendung möglich.',
      { host: address.host }));
    return Promise.resolve();
  }
  if (!confirmDestination(address)) return Promise.resolve();
  var form;
  var fileBytes;
  try {
    form = makeForm();
    fileBytes = form.get('file').size;
  } catch (error) {
    window.alert(failurePrefix + messageOf(error));
    return Promise.resolve();
  }
  sendingTo.add(address.href);
  showSending(mark, true);
  var line = QUVO3D.notice.busy(QUVO3D.locale.text('maker.sending', 'Das Projekt wird an {host} gesendet …', { host: address.host }));
  var answerMs = limits.answerMs + Math.ceil(fileBytes / 1024) * limits.msPerKilobyte;
  var reached = false;
  function upload(signal) {
    init.method = 'POST';
    init.body = form;
    init.signal = signal;
    return window.fetch(address.href, init).then(function (response) {
      return Promise.resolve().then(function () { return readAnswer(response); }).then(null, function (error) {
        return function () { window.alert(unreadableReply(address, error)); };
      });
    });
  }
  return reach(address)
    .then(function () {
      reached = true;
      return within(answerMs, upload);
    })
    .then(null, function (error) {
      return function () { window.alert(reached ? mayHaveArrived(address, error) : notReached(address, failurePrefix, error)); };
    })
    .then(function (tell) {
      line.end();
      showSending(mark, false);
      sendingTo.delete(address.href);
      tell();
    });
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

// `object` (optional) is the row whose button sends.
function uploadToRemote(documentValue, button, object) {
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
  function makeForm() {
    return projectForm(documentValue, [['target', button.remoteTarget || key], ['buttonKey', key]]);
  }
  var mark = object ? { vid: String(object.vid), key: String(key) } : null;
  return send(address, makeForm, { credentials: 'omit' }, 'Upload-Fehler: ', function (response) {
    if (!response.ok) return function () { window.alert('Upload-Fehler: HTTP ' + response.status); };
    return response.text().then(function (text) {
      return function () {
        if (text !== '' && HTML_ANSWER.test(text)) showAnswer(address.host, { html: text });
        else window.alert('Server-Antwort: ' + (text === '' ? '(leer)' : text.substring(0, ANSWER_PREVIEW_LENGTH)));
      };
    });
  }, mark);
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
  function makeForm() {
    return projectForm(documentValue, [['vid', object.vid], ['buttonKey', button.key]]);
  }
  return send(address, makeForm, { credentials: 'same-origin' }, 'Sende-Fehler: ', function (response) {
    var landing = response.redirected ? httpAddress(response.url) : null;
    return function () {
      if (landing) showAnswer(landing.host, { url: landing.href });
      else if (!response.ok) window.alert('Sende-Fehler: HTTP ' + response.status);
      else window.alert('Erfolgreich gesendet.');
    };
  }, { vid: String(object.vid), key: String(button.key) });
}

function toRemote(object, button, documentValue) {
  return uploadToRemote(documentValue, button, object);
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
  isSending: isSending,
  limits: limits,
};
