#!/usr/bin/env node
// A small static web server for the assembled page, on 127.0.0.1 only. The browser tests start it
// in-process (`startServer`); run on its own it serves a folder and prints its address:
//   node tools/serve.mjs build/app/tuvel [port]
// Paths are resolved inside the served folder only; "/" is index.html; `.wasm` goes out as
// application/wasm so that streaming compilation works. Unknown paths answer 404.

import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.stl': 'model/stl',
  '.zarni': 'application/json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const relative = decoded === '/' ? 'index.html' : decoded.replace(/^\/+/, '');
  const file = path.resolve(root, relative);
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

export function startServer(rootDir, port = 0) {
  const root = path.resolve(rootDir);
  const server = http.createServer((request, response) => {
    const file = resolveInside(root, request.url || '/');
    fs.stat(file || '', (statError, stat) => {
      if (!file || statError || !stat.isFile()) {
        response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
        response.end('not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': CONTENT_TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Content-Length': stat.size,
        'Cache-Control': 'no-store',
      });
      if (request.method === 'HEAD') response.end();
      else fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const address = server.address();
      resolve({ server, url: `http://127.0.0.1:${address.port}/`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const [rootDir, port] = process.argv.slice(2);
  if (!rootDir) {
    console.error('usage: node tools/serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const { url } = await startServer(rootDir, port ? Number(port) : 8080);
  console.log(`Serving ${path.resolve(rootDir)} at ${url} (Ctrl+C ends)`);
}
