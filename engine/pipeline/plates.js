// Plate objects. A plate takes its shape from the object named by `outershell`:
//
// - a flat object (or none): its outline extruded by `size.depth`, with the chamfers and pockets of
//   the plate builder and threaded holes from the top face;
// - another plate: that plate's solid, with this plate's pockets, chamfers and threaded holes cut
//   from its bottom face (a plate on a plate; a third level is refused);
// - a lathe part: the part's solid with pockets and threaded holes cut from its top.
//
// The `innercuts` records {vid, depth} name flat objects (pockets) or thread objects (threaded
// holes); a depth of 0 or less goes through. Plates put their own vid into the path set on the way
// down, so that a plate chain that leads back to itself ends empty.

import { apexShiftFor, chamferBand } from '../builders/chamfer.js';
import { cylinder } from '../builders/primitives.js';
import { plate } from '../builders/plate.js';
import { metricScrew } from '../builders/thread.js';
import { isRecord, member, numberAtLeast, numberOf, textOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { emptyOutline } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { boundsOf, extrudeOutline, simplifiedOrKept } from '../solid/solids.js';
import { findObject } from './documentObjects.js';
import { metricThread } from './metric.js';

const SIMPLIFY_TOLERANCE = 0.001;

const sizeOf = (object, key, fallback) => numberOf(member(object, 'size', key), fallback);

// The records of `innercuts` with a vid text, each with the object it names.
function innerCuts(document, object) {
  const list = isRecord(object) && Array.isArray(object.innercuts) ? object.innercuts : [];
  const cuts = [];
  for (const entry of list) {
    if (!isRecord(entry) || typeof entry.vid !== 'string') continue;
    const target = findObject(document, entry.vid);
    cuts.push({ vid: entry.vid, depth: numberOf(entry.depth, 0), isThread: isRecord(target) && target.type === 'thread', target });
  }
  return cuts;
}

// The screw that cuts a threaded hole of depth D from the face at z0 (downwards for direction -1,
// upwards for +1), with a countersink of `chamfer` at the face.
function threadCut(pipeline, thread, depth, z0, chamfer, direction, segments) {
  const { wasm } = pipeline;
  const [diameter, pitch] = metricThread(textOf(member(thread, 'size', 'standard')), sizeOf(thread, 'diameter', 5), sizeOf(thread, 'screw', 0.8));
  if (!(depth > 0) || !(pitch > 0) || !(diameter > 0)) return emptySolid(wasm);
  const x = numberOf(member(thread, 'move', 'x'), 0);
  const y = numberOf(member(thread, 'move', 'y'), 0);
  return scoped((scope) => {
    const screw = scope.add(metricScrew(wasm, diameter, depth + 0.02, pitch, segments));
    const start = direction < 0 ? z0 - depth - 0.01 : z0 - 0.01;
    const placed = scope.add(screw._Translate({ x, y, z: start }));
    const c = Math.min(depth, chamfer);
    if (!(c > 0)) return scope.keep(placed);
    const r = diameter / 2;
    const sink = direction < 0
      ? scope.add(cylinder(wasm, 2 * r, c, -2 * c, segments))
      : scope.add(cylinder(wasm, 2 * (r + c), c, 2 * c, segments));
    const sunk = scope.add(sink._Translate({ x, y, z: direction < 0 ? z0 - c : z0 }));
    return placed.add(sunk);
  });
}

// The plate with a threaded hole for every thread object among its `innercuts`.
function cutPlateThreads(pipeline, solid, document, object, thickness, z0, chamfer, direction) {
  if (solid.isEmpty()) return solid;
  let result = solid;
  try {
    for (const cut of innerCuts(document, object)) {
      if (!cut.isThread) continue;
      const depth = cut.depth <= 0 ? thickness : Math.min(thickness, cut.depth);
      const screw = threadCut(pipeline, cut.target, depth, z0, chamfer, direction, pipeline.segments);
      if (screw.isEmpty()) {
        screw.delete();
        continue;
      }
      const next = result.subtract(screw);
      screw.delete();
      result.delete();
      result = next;
    }
    return result;
  } catch (error) {
    if (!result.isDeleted()) result.delete();
    throw error;
  }
}

// The plate record of the object; `outline` and `thickness` as given, cuts resolved on `path`.
function plateParams(pipeline, document, object, outline, thickness, path, scope) {
  const topInnerChamfer = sizeOf(object, 'faseTopInner', 0);
  const cuts = [];
  for (const cut of innerCuts(document, object)) {
    if (cut.isThread) continue;
    const cutOutline = scope.add(pipeline.resolveOutline(document, cut.vid, path));
    if (!cutOutline.isEmpty()) cuts.push({ outline: cutOutline, depth: cut.depth, chamfer: topInnerChamfer });
  }
  return {
    outline,
    thickness,
    offset: sizeOf(object, 'offset', 0),
    topOuterChamfer: sizeOf(object, 'faseTopOuter', 0),
    topInnerChamfer,
    cuts,
  };
}

function flatPlate(pipeline, object, document, shell, path) {
  const { wasm } = pipeline;
  return scoped((scope) => {
    const outline = scope.add(shell === '' ? emptyOutline(wasm) : pipeline.resolveOutline(document, shell, path));
    if (outline.isEmpty()) return emptySolid(wasm);
    const thickness = numberAtLeast(member(object, 'size', 'depth'), 3, 0.0001);
    const params = plateParams(pipeline, document, object, outline, thickness, path, scope);
    const solid = plate(wasm, params, pipeline.segments);
    return cutPlateThreads(pipeline, solid, document, object, thickness, thickness, params.topInnerChamfer, -1);
  });
}

// The base with this plate's chamfer along the shell outline and its pockets cut from the base's
// bottom face at zmin, where the chamfers widen downwards.
function plateOnPlate(pipeline, base, params, shellOutline, zmin, zmax, segments) {
  const { wasm } = pipeline;
  const thickness = Math.max(zmax - zmin, 0.0001);
  const n = Math.max(segments, 8);
  return scoped((scope) => {
    let result = base;
    const cutAway = (hollow) => {
      const cut = scope.add(result.subtract(scope.add(hollow._Translate({ x: 0, y: 0, z: zmin }))));
      result = scope.add(simplifiedOrKept(cut, SIMPLIFY_TOLERANCE));
    };
    const c = Math.min(thickness, params.topOuterChamfer);
    if (!shellOutline.isEmpty() && c > 0) cutAway(scope.add(chamferBand(wasm, shellOutline, c, n, false, apexShiftFor(c))));
    for (const cut of params.cuts) {
      if (cut.outline.isEmpty()) continue;
      const depth = cut.depth <= 0 ? thickness : Math.min(cut.depth, thickness);
      let hollow = scope.add(extrudeOutline(wasm, cut.outline, depth));
      const inner = Math.min(depth, params.topInnerChamfer);
      if (inner > 0) {
        const room = depth >= thickness ? Infinity : depth - inner;
        hollow = scope.add(hollow.add(scope.add(chamferBand(wasm, cut.outline, inner, n, false, -apexShiftFor(inner, room)))));
      }
      cutAway(hollow);
    }
    return result === base ? base.clone() : scope.keep(result);
  });
}

function plateOnPlateSolid(pipeline, object, document, shell, shellObject, path) {
  const { wasm } = pipeline;
  if (path.has(shell)) return emptySolid(wasm);
  const shellShell = textOf(shellObject.outershell);
  const shellShellObject = findObject(document, shellShell);
  if (isRecord(shellShellObject) && shellShellObject.type === 'plate') return emptySolid(wasm);
  const inner = new Set(path).add(object.vid);
  return scoped((scope) => {
    const base = scope.add(pipeline.buildObject(document, shell, inner));
    if (base.isEmpty()) return emptySolid(wasm);
    const shellOutline = scope.add(shellShell === '' ? emptyOutline(wasm) : pipeline.resolveOutline(document, shellShell, inner));
    const { min, max } = boundsOf(base);
    const params = plateParams(pipeline, document, object, emptyOutline(wasm), 0, inner, scope);
    scope.add(params.outline);
    const solid = plateOnPlate(pipeline, base, params, shellOutline, min[2], max[2], pipeline.segments);
    return cutPlateThreads(pipeline, solid, document, object, Math.max(max[2] - min[2], 0.0001), min[2], params.topInnerChamfer, 1);
  });
}

function plateOnLathe(pipeline, object, document, shell, path) {
  const { wasm } = pipeline;
  if (path.has(shell)) return emptySolid(wasm);
  const inner = new Set(path).add(object.vid);
  return scoped((scope) => {
    let result = scope.add(pipeline.buildObject(document, shell, inner));
    if (result.isEmpty()) return emptySolid(wasm);
    const { min, max } = boundsOf(result);
    const zmax = max[2];
    const thickness = Math.max(zmax - min[2], 0.0001);
    const chamfer = sizeOf(object, 'faseTopInner', 0);
    const n = Math.max(pipeline.segments, 8);
    for (const cut of innerCuts(document, object)) {
      if (cut.vid === '') continue;
      const depth = cut.depth <= 0 || cut.depth > thickness ? thickness : cut.depth;
      if (cut.isThread) {
        result = scope.add(result.subtract(scope.add(threadCut(pipeline, cut.target, depth, zmax, chamfer, -1, pipeline.segments))));
        continue;
      }
      const outline = scope.add(pipeline.resolveOutline(document, cut.vid, inner));
      if (outline.isEmpty()) continue;
      let hollow = scope.add(scope.add(extrudeOutline(wasm, outline, depth + 0.01))._Translate({ x: 0, y: 0, z: zmax - depth }));
      const c = Math.min(depth, chamfer);
      if (c > 0) {
        const band = scope.add(chamferBand(wasm, outline, c, n, true, -apexShiftFor(c, depth - c)));
        hollow = scope.add(hollow.add(scope.add(band._Translate({ x: 0, y: 0, z: zmax - c }))));
      }
      result = scope.add(result.subtract(hollow));
    }
    return scope.keep(result);
  });
}

export function plateSolid(pipeline, object, document, path) {
  const shell = textOf(object.outershell);
  const shellObject = shell === '' ? undefined : findObject(document, shell);
  const shellType = isRecord(shellObject) ? shellObject.type : undefined;
  if (shellType === 'plate') return plateOnPlateSolid(pipeline, object, document, shell, shellObject, path);
  if (shellType === 'lathe') return plateOnLathe(pipeline, object, document, shell, path);
  return flatPlate(pipeline, object, document, shell, path);
}
