// Patterns: copies of every operand of `baseObjects` placed by the object's `grid` record and all
// united into one solid. Rectangular and hexagonal grids step along x and y (odd rows of the
// hexagonal grid shifted by half a step); the radial array turns copies about the z axis, moves
// them out by a radius and raises them step by step. The radial array spreads n copies over its
// angle with n - 1 steps, so over 360 degrees the last copy falls onto the first.

import { bounded } from '../document/limits.js';
import { integerOf, member, numberOf, vidListOf } from '../document/values.js';
import { scoped } from '../memory/scope.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { unionSolids } from '../solid/solids.js';
import { cosDegrees, sinDegrees } from './placement.js';

const gridValue = (object, key) => member(object, 'grid', key);

// The value of the first of the keys that the grid record has.
function firstPresent(object, keys) {
  for (const key of keys) {
    const value = gridValue(object, key);
    if (value !== undefined) return value;
  }
  return undefined;
}

// The union of every copy of every non-empty operand; `place(operand, scope)` gives the copies and
// registers its own temporaries with the scope.
function copiesOfOperands(pipeline, object, document, path, place) {
  return scoped((scope) => {
    const copies = [];
    for (const vid of vidListOf(object.baseObjects)) {
      const operand = scope.add(pipeline.buildObject(document, vid, path));
      if (!operand.isEmpty()) copies.push(...scope.addAll(place(operand, scope)));
    }
    return copies.length === 0 ? emptySolid(pipeline.wasm) : unionSolids(pipeline.wasm, copies);
  });
}

function gridSolid(defaultCount, hexagonal) {
  return (pipeline, object, document, path) => {
    const rows = integerOf(gridValue(object, 'rows'), defaultCount);
    const columns = integerOf(gridValue(object, 'columns'), defaultCount);
    const stepX = numberOf(firstPresent(object, ['x', 'width']), 10);
    const stepY = numberOf(firstPresent(object, ['y', 'length']), 10);
    if (rows <= 0 || columns <= 0) return emptySolid(pipeline.wasm);
    bounded('copies', 'grid copies', rows * columns);
    return copiesOfOperands(pipeline, object, document, path, (operand) => {
      const copies = [];
      for (let r = 0; r < rows; r++) {
        const shift = hexagonal && r % 2 === 1 ? stepX / 2 : 0;
        for (let c = 0; c < columns; c++) copies.push(operand._Translate({ x: c * stepX + shift, y: r * stepY, z: 0 }));
      }
      return copies;
    });
  };
}

function radialSolid(pipeline, object, document, path) {
  let count = integerOf(firstPresent(object, ['count', 'instanceCount']), 6);
  if (count <= 0) count = 6;
  bounded('copies', 'radial copies', count);
  const angle = numberOf(firstPresent(object, ['angle', 'degree']), 360);
  const rise = numberOf(gridValue(object, 'height'), 0);
  const radius = numberOf(gridValue(object, 'radius'), 0);
  const angleStep = count >= 2 ? angle / (count - 1) : 0;
  const riseStep = count >= 2 ? rise / (count - 1) : 0;
  return copiesOfOperands(pipeline, object, document, path, (operand, scope) => {
    const copies = [];
    for (let i = 0; i < count; i++) {
      const degrees = i * angleStep;
      const turned = scope.add(operand._Rotate(0, 0, degrees));
      copies.push(turned._Translate({ x: radius * cosDegrees(degrees), y: radius * sinDegrees(degrees), z: i * riseStep }));
    }
    return copies;
  });
}

export const PATTERN_SOLIDS = {
  rectangularGrid: gridSolid(3, false),
  grid: gridSolid(3, false),
  radialArray: radialSolid,
  array: radialSolid,
  hexagonalGrid: gridSolid(4, true),
};
