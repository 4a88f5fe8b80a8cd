// The open-file addon "UI_openfile": opens the ".zarni" files that the operating system hands to the
// program (double-click, command line, a file opened while the program runs, a file handed to the
// Android app). The shell keeps such a file for its window; this addon fetches it into the page and
// makes it the open project.
//
// Files arrive by the event "quvo:open-file", by polling "quvo_take_opened_file" during the first
// 30 s (desktop), or on Android through "quvo_android_take_opened_file" and the chunk reads of
// "quvo_read_file_chunk". Every file goes into one open queue. Until the page's start-up has taken
// its start document the queue waits; the boot wrapper around `QUVO3D.template.load` (installed
// outside the remembered-project wrapper, so a handed-over file wins over the autosave) waits for
// the shell's answer to the first ask, then makes the first valid waiting file the start document. After the boot each file is opened at once through
// `QUVO3D.project.open` and replaces the open project. The shell hands out each file once only, so
// the event and the polling never deliver the same file twice.
//
// A project nested deeper than the page's own recursive steps (copies, solving, saving) can walk is
// refused with its alert before any of them sees it, since it would fail somewhere inside them and
// leave the page without a project. A file that is no project is refused with the reason in the
// user's words, read by `QUVO3D.projectText` alike at the start and later. Without the shell's
// bridge the addon stays inert. File names and texts only ever reach alerts, logs and text content,
// never markup.

var ADDON_NAME = 'UI_openfile';
var LOG_PREFIX = '[' + ADDON_NAME + '] ';
var DEFAULT_NAME = 'zarni3d.zarni';
var DEFAULT_BOOT_TIMEOUT_MS = 20000;
var WAIT_MS = 250;
var WRAP_RETRY_MS = 100;
var DESKTOP_POLL_MS = 250;
var DESKTOP_POLL_SPAN_MS = 30000;
var ANDROID_RECHECK_MS = 800;
// A multiple of three below the shell's cap of 1 MiB per chunk: base64 without padding.
var CHUNK_BYTES = 786432;
// Levels of records and lists in one project. A nested project takes three (its record, the
// attachment list, the attachment), so this is far beyond what the engine builds, and far below what
// recursion on the page's and the workers' stacks reaches.
var MAX_NESTING = 1000;

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
var record = (registry[ADDON_NAME] = { status: 'loading', version: '1.2.0' });

var bridge = window.__RAVIK__;
if (!bridge || !bridge.core || typeof bridge.core.invoke !== 'function') {
  record.status = 'inactive';
  return;
}

var queue = [];
var firstQueuedAt = null;
var waitTimer = null;
var booted = false;

function namespace() {
  return window.QUVO3D;
}

function bootTimeoutMs() {
  var value = window.QUVO3D_openfileBootTimeoutMs;
  return typeof value === 'number' && value > 0 ? value : DEFAULT_BOOT_TIMEOUT_MS;
}

function invoke(command, args) {
  return Promise.resolve().then(function () { return bridge.core.invoke(command, args || {}); });
}

function errorText(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function fileName(name) {
  return typeof name === 'string' && name !== '' ? name : DEFAULT_NAME;
}

// C:\Projekte\Haus.ZARNI gives Haus.
function baseName(name) {
  var text = typeof name === 'string' && name !== '' ? name : 'zarni3d';
  return text.replace(/^.*[\\/]/, '').replace(/\.zarni$/i, '');
}

function refusalText(name, reason) {
  return '„' + name + '“ ist keine gültige ZARNI-Datei (' + reason + ').';
}

// A project too large to open is a valid file all the same.
function tooLargeText(name, reason) {
  return namespace().locale.text('storage.notOpened', '„{name}“ konnte nicht geöffnet werden ({reason}).', { name: name, reason: reason });
}

// Whether records and lists lie more than `limit` levels deep, found without recursion.
function nestedDeeperThan(value, limit) {
  var nodes = [value];
  var depths = [1];
  while (nodes.length > 0) {
    var node = nodes.pop();
    var depth = depths.pop();
    if (depth > limit) return true;
    var keys = Object.keys(node);
    for (var i = 0; i < keys.length; i++) {
      var child = node[keys[i]];
      if (child !== null && typeof child === 'object') {
        nodes.push(child);
        depths.push(depth + 1);
      }
    }
  }
  return false;
}

// {project} of a file's text, or {refusal}: the alert for a text that is no project the page can
// open.
function readProject(name, text) {
  var read = namespace().projectText.read(text, { requireObjectList: true });
  if (!read.ok) {
    console.warn(LOG_PREFIX + '"' + name + '" ist kein Projekt: ' + read.detail);
    var tooLarge = namespace().projectText.BOUND_REASONS.indexOf(read.reason) !== -1;
    return { refusal: (tooLarge ? tooLargeText : refusalText)(name, read.text) };
  }
  if (nestedDeeperThan(read.document, MAX_NESTING)) {
    return { refusal: refusalText(name, namespace().locale.text('projectText.tooDeep', 'zu tief verschachtelt: mehr als {levels} Ebenen', { levels: MAX_NESTING })) };
  }
  return { project: read.document };
}

function nameIfMissing(project, name) {
  if (!project.name) project.name = baseName(name);
}

// loadZarniText: true when the text became the open project, false when it was refused (with an
// alert; the open project stays).
function loadZarniText(name, text) {
  var quvo = namespace();
  if (!quvo || !quvo.tabs) {
    window.alert('ZARNI3D ist noch nicht bereit, um „' + name + '“ zu öffnen.');
    return false;
  }
  var read = readProject(name, text);
  if (read.refusal) {
    window.alert(read.refusal);
    return false;
  }
  var project = read.project;
  nameIfMissing(project, name);
  var opened = quvo.project.open(project, { requireObjectList: true });
  if (!opened.ok) throw opened.error;
  var menu = document.getElementById('mainmenu');
  if (menu) menu.style.display = 'none';
  QUVO3D.log.info(LOG_PREFIX + 'geladen: "' + name + '" (' + project.objects.length + ' Objekte)');
  return true;
}

function flush() {
  firstQueuedAt = null;
  while (queue.length > 0) {
    var entry = queue.shift();
    try {
      loadZarniText(entry.name, entry.text);
    } catch (error) {
      console.error(LOG_PREFIX + 'Laden von "' + entry.name + '" fehlgeschlagen:', error);
      window.alert('„' + entry.name + '“ konnte nicht geöffnet werden: ' + errorText(error));
    }
  }
}

function schedule() {
  if (queue.length === 0) return;
  if (booted) {
    flush();
    return;
  }
  if (waitTimer !== null) return;
  waitTimer = window.setTimeout(function () {
    waitTimer = null;
    if (booted || (firstQueuedAt !== null && Date.now() - firstQueuedAt >= bootTimeoutMs())) flush();
    else schedule();
  }, WAIT_MS);
}

function enqueue(name, text) {
  queue.push({ name: fileName(name), text: String(text) });
  if (firstQueuedAt === null) firstQueuedAt = Date.now();
  schedule();
}

function markBooted() {
  if (booted) return;
  booted = true;
  schedule();
}

// The desktop shell keeps a file handed over at launch until the page asks for it, and answers the
// first ask within moments. Until that answer the boot cannot know whether the start document is a
// handed-over file: taking the remembered project instead would open it (and begin its views) only
// for the file to replace it a moment later. So the boot waits for the first answer, at most
// FIRST_ANSWER_WAIT_MS for a shell that does not answer, unless the shell has told the page as it made
// its window that nothing waits for it (`QUVO3D_noHandedFile`: the main window of a launch without a
// file), where the wait would only hold the start while the page finishes its first layout. Other
// roads have nothing to wait for.
var FIRST_ANSWER_WAIT_MS = 3000;
var firstAnswer = { arrived: false, waiting: [] };

function firstAnswerArrived() {
  if (firstAnswer.arrived) return;
  firstAnswer.arrived = true;
  var waiting = firstAnswer.waiting;
  firstAnswer.waiting = [];
  waiting.forEach(function (run) { run(); });
}

function afterFirstAnswer(run) {
  if (firstAnswer.arrived) run();
  else firstAnswer.waiting.push(run);
}

// The first waiting entry that holds a project, or null; entries that do not are dropped with an
// alert.
function takeStartProject() {
  while (queue.length > 0) {
    var entry = queue.shift();
    var read = readProject(entry.name, entry.text);
    if (!read.refusal) return { name: entry.name, project: read.project };
    window.alert(read.refusal);
  }
  return null;
}

function runStartCallback(callback, documentValue) {
  try {
    callback(documentValue);
  } catch (error) {
    console.error(LOG_PREFIX + 'Boot-Callback fehlgeschlagen:', error);
  }
}

function makeBootWrapper(keptLoad) {
  return function bootWrapper(callback) {
    var holder = this;
    afterFirstAnswer(function () { boot(holder, keptLoad, callback); });
  };
}

function boot(holder, keptLoad, callback) {
  var quvo = namespace();
  var found = takeStartProject();
  if (!found) {
    keptLoad.call(holder, function (documentValue) {
      runStartCallback(callback, documentValue);
      markBooted();
    });
    return;
  }
  var project = found.project;
  quvo.utils.sanitizeFile(project);
  nameIfMissing(project, found.name);
  quvo.template.quvo = project;
  var app = quvo.apps && quvo.apps.QUVO3D;
  if (app) app.filebase = { objects: project.objects };
  runStartCallback(callback, project);
  quvo.csg.generateAll(project);
  markBooted();
}

// One try; true when nothing more is to be done.
function installBootWrapper() {
  var quvo = namespace();
  var template = quvo && quvo.template;
  if (!template || typeof template.load !== 'function' || !quvo.addonHost) return false;
  if (template.load._openfileWrapped === true) return true;
  if (template.quvo) {
    markBooted();
    return true;
  }
  quvo.addonHost.wrap(template, 'load', 'openfile', makeBootWrapper);
  return true;
}

function keepTryingToWrap() {
  var startedAt = Date.now();
  (function attempt() {
    if (installBootWrapper()) return;
    if (Date.now() - startedAt >= bootTimeoutMs()) return;
    window.setTimeout(attempt, WRAP_RETRY_MS);
  })();
}

function takeOpenedFile(reply) {
  if (reply && typeof reply.text === 'string') enqueue(reply.name, reply.text);
}

// The whole file as text, read one chunk after the other; invalid UTF-8 becomes replacement
// characters and a leading byte-order mark is dropped.
function readWholeFile(path, size) {
  var decoder = new TextDecoder('utf-8');
  var text = '';
  function readFrom(offset) {
    if (offset >= size) return Promise.resolve(text + decoder.decode());
    var len = Math.min(CHUNK_BYTES, size - offset);
    return invoke('quvo_read_file_chunk', { path: path, offset: offset, len: len }).then(function (reply) {
      var bytes = typeof reply === 'string' && reply !== '' ? window.QUVO3D.base64.toBytes(reply) : null;
      // A chunk without bytes would never advance: the file ends there.
      if (!bytes || bytes.length === 0) return readFrom(size);
      text += decoder.decode(bytes, { stream: true });
      return readFrom(offset + bytes.length);
    });
  }
  return readFrom(0);
}

function confirmed(question) {
  try {
    return typeof window.confirm === 'function' ? window.confirm(question) !== false : true;
  } catch (error) {
    return true;
  }
}

function androidCheck(askFirst) {
  invoke('quvo_android_take_opened_file').then(function (reply) {
    if (!reply || reply.pending !== true) return;
    // A file too large to open is refused by its size, before a chunk of it is read.
    var tooLarge = namespace().projectText.sizeFailure(Number(reply.size));
    if (tooLarge) {
      window.alert(tooLargeText(fileName(reply.name), tooLarge.text));
      return;
    }
    return readWholeFile(reply.path, Number(reply.size) || 0).then(function (text) {
      var name = fileName(reply.name);
      if (!askFirst || confirmed('Aktuelles Dokument schließen und „' + name + '“ öffnen?')) enqueue(name, text);
    }, function (error) {
      console.error(LOG_PREFIX + 'Android-Datei nicht lesbar:', error);
    });
  }, function () {});
}

function watchAndroid() {
  androidCheck(false);
  function onReturn() {
    androidCheck(true);
    window.setTimeout(function () { androidCheck(true); }, ANDROID_RECHECK_MS);
  }
  document.addEventListener('visibilitychange', function () {
    if (!document.hidden) onReturn();
  });
  window.addEventListener('focus', onReturn);
  window.addEventListener('pageshow', onReturn);
}

function pollDesktop() {
  var endsAt = Date.now() + DESKTOP_POLL_SPAN_MS;
  if (window.QUVO3D_noHandedFile === true) firstAnswerArrived();
  else window.setTimeout(firstAnswerArrived, FIRST_ANSWER_WAIT_MS);
  (function ask() {
    invoke('quvo_take_opened_file').then(takeOpenedFile, function () {}).then(firstAnswerArrived);
    if (Date.now() + DESKTOP_POLL_MS <= endsAt) window.setTimeout(ask, DESKTOP_POLL_MS);
  })();
}

keepTryingToWrap();
if (bridge.event && typeof bridge.event.listen === 'function') {
  Promise.resolve()
    .then(function () {
      return bridge.event.listen('quvo:open-file', function (event) {
        takeOpenedFile(event && event.payload);
      });
    })
    .catch(function (error) {
      console.error(LOG_PREFIX + 'quvo:open-file nicht abonniert:', error);
    });
}
if (/android/i.test(window.navigator.userAgent || '')) {
  firstAnswerArrived();
  watchAndroid();
} else pollDesktop();

record.loadZarniText = loadZarniText;
record.enqueue = enqueue;
record.markBooted = markBooted;
record.status = 'active';
