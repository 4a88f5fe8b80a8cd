// A page script for the desktop tests, run by the test build of the program after the bridge: it
// reports what the page sees of the shell into a file of its own in the application's cache folder
// (through the bridge's own file calls): the page's origin, its title, the files delivered to it as
// "quvo:open-file" events, the project open once the page has started (its name, its object count,
// whether it is the start document; whether the shell told the page that no file waits for it), a
// count of its starts kept in local storage, the page's uncaught errors, the texts of its alerts (recorded in place of the dialog, which would wait for a click; with
// QUVO_PROBE_DIALOGS set, probe_main.cpp sets `QUVO_probeDialogs` and, once loaded, the page shows
// one alert and one confirm of its own through the real dialogs and reports the confirm's answer)
// and of its notices (their lines, and the busy ones whole),
// and the answers of a set of calls (own commands, module calls granted and refused, full screen
// through the injected script, bytes written and read back). It also starts one plain download, which
// the shell saves into the user's download folder, and notes when the 3D view received the first
// view of each object (milliseconds since the page's time origin, which it reports too), for the
// benchmark of the first full view, with the moments this script first ran (at document start, before
// the page's own scripts), the page's layout was first drawn and the engine addon became ready. Once
// loaded it keeps the open document, the object count and name of the project remembered in local
// storage (neither where QUVO_probeNoDocument is set), the screen places of the controls the desktop tests
// click, the entries of the drop-down that shows and the control that has the keyboard's focus in
// the report. Its user has chosen German as the program's language. With QUVO_PROBE_EDIT_TIMES set
// (probe_main.cpp sets `QUVO_probeEditTimes`), for the benchmark of typed values, it also notes every
// key pressed and every mesh the 3D view receives with the end of the frame that draws it, and
// keeps the screen places of each row's head and first size field in the report.
(function () {
  'use strict';
  var bridge = window.__RAVIK__;
  if (!bridge) return;
  // The test user has chosen German, the program's own language, as the browser tests' users speak
  // it: the machine's locale would give the webview English.
  try {
    if (localStorage.getItem('quvo3d.language') === null) localStorage.setItem('quvo3d.language', 'de-de');
  } catch (error) {
    // No storage: the page starts in the machine's language.
  }
  var cache = { baseDir: bridge.path.BaseDirectory.Cache };
  // Set by a script that runs after this one.
  function editTimes() {
    return window.QUVO_probeEditTimes === true;
  }
  var report = { origin: location.origin, events: [], calls: {}, errors: [], alerts: [], busyNotices: [], notices: [], fullscreenChanges: 0, loaded: false };
  var file = 'probe-' + Date.now().toString(36) + '-' + Math.random().toString(36).slice(2) + '.json';
  var writing = Promise.resolve();

  function save() {
    var bytes = new TextEncoder().encode(JSON.stringify(report));
    writing = writing.then(function () {
      return bridge.fs.writeFile(file, bytes, cache);
    });
  }
  function record(name, promise) {
    return promise.then(
      function (value) {
        report.calls[name] = { value: value };
      },
      function (error) {
        report.calls[name] = { error: error, type: typeof error };
      }
    );
  }
  // Resolves with whether `condition` came true within `limit` milliseconds.
  function becomes(condition, limit) {
    var deadline = Date.now() + limit;
    return new Promise(function (resolve) {
      (function poll() {
        if (condition()) resolve(true);
        else if (Date.now() > deadline) resolve(false);
        else setTimeout(poll, 50);
      })();
    });
  }
  function plainDownload() {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(['probe ' + location.origin], { type: 'application/octet-stream' }));
    link.download = 'probe-download.stl';
    // The browser's own download, which the native save would otherwise take over with its dialog.
    link._quvoRavikSavePassthrough = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  function fullscreenRoundTrip() {
    var root = document.documentElement;
    return root.requestFullscreen().then(function () {
      var entered = document.fullscreenElement === root;
      return document.exitFullscreen().then(function () {
        return [entered, document.fullscreenElement === null];
      });
    });
  }

  // Where the desktop tests click, in page pixels, while visible; and the open document. Kept up to
  // date in the report, so that a test can drive the page with the real mouse and keyboard.
  var PLACES = {
    menuButton: '#menubar button[data-text-title="ui.menu"]',
    addButton: '#menubar button[data-text-title="ui.add"]',
    addCube: '.addmenu-submenu[data-category="3d-basis"] li[data-type="cube"]',
    saveEntry: '#mainmenu > ul > li:nth-child(6)',
    exportEntry: '#mainmenu > ul > li:nth-child(7)',
  };
  // The centre of an element while it shows inside the window, else null.
  function placeOf(element) {
    var box = element ? element.getBoundingClientRect() : null;
    if (!box || box.width === 0 || box.height === 0) return null;
    var x = Math.round(box.left + box.width / 2);
    var y = Math.round(box.top + box.height / 2);
    return x >= 0 && y >= 0 && x < window.innerWidth && y < window.innerHeight ? { x: x, y: y } : null;
  }
  function firstPlace(elements) {
    for (var i = 0; i < elements.length; i++) {
      var place = placeOf(elements[i]);
      if (place) return place;
    }
    return null;
  }
  function dropdownEntries(text) {
    return Array.prototype.filter.call(document.querySelectorAll('#wydropdown li'), function (entry) {
      return entry.textContent.trim() === text;
    });
  }
  function entriesContaining(selector, part) {
    return Array.prototype.filter.call(document.querySelectorAll(selector), function (entry) {
      return entry.textContent.indexOf(part) !== -1;
    });
  }
  // The project remembered in local storage, or null.
  function rememberedProject() {
    try {
      var remembered = JSON.parse(localStorage.getItem('quvo3d.rememberfile.tuvel'));
      return remembered && Array.isArray(remembered.objects) ? remembered : null;
    } catch (error) {
      return null;
    }
  }
  var lastView = '';
  setInterval(function () {
    if (!report.loaded) return;
    var places = {};
    Object.keys(PLACES).forEach(function (name) {
      places[name] = firstPlace(document.querySelectorAll(PLACES[name]));
    });
    places.export3mf = firstPlace(dropdownEntries('3MF'));
    places.exportStl = firstPlace(dropdownEntries('STL'));
    places.historyEntry = firstPlace(entriesContaining('#mainmenu > ul > li', 'Letzte Dateien'));
    // A state the user left unsaved, as "Letzte Dateien" lists it.
    places.leftEntry = firstPlace(entriesContaining('#wydropdown li', 'verlassen'));
    // The entries of the drop-down that shows ("Letzte Dateien", the export menu), as the user reads them.
    var dropdown = Array.prototype.map.call(document.querySelectorAll('#wydropdown li'), function (entry) {
      return { text: entry.textContent.trim(), place: placeOf(entry) };
    }).filter(function (entry) { return entry.place; });
    var quvo = window.QUVO3D;
    var open = quvo && quvo.tabs && quvo.tabs.tab1 ? quvo.tabs.tab1.file : null;
    // The row of the newest object, the last of the document.
    var newest = open && open.objects && open.objects.length ? open.objects[open.objects.length - 1] : null;
    var row = newest ? '#elementList .item[data-vid="' + String(newest.vid).replace(/["\\]/g, '') + '"] ' : null;
    places.newRowTitle = row ? firstPlace(document.querySelectorAll(row + '.head .title')) : null;
    places.newSizeX = row ? firstPlace(document.querySelectorAll(row + '[data-key="size.x"].obj-input, ' + row + '[data-key="size.x"].input')) : null;
    if (editTimes()) {
      places.rows = {};
      Array.prototype.forEach.call(document.querySelectorAll('#elementList > .item[data-vid]'), function (item) {
        places.rows[item.getAttribute('data-vid')] = {
          title: placeOf(item.querySelector('.head .title')),
          size: firstPlace(item.querySelectorAll('input[data-key^="size."]')),
        };
      });
    }
    // The control that has the focus, as a keyboard user sees it: the field that holds the caret,
    // the row it belongs to, and the ring drawn around it.
    var active = document.activeElement;
    var focus = null;
    if (active && active !== document.body && active.getAttribute) {
      var focusedRow = active.closest('#elementList > .item');
      // A row draws its ring on its head.
      var ring = getComputedStyle(active === focusedRow ? active.firstElementChild : active);
      focus = {
        key: active.getAttribute('data-key'), vid: active.getAttribute('data-vid'), role: active.getAttribute('role'),
        type: active.getAttribute('data-type'), textTitle: active.getAttribute('data-text-title'),
        row: focusedRow ? focusedRow.getAttribute('data-vid') : null,
        ring: { style: ring.outlineStyle, width: parseFloat(ring.outlineWidth) || 0, color: ring.outlineColor, visible: active.matches(':focus-visible') },
      };
    }
    // A test that measures the program's memory wants no copies of a large document here: they are
    // made anew every 200 ms and would count as the page's own.
    var lean = window.QUVO_probeNoDocument === true;
    var remembered = lean ? null : rememberedProject();
    var view = JSON.stringify({
      places: places, document: lean ? null : open, focus: focus, dropdown: dropdown,
      remembered: remembered ? remembered.objects.length : null, rememberedName: remembered ? remembered.name : null,
    });
    if (view === lastView) return;
    lastView = view;
    report.view = JSON.parse(view);
    save();
  }, 200);

  // Every busy notice the page shows (an export being made, say), and every line of a notice, in
  // order, as the user sees them.
  new MutationObserver(function () {
    var box = document.getElementById('quvo-notice-box');
    if (!box) return;
    var changed = false;
    box.textContent.split('\n').forEach(function (line) {
      if (report.notices.indexOf(line) !== -1) return;
      report.notices.push(line);
      changed = true;
    });
    if (box.getAttribute('aria-busy') === 'true' && report.busyNotices[report.busyNotices.length - 1] !== box.textContent) {
      report.busyNotices.push(box.textContent);
      changed = true;
    }
    if (changed) save();
  }).observe(document.documentElement, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['aria-busy'] });

  var realAlert = window.alert;
  window.alert = function (text) {
    report.alerts.push(String(text));
    save();
  };
  function showRealDialogs() {
    realAlert.call(window, 'Probe: ein Hinweis');
    report.dialogs = { confirmed: window.confirm('Probe: eine Frage?') };
    save();
  }

  // The view is wrapped as soon as it exists; the first views come only once a generator is ready.
  report.timeOrigin = performance.timeOrigin;
  report.views = {};
  report.firstScript = performance.now();
  // When the page's layout was first drawn: the web engine's own record of its first contentful
  // paint, the layout's frame (nothing before the layout has content to paint). Where the engine
  // keeps no such record, the end of the first frame after start-up put the layout into the mount
  // element (a message posted in a frame's callback is taken once that frame is drawn; it may also
  // wait behind the start-up's own work, which follows the same frame).
  var layoutWatch = new MutationObserver(function () {
    if (!document.querySelector('#app[data-quvo3d-tab] > .app')) return;
    layoutWatch.disconnect();
    report.layoutBuilt = performance.now();
    requestAnimationFrame(function () {
      var drawn = new MessageChannel();
      drawn.port1.onmessage = function () {
        var paint = performance.getEntriesByName('first-contentful-paint')[0];
        report.layoutPainted = paint && paint.startTime >= report.layoutBuilt ? paint.startTime : performance.now();
        save();
      };
      drawn.port2.postMessage(null);
    });
  });
  layoutWatch.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-quvo3d-tab'] });
  var watchEngine = setInterval(function () {
    var engine = window.QUVO3Daddons && window.QUVO3Daddons.CSG_maniquvoinapp;
    if (!engine || engine.status !== 'ready') return;
    clearInterval(watchEngine);
    report.engineReady = performance.now();
    save();
  }, 5);
  // The views of a project of thousands of objects come in one after another: they are written
  // together, once a second at most, rather than one report (with the whole document) each.
  var viewsSaved = null;
  function noteView(vid) {
    if (vid in report.views) return;
    report.views[vid] = performance.now();
    if (viewsSaved) return;
    viewsSaved = setTimeout(function () {
      viewsSaved = null;
      save();
    }, 1000);
  }
  // Every mesh with the end of the frame in which the view first drew after it came (a message posted
  // while a frame draws is taken once that frame is drawn), written as each is drawn.
  function noteDrawing(vid) {
    report.drawn = report.drawn || [];
    report.drawn.push({ vid: vid, arrived: performance.now(), drawn: null });
  }
  // A flat object's row opens the 2D editor over the 3D view, which then draws nothing: the outlines
  // the editor's loads bring count as drawn, with the end of the frame after their paint.
  function watchOutlines(queue) {
    var outlines = queue.generateCAGs;
    queue.generateCAGs = function (documentValue, vids, resolution, callback) {
      var receive = typeof callback === 'function' ? callback : resolution;
      var answered = function () {
        var result = receive.apply(this, arguments);
        var painted = vids.map(function (vid) { return { vid: vid, arrived: performance.now(), drawn: null }; });
        report.drawn = report.drawn || [];
        Array.prototype.push.apply(report.drawn, painted);
        requestAnimationFrame(function () {
          var drawn = new MessageChannel();
          drawn.port1.onmessage = function () {
            painted.forEach(function (entry) { entry.drawn = performance.now(); });
            save();
          };
          drawn.port2.postMessage(null);
        });
        return result;
      };
      return typeof callback === 'function' ? outlines.call(this, documentValue, vids, resolution, answered) : outlines.call(this, documentValue, vids, answered);
    };
  }
  function watchDrawing(renderer) {
    var render = renderer.render;
    // Only a drawing on the screen draws the meshes: the view also draws into textures of its own.
    renderer.render = function () {
      if (renderer.getRenderTarget() !== null) return render.apply(this, arguments);
      var begun = performance.now();
      var waiting = (report.drawn || []).filter(function (entry) { return entry.drawn === null && entry.arrived < begun; });
      var drawn = new MessageChannel();
      drawn.port1.onmessage = function () {
        var end = performance.now();
        waiting.forEach(function (entry) { entry.drawn = end; });
        if (waiting.length > 0) save();
      };
      drawn.port2.postMessage(null);
      return render.apply(this, arguments);
    };
  }
  document.addEventListener('keydown', function () {
    if (!editTimes()) return;
    report.keys = report.keys || [];
    report.keys.push(performance.now());
  }, true);
  var watchView = setInterval(function () {
    var view = window.QUVO3D && window.QUVO3D.threem;
    if (!view || typeof view.addCSGObject !== 'function') return;
    clearInterval(watchView);
    var add = view.addCSGObject;
    view.addCSGObject = function (vid) {
      noteView(vid);
      if (editTimes()) noteDrawing(vid);
      return add.apply(this, arguments);
    };
    if (editTimes()) {
      var watchRenderer = setInterval(function () {
        var renderer = typeof view.getRenderer === 'function' ? view.getRenderer() : null;
        if (!renderer) return;
        clearInterval(watchRenderer);
        watchDrawing(renderer);
        watchOutlines(window.QUVO3D.async);
      }, 5);
    }
    // Views that reached the 3D view before this poll had a turn (the page's thread may deliver many
    // in a row right after its start-up) are in its registry already: they count from now, the
    // first moment the page could show them.
    var registry = view._view && view._view.meshes;
    if (registry) registry.forEach(function (mesh, vid) { noteView(vid); });
  }, 5);

  window.addEventListener('error', function (event) {
    report.errors.push(String(event.message));
  });
  window.addEventListener('unhandledrejection', function (event) {
    report.errors.push('unhandled rejection: ' + String(event.reason));
  });
  bridge.event.listen('quvo:open-file', function (event) {
    report.events.push(event.payload);
    save();
  });
  document.addEventListener('fullscreenchange', function () {
    report.fullscreenChanges += 1;
  });
  window.addEventListener('load', function () {
    var starts = Number(localStorage.getItem('probe-starts') || 0) + 1;
    localStorage.setItem('probe-starts', String(starts));
    report.starts = starts;
    // The injected script arrives with the finished load, a moment after this event; the page's own
    // start-up builds its layout once its locale profile has been read.
    Promise.all([
      becomes(function () {
        return Object.prototype.hasOwnProperty.call(document.documentElement, 'requestFullscreen');
      }, 20000),
      becomes(function () {
        return document.querySelector('#app[data-quvo3d-tab] > .app') !== null;
      }, 20000),
    ])
      .then(function (arrived) {
        report.title = document.title;
        var quvo = window.QUVO3D;
        var open = quvo && quvo.tabs && quvo.tabs.tab1 ? quvo.tabs.tab1.file : null;
        report.project = open ? {
          name: open.name,
          objects: Array.isArray(open.objects) ? open.objects.length : null,
          isStartDocument: !!quvo.template.quvo && JSON.stringify(quvo.template.quvo) === JSON.stringify(open),
        } : null;
        report.injected = arrived[0];
        report.pageStarted = arrived[1];
        report.noHandedFile = window.QUVO3D_noHandedFile === true;
        return Promise.all([
          record('cacheDir', bridge.path.cacheDir()),
          record('splitScreen', bridge.core.invoke('android_toggle_split_screen')),
          record('unknownCommand', bridge.core.invoke('no_such_command')),
          record('updaterCheck', bridge.updater.check()),
          record('setSize', bridge.core.invoke('plugin:window|set_size', {})),
          record('fullscreen', fullscreenRoundTrip()),
          record('outsideRead', bridge.fs.readFile('/etc/hostname')),
          record('bytes', bridge.fs.writeFile('probe-bytes.bin', new Uint8Array([0, 1, 254, 255]), cache)
            .then(function () {
              return bridge.fs.readFile('probe-bytes.bin', cache);
            })
            .then(function (bytes) {
              return Array.from(bytes);
            })),
        ]);
      })
      .then(function () {
        report.loaded = true;
        save();
        if (location.origin === 'ravik://localhost') plainDownload();
        if (window.QUVO_probeDialogs === true) writing.then(showRealDialogs);
      });
  });
})();
