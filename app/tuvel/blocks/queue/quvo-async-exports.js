// The runs of exports, the one road every export of the page takes between the click and the file:
// `QUVO3D.async.exports.begin (aim, vid, label, subject, work)` shows at once a busy notice that
// names the format ("STL wird erstellt …", `label` "STL"; `subject` the object's name for the export
// of one object), and starts `work` once the page has drawn that notice, so that the click is
// answered before the work begins. The writers that do the work, in a worker, report its end by
// aim and vid: `ended (aim, vid)` when the file was handed to its download (the desktop's save
// dialog follows), `failed (aim, vid, error)` when it could not be made, which also tells the user.
// Either takes the notice away; an end that no run waits for (an export not begun here) changes
// nothing but the failure's message.
//
// While an export runs, a second click on the same export (the same aim and vid) starts nothing and
// says for a few seconds that the file is still being made, since users click again when nothing
// seems to happen.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var asyncNs = (QUVO3D.async = QUVO3D.async || {});

// How long the work waits at most for the frame that shows the notice (a hidden page draws none).
var PAINT_WAIT_MS = 100;

// aim + "\n" + vid -> {label, progress}
var runs = new Map();

function keyOf(aim, vid) {
  return String(aim) + '\n' + String(vid);
}

function messageOf(error) {
  return error && error.message ? error.message : String(error);
}

function notice() {
  return QUVO3D.notice && typeof QUVO3D.notice.busy === 'function' ? QUVO3D.notice : null;
}

// Runs fn after the next frame has been drawn, or after PAINT_WAIT_MS when no frame comes.
function afterPaint(fn) {
  var done = false;
  function once() {
    if (done) return;
    done = true;
    fn();
  }
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(function () { setTimeout(once, 0); });
  setTimeout(once, PAINT_WAIT_MS);
}

function finish(aim, vid) {
  var key = keyOf(aim, vid);
  var run = runs.get(key);
  if (!run) return;
  runs.delete(key);
  run.progress.end();
}

function failed(aim, vid, error) {
  finish(aim, vid);
  window.alert(QUVO3D.locale.text('exports.failed', 'Der Export ist fehlgeschlagen: {reason}', { reason: messageOf(error) }));
}

function begin(aim, vid, label, subject, work) {
  var key = keyOf(aim, vid);
  var named = subject ? QUVO3D.locale.text('exports.of', '{label} von „{name}“', { label: label, name: subject }) : label;
  var notices = notice();
  if (runs.has(key)) {
    if (notices) notices.info(QUVO3D.locale.text('exports.stillRunning', '{what} wird noch erstellt; die Datei kommt, sobald sie fertig ist.', { what: named }));
    return false;
  }
  var progress = notices ? notices.busy(QUVO3D.locale.text('exports.running', '{what} wird erstellt …', { what: named })) : { end: function () {} };
  runs.set(key, { label: label, progress: progress });
  afterPaint(function () {
    try {
      work();
    } catch (error) {
      console.error('Export Error (' + label + '):', error);
      failed(aim, vid, error);
    }
  });
  return true;
}

asyncNs.exports = {
  begin: begin,
  ended: finish,
  failed: failed,
  running: function (aim, vid) {
    return runs.has(keyOf(aim, vid));
  },
};
