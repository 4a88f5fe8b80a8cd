// The merged outline ("merge2d"): the union of the `union` operands, minus the `subtract`
// operands, cut to what lies inside every `intersect` operand, then grown by `size.offset`,
// scaled, mirrored and copied as its `size` record says. Operands are outlines of other flat
// objects, resolved on the caller's path set; empty ones are dropped. When the base is still empty
// at the subtract or intersect step, the union of that step's operands becomes the base.

import { difference2D, intersectionWithAll, union2D } from '../builders/flatShapes.js';
import { bounded } from '../document/limits.js';
import { integerOf, isRecord, member, numberOf, textOf, vidListOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { outlineFromRings, ringsOf, roundOffset } from '../outline/outlines.js';

// The number, with 0 standing for the default.
const nonZero = (value, fallback) => {
  const number = numberOf(value, fallback);
  return number === 0 ? fallback : number;
};

// Every x (mode "x") or every y (mode "y") negated, each ring's point order reversed so that
// outer rings and holes keep their orientation; any other mode gives the outline back. The outline
// given is used up.
function mirrorOutline(wasm, outline, mode) {
  if (mode !== 'x' && mode !== 'y') return outline;
  const sign = mode === 'x' ? [-1, 1] : [1, -1];
  const rings = ringsOf(outline).map((ring) => ring.map(([x, y]) => [sign[0] * x, sign[1] * y]).reverse());
  outline.delete();
  return outlineFromRings(wasm, rings);
}

// The union of the copies of the outline that `size.copies` asks for: "radial" turns them about
// the origin over `size.copiesDegree` in n - 1 steps; "grid" and "hex" step them along x and y
// (odd rows of "hex" shifted by half a step). The outline given is used up.
function applyOutlineCopies(wasm, outline, size) {
  if (outline.isEmpty() || !isRecord(size)) return outline;
  const mode = textOf(size.copies, 'none');
  const copies = [];
  if (mode === 'radial') {
    const count = integerOf(size.copiesCount, 1);
    if (count <= 1) return outline;
    bounded('copies', 'outline copies', count);
    const degrees = nonZero(size.copiesDegree, 360);
    for (let i = 0; i < count; i++) copies.push((shape) => shape.rotate((i * degrees) / (count - 1)));
  } else if (mode === 'grid' || mode === 'hex') {
    const rows = integerOf(size.copiesRows, 1);
    const columns = integerOf(size.copiesColumns, 1);
    if (rows <= 1 && columns <= 1) return outline;
    bounded('copies', 'outline copies', Math.max(rows, 0) * Math.max(columns, 0));
    const dx = nonZero(size.copiesX, 10);
    const dy = nonZero(size.copiesY, 10);
    for (let r = 0; r < rows; r++) {
      for (let c = 0; c < columns; c++) {
        const x = c * dx + (mode === 'hex' && r % 2 === 1 ? dx / 2 : 0);
        copies.push((shape) => shape._Translate({ x, y: r * dy }));
      }
    }
  } else {
    return outline;
  }
  try {
    return scoped((scope) => union2D(wasm, copies.map((place) => scope.add(place(outline)))));
  } finally {
    outline.delete();
  }
}

function resolvedOperands(pipeline, document, object, key, path, scope) {
  const outlines = [];
  for (const vid of vidListOf(object[key])) {
    const outline = scope.add(pipeline.resolveOutline(document, vid, path));
    if (!outline.isEmpty()) outlines.push(outline);
  }
  return outlines;
}

export function mergedOutline(pipeline, document, object, path) {
  const { wasm } = pipeline;
  return scoped((scope) => {
    const operands = (key) => resolvedOperands(pipeline, document, object, key, path, scope);
    const unionOperands = operands('union');
    const subtractOperands = operands('subtract');
    const intersectOperands = operands('intersect');
    let base = scope.add(union2D(wasm, unionOperands));
    if (subtractOperands.length > 0) {
      base = scope.add(base.isEmpty() ? union2D(wasm, subtractOperands) : difference2D(wasm, base, subtractOperands));
    }
    if (intersectOperands.length > 0) {
      base = scope.add(base.isEmpty() ? union2D(wasm, intersectOperands) : intersectionWithAll(wasm, base, intersectOperands));
    }
    const offset = numberOf(member(object, 'size', 'offset'), 0);
    if (offset !== 0 && !base.isEmpty()) base = scope.add(roundOffset(base, offset, pipeline.segments));
    const sx = nonZero(member(object, 'size', 'scalex'), 100);
    const sy = nonZero(member(object, 'size', 'scaley'), 100);
    if (sx !== 100 || sy !== 100) base = scope.add(base._Scale({ x: sx / 100, y: sy / 100 }));
    base = scope.add(mirrorOutline(wasm, scope.keep(base), textOf(member(object, 'size', 'mirror'), 'none')));
    return scope.keep(applyOutlineCopies(wasm, scope.keep(base), member(object, 'size')));
  });
}
