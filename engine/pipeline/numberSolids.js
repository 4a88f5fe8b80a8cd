// The object types whose solid comes from a few numbers of their `size` record. Sizes that may be
// given as one plain number for all of them (`size: 5`) are read through `sizeMember`.

import { cone, cube, cylinder, sphere, torus, trianglePrism } from '../builders/primitives.js';
import { metricScrew } from '../builders/thread.js';
import { integerOf, member, numberAtLeast, numberOf, sizeMember, textOf } from '../document/values.js';
import { metricThread } from './metric.js';

const MIN = 0.0001;

const sized = (object, key) => member(object, 'size', key);

function cubeSolid(pipeline, object) {
  const side = (key, alternative) => {
    const value = numberAtLeast(sizeMember(object, key), 10, MIN);
    if (value !== 10 || sized(object, alternative) === undefined) return value;
    return numberAtLeast(sized(object, alternative), 10, MIN);
  };
  const x = side('x', 'width');
  const y = side('y', 'length');
  const z = side('z', 'height');
  return cube(pipeline.wasm, x, y, z, numberOf(sized(object, 'offset'), 0), false);
}

// The object's own segment count, or the pipeline's when it gives 2 or less.
function segmentsOf(pipeline, object) {
  const own = integerOf(sizeMember(object, 'segments'), 0);
  return own <= 2 ? pipeline.segments : own;
}

function cylinderSolid(pipeline, object) {
  const diameter = numberAtLeast(sizeMember(object, 'diameter'), 10, MIN);
  const height = numberAtLeast(sizeMember(object, 'height'), 20, MIN);
  return cylinder(pipeline.wasm, diameter, height, numberOf(sized(object, 'tapering'), 0), segmentsOf(pipeline, object));
}

function coneSolid(pipeline, object) {
  const diameter = numberAtLeast(sizeMember(object, 'diameter'), 10, MIN);
  const height = numberAtLeast(sizeMember(object, 'height'), 20, MIN);
  return cone(pipeline.wasm, diameter, height, segmentsOf(pipeline, object));
}

function sphereSolid(pipeline, object) {
  return sphere(pipeline.wasm, numberAtLeast(sizeMember(object, 'diameter'), 10, MIN), pipeline.segments);
}

function torusSolid(pipeline, object) {
  const major = numberAtLeast(sizeMember(object, 'majorDiameter'), 20, MIN);
  const tube = numberAtLeast(sizeMember(object, 'tubeDiameter'), 5, MIN);
  return torus(pipeline.wasm, major, tube, pipeline.segments);
}

function triangleSolid(pipeline, object) {
  const [width, height, depth] = ['width', 'height', 'depth'].map((key) => numberAtLeast(sized(object, key), 10, MIN));
  return trianglePrism(pipeline.wasm, width, height, depth);
}

function threadSolid(pipeline, object) {
  const [diameter, pitch] = metricThread(
    textOf(sized(object, 'standard')),
    numberOf(sizeMember(object, 'diameter'), 10),
    numberOf(sizeMember(object, 'screw'), 1.0),
  );
  return metricScrew(pipeline.wasm, diameter, numberOf(sizeMember(object, 'height'), 20), pitch, pipeline.segments);
}

export const NUMBER_SOLIDS = {
  cube: cubeSolid,
  cylinder: cylinderSolid,
  cone: coneSolid,
  sphere: sphereSolid,
  torus: torusSolid,
  triangle: triangleSolid,
  thread: threadSolid,
};
