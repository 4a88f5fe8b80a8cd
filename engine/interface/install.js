// The engine's page interface: everything the page reaches of the engine, added as members of the
// loaded library module once the library's own `setup()` has run. In this order: the list types
// `Vector2_double` and `Vector3_double`, the 29 builders `_quvo*`, the class `QuvoPipeline`, and the
// conversions `_crossSectionToPolygons`, `_quvoModelXML` and `_quvoMultiObjectXML`.
//
// Every object an interface call returns is the caller's to free with `delete()`. The plate
// record, the byte lists and the plate and relief builders that take them have no registration:
// calling those builders fails with an UnboundTypeError, and their work is reached through the
// pipeline only.

import { cone, cube, cylinder, sphere, torus, trianglePrism } from '../builders/primitives.js';
import { circle, difference2D, intersection2D, offset2D, polygon2D, polygonSet, rectangle, rotate2D, scale2D, slice, translate2D, triangle2D, union2D } from '../builders/flatShapes.js';
import { loft } from '../builders/loft.js';
import { extrudeTwist, lathe } from '../builders/revolutions.js';
import { metricScrew } from '../builders/thread.js';
import { QuvoPipeline } from '../pipeline/QuvoPipeline.js';
import { ringsOf } from '../outline/outlines.js';
import { multiObjectModelXml } from '../threemf/multiObjectXml.js';
import { modelXmlOfSolid } from '../threemf/singleObjectXml.js';
import { BindingError } from './bindingErrors.js';
import { checked, classType, unbound } from './bindings.js';
import { vectorClasses } from './vectors.js';

// The outlines of a library outline list, as copies that `fn` may use and that are freed after it.
function withOutlineList(list, fn) {
  const outlines = [];
  for (let i = 0; i < list.size(); i++) outlines.push(list.get(i));
  try {
    return fn(outlines);
  } finally {
    for (const outline of outlines) outline.delete();
  }
}

function pipelineClass(wasm, print) {
  return class QuvoPipelineBinding {
    static get name() {
      return 'QuvoPipeline';
    }

    constructor(...args) {
      if (args.length !== 0) {
        throw new BindingError(`Tried to invoke ctor of QuvoPipeline with invalid number of parameters (${args.length}) - expected (0) parameters instead!`);
      }
      this.pipeline = new QuvoPipeline(wasm, print);
      this.deleted = false;
    }

    alive() {
      if (this.deleted) throw new BindingError('QuvoPipeline instance already deleted');
      return this.pipeline;
    }

    isDeleted() {
      return this.deleted;
    }

    delete() {
      this.alive().delete();
      this.deleted = true;
    }
  };
}

function addPipelineMethods(Pipeline) {
  const methods = [
    ['setDefaultCircularSegments', ['int'], (pipeline, count) => pipeline.setDefaultCircularSegments(count)],
    ['set2DPlateThickness', ['double'], (pipeline, thickness) => pipeline.set2DPlateThickness(thickness)],
    ['setWantColors', ['bool'], (pipeline, flag) => pipeline.setWantColors(flag)],
    ['setOutlines', ['value'], (pipeline, list) => pipeline.setOutlines(list)],
    ['build', ['text', 'text'], (pipeline, json, vid) => pipeline.build(json, vid)],
    ['resolve2DCrossSection', ['text', 'text'], (pipeline, json, vid) => pipeline.resolve2DCrossSection(json, vid)],
    ['lastFailure', [], (pipeline) => pipeline.lastFailure()],
  ];
  for (const [name, types, call] of methods) {
    const method = checked(`QuvoPipeline.${name}`, [classType('QuvoPipeline', Pipeline), ...types], (self, ...args) => call(self.alive(), ...args));
    Pipeline.prototype[name] = function (...args) {
      return method(this, ...args);
    };
  }
}

export function installEngine(wasm, print) {
  const probe = wasm._Cube({ x: 1, y: 1, z: 1 }, false);
  const SolidClass = Object.getPrototypeOf(probe).constructor;
  probe.delete();
  const OutlineClass = Object.getPrototypeOf(wasm.CrossSection.prototype).constructor;
  const { Vector2_double, Vector3_double, fromLists } = vectorClasses(wasm);
  const solid = classType('Manifold', SolidClass);
  const outline = classType('CrossSection', OutlineClass);
  const outlineList = classType('Vector_crossSection', wasm.Vector_crossSection);
  const points = classType('Vector2_double', Vector2_double);
  const polygons = classType('Vector3_double', Vector3_double);
  const plateParams = unbound('PlateParams');
  const bytes = unbound('std::vector<uint8_t>');

  const builders = [
    ['_quvoCube', ['double', 'double', 'double', 'double', 'bool', 'int'], (x, y, z, inset, centre) => cube(wasm, x, y, z, inset, centre)],
    ['_quvoCylinder', ['double', 'double', 'double', 'int'], (d, h, t, seg) => cylinder(wasm, d, h, t, seg)],
    ['_quvoCone', ['double', 'double', 'int'], (d, h, seg) => cone(wasm, d, h, seg)],
    ['_quvoSphere', ['double', 'int'], (d, seg) => sphere(wasm, d, seg)],
    ['_quvoTorus', ['double', 'double', 'int'], (major, tube, seg) => torus(wasm, major, tube, seg)],
    ['_quvoTriangle3D', ['double', 'double', 'double', 'int'], (w, h, depth) => trianglePrism(wasm, w, h, depth)],
    ['_quvoRectangle', ['double', 'double', 'double', 'int'], (x, y, r, seg) => rectangle(wasm, x, y, r, seg)],
    ['_quvoCircle', ['double', 'int'], (d, seg) => circle(wasm, d, seg)],
    ['_quvoTriangle2D', ['double', 'double', 'double'], (w, h, c) => triangle2D(wasm, w, h, c)],
    ['_quvoPolygon2D', [points], (list) => polygon2D(wasm, list.items)],
    ['_quvoUnion2D', [outlineList], (list) => withOutlineList(list, (outlines) => union2D(wasm, outlines))],
    ['_quvoDifference2D', [outline, outlineList], (first, list) => withOutlineList(list, (others) => difference2D(wasm, first, others))],
    ['_quvoIntersection2D', [outline, outline], (a, b) => intersection2D(a, b)],
    ['_quvoScale2D', [outline, 'double', 'double'], (shape, x, y) => scale2D(shape, x, y)],
    ['_quvoTranslate2D', [outline, 'double', 'double'], (shape, x, y) => translate2D(shape, x, y)],
    ['_quvoRotate2D', [outline, 'double'], (shape, degrees) => rotate2D(shape, degrees)],
    ['_quvoOffset2D', [outline, 'double', 'int', 'double', 'int'], (shape, delta, join, miter, seg) => offset2D(shape, delta, join, miter, seg)],
    ['_quvoPlate', [plateParams, 'int'], null],
    ['_quvoPlateShell', [plateParams, plateParams, 'int'], null],
    ['_quvoLathe', [outlineList, outlineList, 'int'], (outlines, cuts, seg) =>
      withOutlineList(outlines, (shapes) => withOutlineList(cuts, (holes) => lathe(wasm, shapes, holes, seg)))],
    ['_quvoLoft', [outline, outline, 'double', 'double', 'double', 'double', 'int'], (bottom, top, h, ox, oy, tilt) => loft(wasm, bottom, top, h, ox, oy, tilt)],
    ['_quvoExtrudeTwist', [outline, 'double', 'double', 'int', 'int'], (shape, h, twist, divisions) => extrudeTwist(wasm, shape, h, twist, divisions)],
    ['_quvoMetricScrew', ['double', 'double', 'double', 'int'], (d, length, pitch, seg) => metricScrew(wasm, d, length, pitch, seg)],
    ['_quvoTextToCrossSection', [polygons], (list) => polygonSet(wasm, list.items)],
    ['_quvoSvgToCrossSection', [polygons, 'double'], (list, scale) => polygonSet(wasm, list.items, scale)],
    ['_quvoBumpMeshToManifold', [bytes, 'int', 'int', 'double', 'double', 'double', 'double', 'int'], null],
    ['_quvoBumpMeshToCylinderManifold', [bytes, 'int', 'int', 'double', 'double', 'double', 'int'], null],
    ['_quvoSliceToCrossSection', [solid, 'double'], (shape, z) => slice(wasm, shape, z)],
    ['_quvoStlBufferToManifold', [bytes, 'int'], null],
  ];

  const Pipeline = pipelineClass(wasm, print);
  addPipelineMethods(Pipeline);

  const conversions = [
    ['_crossSectionToPolygons', [outline], (shape) => fromLists(ringsOf(shape).map((ring) => ring.flat()))],
    ['_quvoModelXML', [solid, 'text'], (shape, name) => modelXmlOfSolid(shape, name)],
    ['_quvoMultiObjectXML', ['text', 'value', 'int'], (json, parts, segments) => {
      const pipeline = new QuvoPipeline(wasm, print);
      pipeline.setDefaultCircularSegments(segments);
      pipeline.setWantColors(true);
      try {
        return multiObjectModelXml(json, parts, (document, vid) => pipeline.buildPrepared(document, vid));
      } finally {
        pipeline.delete();
      }
    }],
  ];

  wasm.Vector2_double = Vector2_double;
  wasm.Vector3_double = Vector3_double;
  for (const [name, types, build] of builders) wasm[name] = checked(name, types, build);
  wasm.QuvoPipeline = Pipeline;
  for (const [name, types, convert] of conversions) wasm[name] = checked(name, types, convert);
}
