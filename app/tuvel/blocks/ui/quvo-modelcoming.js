// The sign that the model is coming, `QUVO3D.modelComing.show (document)`: start-up calls it once its
// layout is in, so that the first picture of the page says that the 3D view will fill, however long
// the geometry engine takes to start. It is a busy line of the notice box, and it goes once the
// views of the start document are in: the view queue has been asked for views and owes none any
// more (start-up asks for them itself, or an engine addon does once its engine is ready). A start
// document with nothing to build shows no sign; another document opened meanwhile (the queue
// cleared) takes it away, and so does the end of start-up when nothing was asked for and no engine
// addon is still starting (a registered engine that builds nothing at start).
//
// The queue may answer a view within the call that asks for it, so whether it owes views is looked
// at in a later task, when everything asked for in one go has been asked for.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});

function hasSomethingToBuild(documentValue) {
  var objects = documentValue && Array.isArray(documentValue.objects) ? documentValue.objects : [];
  return objects.some(function (object) {
    return object && object.visible !== false && object.type !== 'parameter';
  });
}

function engineStarting() {
  var registry = window.QUVO3Daddons;
  var names = QUVO3D.addonHost ? QUVO3D.addonHost.ENGINE_ADDONS : [];
  return !!registry && names.some(function (name) { return registry[name] && registry[name].status === 'loading'; });
}

function show(documentValue) {
  var queue = QUVO3D.async && QUVO3D.async.viewQueue;
  if (!queue || typeof queue.watch !== 'function' || !QUVO3D.notice || !hasSomethingToBuild(documentValue)) return;
  var line = QUVO3D.notice.busy(QUVO3D.locale.text('views.modelComing', 'Das Modell wird geladen …'));
  var asked = queue.owes();
  var ended = false;
  var check = null;
  function end() {
    ended = true;
    clearTimeout(check);
    line.end();
  }
  queue.watch(function (what) {
    if (ended) return;
    if (what === 'cleared') {
      end();
      return;
    }
    if (what === 'asked') asked = true;
    if (!asked || check !== null) return;
    check = setTimeout(function () {
      check = null;
      if (!ended && !queue.owes()) end();
    }, 0);
  });
  // An engine addon asks for the views as start-up ends, in the same turn.
  QUVO3D.utils.callIfFunction(QUVO3D.startUp && QUVO3D.startUp.whenDone, function () {
    setTimeout(function () {
      if (!ended && !asked && !engineStarting()) end();
    }, 0);
  });
}

QUVO3D.modelComing = { show: show };
