// The outline of a flat object by its type, in its own frame (before `PlaceOutline`), and the
// placement itself: `move.rotate` degrees about the origin, then `move.x` and `move.y`.
// Rectangles stand with their lower left corner on the origin, circles are centred on it,
// triangles have their legs on the axes; text, drawings and slices bring their own coordinates.

import { circle, polygonSet, rectangle, slice, triangle2D } from '../builders/flatShapes.js';
import { integerOf, isRecord, member, numberAtLeast, numberOf, sizeMember, textOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { emptyOutline } from '../outline/outlines.js';
import { findObject } from './documentObjects.js';
import { grownBySizeOffset, ringsOfPolygons } from './engravings.js';
import { mergedOutline } from './mergedOutlines.js';

const sized = (object, key) => member(object, 'size', key);

// The first of the size keys that is there, read as a number.
function sizeNumber(object, keys, fallback) {
  for (const key of keys) {
    const value = sized(object, key);
    if (value !== undefined) return numberOf(value, fallback);
  }
  return fallback;
}

function rectangleOutline(pipeline, object) {
  const width = sizeNumber(object, ['x', 'width'], 100);
  const height = sizeNumber(object, ['y', 'height'], 50);
  if (!(width > 0 && height > 0)) return emptyOutline(pipeline.wasm);
  return scoped((scope) => {
    const centred = scope.add(rectangle(pipeline.wasm, width, height, numberOf(sized(object, 'corners'), 0), pipeline.segments));
    return centred._Translate({ x: width / 2, y: height / 2 });
  });
}

function circleOutline(pipeline, object) {
  const diameter = numberAtLeast(sizeMember(object, 'diameter'), 50, 0.0001);
  const own = integerOf(sized(object, 'segments'), 0);
  return circle(pipeline.wasm, diameter, own <= 2 ? pipeline.segments : own);
}

function triangleOutline(pipeline, object) {
  const x = numberOf(sized(object, 'x'), 100);
  const y = numberOf(sized(object, 'y'), 50);
  if (!(x > 0 && y > 0)) return emptyOutline(pipeline.wasm);
  return triangle2D(pipeline.wasm, x, y, numberOf(sized(object, 'width'), 0));
}

// Text in its glyph frame points down; the outline is mirrored in y to stand upright.
function textOutline(pipeline, object) {
  const rings = ringsOfPolygons(object, pipeline.outlines);
  if (rings === null) return emptyOutline(pipeline.wasm);
  let outline = polygonSet(pipeline.wasm, rings);
  if (!outline.isEmpty()) {
    const mirrored = outline._Mirror({ x: 0, y: 1 });
    outline.delete();
    outline = mirrored;
  }
  return grownBySizeOffset(outline, object, pipeline.segments);
}

function drawingOutline(pipeline, object) {
  const rings = ringsOfPolygons(object, pipeline.outlines);
  if (rings === null) return emptyOutline(pipeline.wasm);
  return grownBySizeOffset(polygonSet(pipeline.wasm, rings, 1.0), object, pipeline.segments);
}

// The cut at `size.z` through the solid of the object named by `outershell`, placement included.
// As an outline a slice of another slice is refused; built as a solid it is not.
function sliceOutline(pipeline, object, document, path, asSolid) {
  const { wasm } = pipeline;
  const shell = textOf(object.outershell);
  if (shell === '') return emptyOutline(wasm);
  const shellObject = findObject(document, shell);
  if (!asSolid && isRecord(shellObject) && shellObject.type === 'slice') return emptyOutline(wasm);
  return scoped((scope) => slice(wasm, scope.add(pipeline.buildObject(document, shell, path)), numberOf(sized(object, 'z'), 0)));
}

const OUTLINES = new Map(Object.entries({
  rectangle: rectangleOutline,
  circle: circleOutline,
  triangle2d: triangleOutline,
  merge2d: (pipeline, object, document, path) => mergedOutline(pipeline, document, object, path),
  text: textOutline,
  svg: drawingOutline,
  slice: sliceOutline,
}));

export const FLAT_TYPES = new Set(OUTLINES.keys());

// The object's outline in its own frame; the empty outline for a type without one.
export function unplacedOutline(pipeline, object, document, path, asSolid = false) {
  const make = OUTLINES.get(textOf(object.type));
  return make ? make(pipeline, object, document, path, asSolid) : emptyOutline(pipeline.wasm);
}

// The outline turned and moved by the object's `move` record; the outline given is used up.
export function placeOutline(outline, object) {
  if (outline.isEmpty()) return outline;
  const degrees = numberOf(member(object, 'move', 'rotate'), 0);
  const x = numberOf(member(object, 'move', 'x'), 0);
  const y = numberOf(member(object, 'move', 'y'), 0);
  let placed = outline;
  if (degrees !== 0) {
    const turned = placed.rotate(degrees);
    placed.delete();
    placed = turned;
  }
  if (x !== 0 || y !== 0) {
    const moved = placed._Translate({ x, y });
    placed.delete();
    placed = moved;
  }
  return placed;
}
