// The QR scan addon "scan_qr": opens a project from a QR code held in front of the device's camera,
// such as the one the QR export shows on another screen. The import menu offers "QR-Code scannen"
// once a camera was found (it looks for one when the page's start-up has ended); the scan view shows the camera full screen, analyses a frame every 150 ms
// with the jsQR library (inlined before this script, its global taken and removed) and opens the
// first text it reads.
//
// Each frame is analysed in the part `QUVO3D.qrScanFrame` chooses (scan-frame.js). A scanned text
// opens only when it is a project, an object with an object list, through the same open-document
// sequence as a project file (clean-up included); anything else is refused with an alert and the
// open project stays. The view closes on a click, on Escape, or when a code was read; a camera
// granted after it closed is released at once.

var ADDON_NAME = 'scan_qr';
var LOG_PREFIX = '[' + ADDON_NAME + '] ';
var FRAME_INTERVAL_MS = 150;
var CAMERA_REQUEST = { video: { facingMode: { ideal: 'environment' } }, audio: false };
var HINT = 'QR-Code in die Kamera halten - klicken oder ESC bricht ab';

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
if (registry[ADDON_NAME]) return;

var decoder = null;
(function takeDecoder() {
  var found = typeof self !== 'undefined' && typeof self.jsQR === 'function' ? self.jsQR : window.jsQR;
  decoder = typeof found === 'function' ? found : null;
  try {
    delete self.jsQR;
  } catch (error) {
    // A global that cannot be removed stays; the decoder is kept all the same.
  }
})();

var record = (registry[ADDON_NAME] = {
  status: 'loading',
  version: '0.1.0',
  hasCamera: null,
  decode: function (data, width, height) {
    return decoder ? decoder(data, width, height) : null;
  },
});

var quvo = window.QUVO3D;
if (!quvo || !quvo.menu || !quvo.doc || !quvo.qrScanFrame) {
  console.warn(LOG_PREFIX + 'QUVO3D-Core nicht gefunden.');
  record.status = 'no-core';
  return;
}

function messageOf(error) {
  return error && error.message !== undefined ? error.message : String(error);
}

function stopStream(stream) {
  if (!stream) return;
  stream.getTracks().forEach(function (track) {
    try {
      track.stop();
    } catch (error) {
      // A track that is already gone needs no stopping.
    }
  });
}

function isEscape(event) {
  return event.key === 'Escape' || event.keyCode === 27;
}

function refusalText(detail) {
  return 'Der gescannte QR-Code enthaelt kein gueltiges Projekt (' + detail + ').';
}

function openScannedText(text, anchor) {
  try {
    var result = QUVO3D.project.open(text, { requireObjectList: true, tabnode: anchor });
    if (!result.ok) window.alert(refusalText(messageOf(result.error)));
  } catch (error) {
    console.error(LOG_PREFIX + 'Oeffnen fehlgeschlagen:', error);
    window.alert('Fehler beim Oeffnen des gescannten Projekts: ' + messageOf(error));
  }
}

function buildView() {
  var view = document.createElement('div');
  view.className = 'quvo-qr-scan';
  view.style.cssText = 'position:fixed;inset:0;background:#000000;z-index:100000;display:flex;' +
    'justify-content:center;align-items:flex-end;cursor:pointer;font-family:sans-serif;';
  var video = document.createElement('video');
  video.setAttribute('playsinline', '');
  video.setAttribute('autoplay', '');
  video.muted = true;
  video.style.cssText = 'position:absolute;inset:0;width:100%;height:100%;object-fit:cover;';
  var hint = document.createElement('div');
  hint.style.cssText = 'position:relative;margin-bottom:24px;padding:8px 14px;background:rgba(30,30,30,0.85);' +
    'color:#ffffff;font-size:13px;border-radius:8px;pointer-events:none;';
  hint.textContent = HINT;
  view.appendChild(video);
  view.appendChild(hint);
  return { view: view, video: video, hint: hint };
}

function openScanView(anchor) {
  var parts = buildView();
  var video = parts.video;
  var canvas = document.createElement('canvas');
  var context = canvas.getContext('2d', { willReadFrequently: true });
  var state = { stream: null, timer: null, closed: false };

  function stopScanning() {
    if (state.timer !== null) window.clearInterval(state.timer);
    state.timer = null;
    stopStream(state.stream);
  }

  function close() {
    if (state.closed) return;
    state.closed = true;
    stopScanning();
    document.removeEventListener('keydown', onKey, true);
    if (parts.view.parentNode) parts.view.parentNode.removeChild(parts.view);
  }

  function onKey(event) {
    if (!isEscape(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    close();
  }

  function frameStep() {
    if (state.closed || !state.stream) return;
    try {
      var region = QUVO3D.qrScanFrame.analysedRegion(video.videoWidth, video.videoHeight);
      if (!region) return;
      if (canvas.width !== region.width || canvas.height !== region.height) {
        canvas.width = region.width;
        canvas.height = region.height;
      }
      context.drawImage(video, region.x, region.y, region.side, region.side, 0, 0, region.width, region.height);
      var pixels = context.getImageData(0, 0, region.width, region.height);
      var result = record.decode(pixels.data, region.width, region.height);
      if (result && typeof result.data === 'string' && result.data !== '') {
        close();
        openScannedText(result.data, anchor);
      }
    } catch (error) {
      // A frame that cannot be read now (the video not ready yet) is tried again next time.
    }
  }

  parts.view.addEventListener('click', close);
  document.addEventListener('keydown', onKey, true);
  document.body.appendChild(parts.view);

  navigator.mediaDevices.getUserMedia(CAMERA_REQUEST).then(function (stream) {
    if (state.closed) {
      stopStream(stream);
      return;
    }
    state.stream = stream;
    video.srcObject = stream;
    var playing = video.play();
    if (playing && typeof playing.catch === 'function') playing.catch(function () {});
    state.timer = window.setInterval(frameStep, FRAME_INTERVAL_MS);
  }, function (error) {
    var name = error && error.name ? error.name : 'Fehler';
    parts.hint.textContent = (name === 'NotAllowedError' ? 'Kamerazugriff verweigert' : 'Kamera nicht verfuegbar (' + name + ')') +
      ' - klicken zum Schliessen.';
    stopScanning();
    video.style.display = 'none';
  });
}

QUVO3D.menu.importQR = function (anchor) {
  var devices = navigator.mediaDevices;
  if (!devices || typeof devices.getUserMedia !== 'function' || !decoder) {
    window.alert('Kamera wird in diesem Kontext nicht unterstuetzt.');
    return;
  }
  var mainMenu = document.getElementById('mainmenu');
  if (mainMenu) mainMenu.style.display = 'none';
  openScanView(anchor);
};

if (QUVO3D.addonHost && QUVO3D.ui && typeof QUVO3D.ui.dropdown === 'function') {
  QUVO3D.addonHost.extendMenu(QUVO3D.menu, 'importMenu', { name: ADDON_NAME, shortName: 'scanQr' }, function () {
    return record.hasCamera === true ? [{ key: 'QR-Code scannen', value: 'QUVO3D.menu.importQR(this);' }] : [];
  });
}

// Whether a camera can be asked for; without a device list the request itself decides.
function probeCamera() {
  return Promise.resolve().then(function () {
    if (window.isSecureContext === false) return false;
    var devices = navigator.mediaDevices;
    if (!devices || typeof devices.getUserMedia !== 'function') return false;
    if (typeof devices.enumerateDevices !== 'function') return true;
    return devices.enumerateDevices().then(function (list) {
      if (!list || list.length === 0) return true;
      return list.some(function (device) { return device.kind === 'videoinput'; });
    }, function () { return true; });
  }).catch(function () { return false; });
}

// Asking for the device list starts the web engine's media framework, which holds the page's
// thread meanwhile (on a desktop's first start it scans its plugins, a few hundred milliseconds):
// the probe runs in a task of its own once start-up has ended, after what start-up left waiting
// (the frame that draws the layout, the first views' requests).
function afterStartUp(fn) {
  var startUp = window.QUVO3D && window.QUVO3D.startUp;
  if (!startUp || typeof startUp.whenDone !== 'function') return fn();
  startUp.whenDone(function () { window.setTimeout(fn, 0); });
}

afterStartUp(function () {
  probeCamera().then(function (found) {
    record.hasCamera = found;
    record.status = 'ready';
  });
});
