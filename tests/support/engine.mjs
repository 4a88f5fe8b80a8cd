// The geometry engine module as the page serves it (maniquvo.js and maniquvo.wasm from the
// assembled page folder), loaded and set up, and facts about what it builds: volume, bounds,
// counts, colours. Results are freed here once their facts are read.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { PAGE_DIR, loadBlocksInWindow } from './page.mjs';

export const ENGINE_DIR = path.join(PAGE_DIR, 'addons/CSG_maniquvoinapp/js');

// The module's factory. The page folder has no package description that marks .js files as ES
// modules, so the file is imported from a private .mjs copy.
export async function engineFactory() {
  const copy = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'maniquvo-')), 'maniquvo.mjs');
  try {
    fs.copyFileSync(path.join(ENGINE_DIR, 'maniquvo.js'), copy);
    return (await import(pathToFileURL(copy).href)).default;
  } finally {
    fs.rmSync(path.dirname(copy), { recursive: true, force: true });
  }
}

export const engineWasm = () => fs.readFileSync(path.join(ENGINE_DIR, 'maniquvo.wasm'));

// The set-up module; `options` go to the factory beside the wasm bytes.
export async function loadEngine(options = {}) {
  const Maniquvo = await engineFactory();
  const module = await Maniquvo({ wasmBinary: engineWasm(), locateFile: (name) => name, ...options });
  module.setup();
  return module;
}

const round = (value) => Math.round(value * 1e6) / 1e6 + 0;

// { empty, volume, bounds: [[x, y, z], [x, y, z]] (rounded to 1e-6) or null, numVert, numTri,
// numProp } of a solid, which is freed.
export function solidFacts(solid) {
  try {
    const empty = solid.isEmpty();
    const box = solid.boundingBox();
    return {
      empty,
      volume: solid.volume(),
      bounds: empty ? null : [box.min.map(round), box.max.map(round)],
      numVert: solid.numVert(),
      numTri: solid.numTri(),
      numProp: solid.numProp(),
    };
  } finally {
    solid.delete();
  }
}

// { empty, area, bounds: [[x, y], [x, y]] or null, numVert, numContour } of an outline, which is
// freed.
export function outlineFacts(outline) {
  try {
    const empty = outline.isEmpty();
    const box = outline.bounds();
    return { empty, area: outline.area(), bounds: empty ? null : [box.min.map(round), box.max.map(round)], numVert: outline.numVert(), numContour: outline.numContour() };
  } finally {
    outline.delete();
  }
}

// The distinct vertex colours of a solid with colour properties, as "r,g,b" texts; the solid is
// freed.
export function colourTexts(solid) {
  try {
    const mesh = solid.getMesh();
    const texts = new Set();
    for (let at = 0; at < mesh.vertProperties.length; at += mesh.numProp) {
      texts.add([3, 4, 5].map((i) => round(mesh.vertProperties[at + i])).join(','));
    }
    return [...texts].sort();
  } finally {
    solid.delete();
  }
}

export const doc = (...objects) => ({ objects, attachments: [] });

// A pipeline of the module with the given settings.
export function pipelineOf(engine, { segments, wantColors } = {}) {
  const pipeline = new engine.QuvoPipeline();
  if (segments !== undefined) pipeline.setDefaultCircularSegments(segments);
  if (wantColors !== undefined) pipeline.setWantColors(wantColors);
  return pipeline;
}

export function assertClose(assert, actual, expected, tolerance, message) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${message ? message + ': ' : ''}${actual} is not within ${tolerance} of ${expected}`);
}

// Every handle of the library's bindings made while the tracker runs, to find the ones nobody
// freed. The bindings make each handle with Object.create and a `$$` record, which is what the
// tracker watches for.
export function trackHandles() {
  const made = new Set();
  const create = Object.create;
  Object.create = function (prototype, properties) {
    const object = create.call(Object, prototype, properties);
    if (properties && Object.hasOwn(properties, '$$')) made.add(object);
    return object;
  };
  return {
    live: () => [...made].filter((handle) => !handle.isDeleted()),
    stop: () => {
      Object.create = create;
    },
  };
}

// Flat rings {coords, offsets}, as the page hands them to the engine, as lists of [x, y] points.
export function ringLists({ coords, offsets }) {
  const rings = [];
  for (let r = 0; r + 1 < offsets.length; r++) {
    const ring = [];
    for (let p = offsets[r]; p < offsets[r + 1]; p++) ring.push([coords[2 * p], coords[2 * p + 1]]);
    rings.push(ring);
  }
  return rings;
}

// A jsdom window with the evaluator, the engine addon's request preparation and its writers, as the
// page holds them; quiet at info level.
export async function engineAddonWindow() {
  const window = await loadBlocksInWindow(['csg-1', 'polygon-clipping', 'opentype', 'quvo-utils', 'quvo-project', 'parameter', 'engrave',
    'quvo-csg', 'csg-maniquvoinapp-preprocess', 'csg-maniquvoinapp-results', 'csg-maniquvoinapp-requests'], {
    beforeBlocks(w) {
      w.Blob = Blob;
    },
  });
  window.console.info = () => {};
  return window;
}
