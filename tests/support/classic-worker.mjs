// Runs a classic worker script of the assembled page in a Node worker thread, with what such a
// script finds in a browser: `self`, `postMessage`, `onmessage`, `importScripts` and `fetch`, all
// resolved against the script's own URL on a stand-in origin whose paths map into PAGE_DIR (the
// served folder). Messages and transfer lists cross a real thread boundary, as in a browser.
//
//   const worker = startClassicWorker('addons/x/worker.js');
//   const reply = await worker.request({ id: 1, method: 'init', params: {} });
//   worker.messages   // every message the worker posted, progress messages included
//   await worker.terminate();
//
// `WorkerOnThread` wears the same script as a browser's `Worker` (postMessage with transfer,
// onmessage, onerror, terminate), for page code that starts its own workers.
import path from 'node:path';
import { Worker } from 'node:worker_threads';

import { PAGE_DIR } from './page.mjs';

export const PAGE_ORIGIN = 'https://page.test/';

const BOOTSTRAP = `
const { parentPort, workerData } = require('node:worker_threads');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { root, origin, scriptUrl } = workerData;

function fileOf(url) {
  const target = new URL(url, scriptUrl);
  if (target.origin !== new URL(origin).origin) throw new Error('outside the page: ' + target.href);
  return path.join(root, decodeURIComponent(target.pathname));
}

globalThis.self = globalThis;
self.location = { href: scriptUrl, toString() { return scriptUrl; } };
self.postMessage = (message, transfer) => parentPort.postMessage(message, transfer || []);
self.importScripts = (...urls) => {
  for (const url of urls) {
    const href = new URL(url, scriptUrl).href;
    vm.runInThisContext(fs.readFileSync(fileOf(href), 'utf8'), { filename: href });
  }
};
self.fetch = async (url) => {
  const href = new URL(String(url), scriptUrl).href;
  let bytes;
  try { bytes = fs.readFileSync(fileOf(href)); } catch { return new Response('not found', { status: 404 }); }
  const type = href.endsWith('.wasm') ? 'application/wasm' : 'text/javascript';
  return new Response(bytes, { status: 200, headers: { 'Content-Type': type } });
};
parentPort.on('message', (data) => {
  if (typeof self.onmessage === 'function') self.onmessage({ data });
});
self.importScripts(scriptUrl);
`;

export function startClassicWorker(scriptPath, { root = PAGE_DIR, onMessage, onError } = {}) {
  const scriptUrl = new URL(scriptPath.split(path.sep).join('/'), PAGE_ORIGIN).href;
  const thread = new Worker(BOOTSTRAP, { eval: true, workerData: { root, origin: PAGE_ORIGIN, scriptUrl } });
  const messages = [];
  const waiting = new Map();
  let crash = null;

  thread.on('message', (message) => {
    messages.push(message);
    if (onMessage) onMessage(message);
    const entry = message && waiting.get(message.id);
    if (entry && message.type !== 'progress') {
      waiting.delete(message.id);
      entry.resolve(message);
    }
  });
  thread.on('error', (error) => {
    crash = error;
    if (onError) onError(error);
    for (const entry of waiting.values()) entry.reject(error);
    waiting.clear();
  });

  return {
    messages,
    // Posts without waiting; the reply arrives through replyTo(id).
    post(message, transfer = []) {
      thread.postMessage(message, transfer);
    },
    replyTo(id) {
      if (crash) return Promise.reject(crash);
      return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
    },
    request(message, transfer = []) {
      const reply = this.replyTo(message.id);
      this.post(message, transfer);
      return reply;
    },
    terminate() {
      return thread.terminate();
    },
  };
}

// `new WorkerOnThread('./addons/x/worker.js')`: the address is taken relative to the page's folder.
export class WorkerOnThread {
  constructor(address) {
    this.onmessage = null;
    this.onerror = null;
    this.worker = startClassicWorker(String(address).replace(/^\.\//, ''), {
      onMessage: (data) => this.onmessage && this.onmessage({ data }),
      onError: (error) => this.onerror && this.onerror({ message: error.message }),
    });
  }
  postMessage(message, transfer = []) {
    this.worker.post(message, transfer);
  }
  terminate() {
    this.worker.terminate();
  }
}
