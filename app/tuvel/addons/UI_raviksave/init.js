// The native-save addon "UI_raviksave": inside the desktop shell every download of the page (an
// anchor with a `download` name and a Blob URL, clicked by code or by the user) becomes the shell's
// save dialog and a native write of the bytes, and every file input clicked by code opens the
// shell's open dialog. On Android the bytes go to a temporary file in pieces through the program's
// chunk commands and are then copied to the chosen target.
//
// It works by wrapping browser functions, not the page's own: `URL.createObjectURL` and
// `URL.revokeObjectURL` keep a registry from URL to Blob (the producers revoke their URL right after
// the click, so the Blob is taken at the click), the anchors' and inputs' `click`, and a capture
// listener on the document for real clicks. When the direct write fails the file goes into the
// shell's download folder under a free name; when that fails too, the user is told and the
// browser's own download runs. A target the user may not write (a write-protected file, a locked
// folder) is no failure of the shell: the user is told so and chooses again. The save dialog has no time limit: the user may take as long as they
// like, and nothing is written behind their back while it is open. Outside the shell nothing is
// installed.

var ADDON_NAME = 'UI_raviksave';
var DEFAULT_NAME = 'zarni3d';
var PLAIN_DOWNLOAD_CLEANUP_MS = 100;

var registry = (window.QUVO3Daddons = window.QUVO3Daddons || {});
if (registry[ADDON_NAME]) return;
var record = (registry[ADDON_NAME] = { status: 'loading', version: '1.1.0' });

var bridge = window.__RAVIK__;
if (!bridge) {
  record.status = 'inactive';
  return;
}

var userAgent = String((window.navigator && window.navigator.userAgent) || '');
var isAndroid = /android/i.test(userAgent);
var isMobile = /android|iphone|ipad|ipod/i.test(userAgent);

// ---- the registry of Blob URLs ----

var blobRegistry = new Map();
var browserCreateObjectURL = URL.createObjectURL.bind(URL);
var browserRevokeObjectURL = URL.revokeObjectURL.bind(URL);

URL.createObjectURL = function (object) {
  var url = browserCreateObjectURL(object);
  if (object instanceof window.Blob) blobRegistry.set(url, object);
  return url;
};
URL.revokeObjectURL = function (url) {
  blobRegistry.delete(url);
  return browserRevokeObjectURL(url);
};

record._writeCfg = {
  chunkBytes: 262144,
  timeoutMs: 20000,
  retries: 1,
  fallbackTimeoutMs: 30000,
  copyTimeoutMs: 120000,
};

// ---- helpers ----

function errorText(error) {
  return error && error.message !== undefined ? String(error.message) : String(error);
}

// A shell call started in a promise's continuation, so that a synchronous throw becomes a rejection.
function shellCall(start) {
  return Promise.resolve().then(start);
}

function withTimeout(promise, milliseconds, label) {
  return new Promise(function (resolve, reject) {
    var timer = window.setTimeout(function () {
      reject(new Error(label + ': Timeout nach ' + milliseconds + 'ms'));
    }, milliseconds);
    promise.then(
      function (value) {
        window.clearTimeout(timer);
        resolve(value);
      },
      function (error) {
        window.clearTimeout(timer);
        reject(error);
      }
    );
  });
}

function cleanName(name) {
  var text = name === undefined || name === null || name === '' ? DEFAULT_NAME : String(name);
  text = text.replace(/\//g, '_');
  return text === '' ? DEFAULT_NAME : text;
}

// "Model.STL" gives "stl"; a name without a trailing run of letters and digits after a dot has none.
function extensionOf(name) {
  var match = /\.([A-Za-z0-9]+)$/.exec(name);
  return match ? match[1].toLowerCase() : '';
}

// A chosen path that lacks the extension gets it; a "content://" target is never changed.
function withExtension(chosen, extension) {
  if (!extension || typeof chosen !== 'string' || chosen.indexOf('content://') === 0) return chosen;
  if (chosen.toLowerCase().slice(-(extension.length + 1)) === '.' + extension) return chosen;
  return chosen + '.' + extension;
}

function isCancel(error) {
  return /cancel|abgebrochen/i.test(errorText(error));
}

function lastComponent(path) {
  return String(path).replace(/^.*[\\/]/, '');
}

function hasFunction(owner, name) {
  return !!owner && typeof owner[name] === 'function';
}

// ---- the Android road: a temporary file in pieces, then a copy to the target ----

function temporaryPath(directory) {
  var random = Math.random().toString(36).split('.')[1] || '';
  var separator = directory.slice(-1) === '/' ? '' : '/';
  return directory + separator + 'zarni3d-export-' + Date.now() + '-' + random.slice(0, 6) + '.tmp';
}

function writePieces(shell, path, bytes) {
  var cfg = record._writeCfg;
  function piece(start, attempts) {
    if (start >= bytes.length) return Promise.resolve();
    var end = Math.min(start + cfg.chunkBytes, bytes.length);
    var text = window.QUVO3D.base64.fromBytes(bytes.subarray(start, end));
    var label = 'Chunk ab Byte ' + start;
    return withTimeout(shellCall(function () {
      return shell.core.invoke('quvo_export_write_chunk', { path: path, offset: start, dataB64: text });
    }), cfg.timeoutMs, label).then(
      function (reply) {
        var next = typeof reply === 'number' && isFinite(reply) && reply > start ? Math.min(reply, end) : end;
        return piece(next, 0);
      },
      function (error) {
        var count = attempts + 1;
        if (count > record._writeCfg.retries) throw error;
        console.warn(ADDON_NAME + ': ' + label + ' fehlgeschlagen (' + errorText(error) + '), Versuch ' + (count + 1) + '...');
        return piece(start, count);
      }
    );
  }
  return piece(0, 0);
}

function copyToTarget(shell, path, target, total) {
  return withTimeout(shellCall(function () {
    return shell.core.invoke('android_copy_file_to_uri', { src: path, dest: target });
  }), record._writeCfg.copyTimeoutMs, 'android_copy_file_to_uri').then(function (copied) {
    // Only a count of the bytes copied shows that the target holds the whole file.
    if (typeof copied !== 'number' || !isFinite(copied)) {
      throw new Error('Copy ohne Byte-Zahl: ' + JSON.stringify(copied === undefined ? null : copied));
    }
    if (copied !== total) throw new Error('Copy unvollständig: ' + copied + ' von ' + total + ' Bytes');
  });
}

function androidChunkedSave(shell, target, bytes) {
  return shellCall(function () {
    if (!shell.core || typeof shell.core.invoke !== 'function') throw new Error('Ravik core.invoke fehlt');
    if (!hasFunction(shell.path, 'cacheDir')) throw new Error('Ravik path-API fehlt');
    return withTimeout(shellCall(function () { return shell.path.cacheDir(); }), record._writeCfg.timeoutMs, 'path.cacheDir');
  }).then(function (directory) {
    if (!directory) throw new Error('cacheDir() leer');
    var path = temporaryPath(String(directory));
    var outcome = writePieces(shell, path, bytes).then(function () {
      return copyToTarget(shell, path, target, bytes.length);
    });
    function removeTemporary() {
      return withTimeout(shellCall(function () {
        return shell.core.invoke('quvo_export_remove', { path: path });
      }), record._writeCfg.timeoutMs, 'Temp-Datei entfernen').catch(function () {});
    }
    return outcome.then(
      function () { return removeTemporary(); },
      function (error) { return removeTemporary().then(function () { throw error; }); }
    );
  });
}

// ---- saving ----

function plainDownload(blob, name) {
  var url = URL.createObjectURL(blob);
  var anchor = document.createElement('a');
  anchor.href = url;
  anchor.download = name === undefined || name === null ? '' : String(name);
  anchor._quvoRavikSavePassthrough = true;
  document.body.appendChild(anchor);
  anchor.click();
  window.setTimeout(function () {
    if (anchor.parentNode) anchor.parentNode.removeChild(anchor);
    URL.revokeObjectURL(url);
  }, PLAIN_DOWNLOAD_CLEANUP_MS);
}

// A write the system refuses for want of permission (1, 13) or on a read-only file system (30): a
// write-protected file, a folder the user may not write.
function refusedPermission(error) {
  return /\(os error (1|13|30)\)/.test(errorText(error));
}

// The page's own text in the user's language, or the German one without the page's texts.
function text(key, german, values) {
  var locale = window.QUVO3D && window.QUVO3D.locale;
  if (locale && typeof locale.text === 'function') return locale.text(key, german, values);
  return german.replace(/\{(\w+)\}/g, function (whole, name) { return name in values ? String(values[name]) : whole; });
}

// Resolves with true when the chosen target was written or the user cancelled, false when the
// download folder has to take the file. A target the user may not write is told plainly, with
// nothing replaced, and the dialog opens again there for another name or folder.
function saveThroughDialog(bytes, cleaned, failures, startAt) {
  var extension = extensionOf(cleaned);
  var options = { defaultPath: startAt || cleaned };
  if (extension) options.filters = [{ name: extension.toUpperCase() + '-Datei', extensions: [extension] }];
  return shellCall(function () { return bridge.dialog.save(options); }).then(function (chosen) {
    if (chosen === null || chosen === undefined) return true;
    var target = withExtension(chosen, extension);
    return writeTarget(target, bytes).catch(function (error) {
      if (!isAndroid && refusedPermission(error)) {
        window.alert(text('save.notWritable',
          '„{name}“ wurde nicht gespeichert: Die Datei ist schreibgeschützt oder der Ordner darf nicht beschrieben werden. Nichts wurde ersetzt. Bitte einen anderen Namen oder Ordner wählen.',
          { name: lastComponent(target) }));
        return saveThroughDialog(bytes, cleaned, failures, target);
      }
      failures.target = error;
      return false;
    });
  }, function (error) {
    if (isCancel(error)) return true;
    failures.dialog = error;
    return false;
  });
}

// Resolves with true once written, false when there is no way to write here.
function writeTarget(target, bytes) {
  if (isAndroid) return androidChunkedSave(bridge, target, bytes).then(function () { return true; });
  if (!hasFunction(bridge.fs, 'writeFile')) return Promise.resolve(false);
  return shellCall(function () { return bridge.fs.writeFile(target, bytes); }).then(function () { return true; });
}

function canUseDownloadFolder() {
  return hasFunction(bridge.fs, 'writeFile') && !!bridge.path && !!bridge.path.BaseDirectory;
}

// The shell picks a free name in its download folder (`freeName`) and answers with the path it
// wrote, so a file already there is never replaced.
function saveIntoDownloadFolder(bytes, cleaned, failures) {
  return withTimeout(shellCall(function () {
    return bridge.fs.writeFile(cleaned, bytes, { baseDir: bridge.path.BaseDirectory.Download, freeName: true });
  }), record._writeCfg.fallbackTimeoutMs, 'Download-Ordner writeFile').then(function (written) {
    var name = typeof written === 'string' && written !== '' ? lastComponent(written) : cleaned;
    var text = 'Gespeichert im app-internen Download-Ordner: ' + name;
    if (failures.target) text += '\n(Direkter Speicherversuch fehlgeschlagen: ' + errorText(failures.target) + ')';
    window.alert(text);
    return true;
  }, function (error) {
    failures.folder = error;
    return false;
  });
}

function reportFailure(cleaned, failures) {
  var text = 'Speichern von "' + cleaned + '" fehlgeschlagen';
  if (failures.dialog) text += '\nDialog: ' + errorText(failures.dialog);
  if (failures.target) text += '\nZielspeicher: ' + errorText(failures.target);
  if (failures.folder) text += '\nDownload-Ordner: ' + errorText(failures.folder);
  window.alert(text + '\nDie Datei wurde nicht (vollstaendig) geschrieben.');
}

function saveBytes(blob, name, bytes) {
  var cleaned = cleanName(name);
  var failures = { dialog: null, target: null, folder: null };
  var direct = hasFunction(bridge.dialog, 'save') ? saveThroughDialog(bytes, cleaned, failures) : Promise.resolve(false);
  return direct.then(function (done) {
    if (done) return true;
    return canUseDownloadFolder() ? saveIntoDownloadFolder(bytes, cleaned, failures) : false;
  }).then(function (done) {
    if (done) return;
    reportFailure(cleaned, failures);
    plainDownload(blob, name);
  });
}

function nativeSave(blob, name) {
  return shellCall(function () { return blob.arrayBuffer(); }).then(
    function (buffer) { return saveBytes(blob, name, new Uint8Array(buffer)); },
    function () { plainDownload(blob, name); }
  ).catch(function (error) {
    console.error('[' + ADDON_NAME + '] Speichern fehlgeschlagen:', error);
  });
}

// ---- opening ----

function openFilters(accept) {
  var extensions = String(accept || '').split(',').map(function (entry) {
    return entry.trim().toLowerCase();
  }).filter(function (entry) {
    return entry.charAt(0) === '.' && entry.length > 1;
  });
  if (extensions.length === 0) return null;
  return [{ name: extensions.join(', '), extensions: extensions.map(function (entry) { return entry.slice(1); }) }];
}

function nativeOpen(input) {
  var options = { multiple: !!input.multiple };
  var filters = openFilters(input.getAttribute('accept'));
  if (filters) options.filters = filters;
  shellCall(function () { return bridge.dialog.open(options); }).then(function (chosen) {
    if (chosen === null || chosen === undefined) return;
    var paths = Array.isArray(chosen) ? chosen : [chosen];
    if (paths.length === 0) return;
    var files = [];
    return paths.reduce(function (previous, path) {
      return previous.then(function () {
        return bridge.fs.readFile(path).then(function (bytes) {
          files.push(new window.File([bytes], lastComponent(path)));
        });
      });
    }, Promise.resolve()).then(function () {
      var transfer = new window.DataTransfer();
      files.forEach(function (file) { transfer.items.add(file); });
      input.files = transfer.files;
      input.dispatchEvent(new window.Event('change'));
    }, function (error) {
      console.error(ADDON_NAME + ': gewaehlte Datei(en) nicht lesbar:', error);
    });
  }, function () {
    browserInputClick.call(input);
  });
}

// ---- interception ----

// The Blob behind an anchor that is to be saved natively, or null.
function interceptedBlob(anchor) {
  if (!anchor || anchor._quvoRavikSavePassthrough) return null;
  var download = anchor.getAttribute('download');
  var href = anchor.href;
  if (!download || typeof href !== 'string' || href.indexOf('blob:') !== 0) return null;
  return blobRegistry.get(href) || null;
}

var browserAnchorClick = HTMLAnchorElement.prototype.click;
HTMLAnchorElement.prototype.click = function () {
  var blob = interceptedBlob(this);
  if (!blob) return browserAnchorClick.apply(this, arguments);
  nativeSave(blob, this.getAttribute('download'));
};

var browserInputClick = HTMLInputElement.prototype.click;
if (isMobile) {
  HTMLInputElement.prototype.click = function () {
    // The mobile pickers do not filter by extension: an extension list would hide every file.
    if (this.type === 'file' && String(this.getAttribute('accept') || '').indexOf('.') !== -1) this.setAttribute('accept', '*/*');
    return browserInputClick.apply(this, arguments);
  };
} else if (hasFunction(bridge.dialog, 'open') && hasFunction(bridge.fs, 'readFile')) {
  HTMLInputElement.prototype.click = function () {
    if (this.type !== 'file') return browserInputClick.apply(this, arguments);
    nativeOpen(this);
  };
}

document.addEventListener('click', function (event) {
  var target = event.target;
  var anchor = target && typeof target.closest === 'function' ? target.closest('a') : null;
  var blob = interceptedBlob(anchor);
  if (!blob) return;
  event.preventDefault();
  event.stopPropagation();
  nativeSave(blob, anchor.getAttribute('download'));
}, true);

record.nativeSave = nativeSave;
record.status = 'active';
