// A jsdom window with the geometry engine addon's scripts over a stand-in core: the page's own
// generation functions, the view queue's release and the 3D view (shown meshes, empty and failed
// states) only record their calls, downloads
// are caught at the anchor's click, and the console is recorded. The shell bridge is optional.
// Used by the engine addon's tests.
import fs from 'node:fs';
import path from 'node:path';
import { REPO_DIR, elementText, loadBlocksInWindow } from '../../support/page.mjs';
import JSZip from 'jszip';
import { wrapBlock } from '../../../tools/assemble-page.mjs';

export const ADDON_SOURCE = wrapBlock(fs.readFileSync(path.join(REPO_DIR, 'app/tuvel/addons/CSG_maniquvoinapp/init.js'), 'utf8'));
const ADDON_PARTS = ['csg-maniquvoinapp-preprocess', 'csg-maniquvoinapp-results', 'csg-maniquvoinapp-requests',
  'csg-maniquvoinapp-scope', 'csg-maniquvoinapp-tool-queue', 'csg-maniquvoinapp-native', 'csg-maniquvoinapp-wasm', 'csg-maniquvoinapp-worker', 'csg-maniquvoinapp-native-file-worker'];

export const settle = (ms = 20) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `done()` holds, for work on promises whose time depends on the machine's load (zip
// packages); gives up after 20 s.
export async function settleUntil(done) {
  for (let waited = 0; !done(); waited += 10) {
    if (waited > 20000) throw new Error('gave up waiting');
    await settle(10);
  }
}

export const DOCUMENT = {
  vid: 'doc1',
  name: 'Mein/Projekt',
  objects: [
    { vid: 'a', type: 'cube', name: 'a/b', size: 10, color: { color: '#ff000080' } },
    { vid: 'hidden', type: 'cube', visible: false },
    { vid: 'p', type: 'parameter', name: 'Länge' },
    { vid: 'c', type: 'circle', size: { diameter: 10 } },
  ],
};

// The window; `invoke` becomes the bridge's core.invoke, `start` false leaves init.js out.
export async function openAddonWindow({ invoke, documentValue = DOCUMENT, start = true } = {}) {
  const window = await loadBlocksInWindow(['quvo-utils', 'quvo-workers', 'quvo-project', 'quvo-addonhost', 'parameter', 'three', 'csg-1', 'quvo-csg', 'quvo-panel-preview-rules', 'quvo-panel-preview'], {
    html: '<!DOCTYPE html><body><div id="app" data-quvo3d-tab="tab1"></div></body>',
    beforeBlocks(window) {
      window.logs = [];
      for (const level of ['info', 'warn', 'error']) {
        window.console[level] = (...parts) => window.logs.push([level, parts.map((part) => (part instanceof window.Error || part instanceof Error ? part.message : part))]);
      }
      if (invoke) window.__RAVIK__ = { core: { invoke } };
      // The page's zip library never settles under jsdom's timers; Node's copy of it does.
      window.JSZip = JSZip;
    },
  });
  const calls = (window.calls = { own: [], done: [], shown: [], downloads: [] });
  window.QUVO3D.async = {
    generate(...args) { calls.own.push(['generate', ...args.slice(1)]); },
    generateCAGs(...args) { calls.own.push(['generateCAGs', args[1], args[2]]); args[3]([{ own: true }]); },
    generateStlBuffers(...args) { calls.own.push(['generateStlBuffers', args[1]]); },
    viewQueue: { notifyDone(vid) { calls.done.push(vid); }, owes() { return false; } },
    // The view queue hands a request on to the generation function of the moment.
    requestView(doc, vid, resolution) { window.QUVO3D.async.generate(doc, vid, 'threem', resolution); },
    requestViews(doc, vids, resolution) { vids.forEach((vid) => window.QUVO3D.async.requestView(doc, vid, resolution)); },
  };
  calls.states = [];
  // The addon's mode choice and preparation are told in debug lines, which the tests read.
  window.QUVO3D.log.setDebug(true);
  window.QUVO3D.threem = {
    addCSGObject(uid, meshes, opacity) { calls.shown.push({ uid, meshes, opacity }); },
    setEmptyState(uid) { calls.states.push(['empty', uid]); },
    setErrorState(uid, message) { calls.states.push(['failed', uid, message]); },
  };
  // The preview is open, so that a whole document's mesh is shown as the preview's.
  Object.assign(window.QUVO3D.panel.preview, { isActive: true, mostImportantColor: '#112233' });
  window.QUVO3D.tabs = { tab1: { file: documentValue } };
  const blobs = new Map();
  window.URL.createObjectURL = (blob) => {
    const address = 'blob:test/' + blobs.size;
    blobs.set(address, blob);
    return address;
  };
  window.URL.revokeObjectURL = () => {};
  // jsdom's blobs cannot be read as a whole; browsers' can.
  window.Blob.prototype.arrayBuffer = function () {
    return new Promise((resolve, reject) => {
      const reader = new window.FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(this);
    });
  };
  window.HTMLAnchorElement.prototype.click = function () {
    calls.downloads.push({ name: this.download, blob: blobs.get(this.getAttribute('href')) });
  };
  for (const id of ADDON_PARTS) window.eval(elementText(id));
  if (start) window.eval(ADDON_SOURCE);
  return window;
}

// Bytes of a blob made in the window.
export async function blobBytes(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

export const base64 = (typed) => Buffer.from(typed.buffer, typed.byteOffset, typed.byteLength).toString('base64');

// A tool answer to "build" for a mesh of positions.
export function buildAnswer(positions, corners, extra = {}) {
  return JSON.stringify({
    empty: false, numTri: corners.length / 3, numProp: 3,
    vp: base64(new Float32Array(positions)), tv: base64(new Uint32Array(corners)), flipWinding: false, ...extra,
  });
}
