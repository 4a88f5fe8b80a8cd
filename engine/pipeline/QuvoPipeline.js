// The engine's evaluator of a project document. `build(json, vid)` gives the solid of one object or
// of the whole document ("_all_"), `resolve2DCrossSection(json, vid)` the outline of a flat object;
// both parse the text, solve its expressions and choice lists, and never throw: any failure gives
// the empty result.
//
// `buildObject` is the dispatcher every reference between objects goes through: it builds the
// object by its type, places it (flat objects place themselves), colours it when colours are
// wanted, and caches it by vid for the rest of the call. `resolveOutline` does the same for
// outlines. The caches and everything else the call makes are freed before it returns: the caller
// owns only the result.
//
// A document in which an object reaches itself (through operands, shells or slices) does not
// recurse: a vid that is being built or resolved on the current way down counts as empty there.
// Operand chains deeper than the depth bound end the call (document/limits.js).
//
// A call that ends at a bound still gives the empty result, but `lastFailure()` then names the
// object and the bound, so that the page can tell the user why the object is missing; so it does
// for an imported file that could not be used.
//
// Text and drawing objects may name their rings in `outlines` instead of carrying them
// (pipeline/engravings.js): `setOutlines(list)` hands the list over for the calls that follow.
//
// The pipeline keeps the parsed and prepared document of the last text it was given: the requests
// of one regeneration hand it the same text for each object, and parsing and solving a document of
// thousands of objects once per object would make the regeneration's cost grow with the square of
// their number. Evaluation never changes the prepared document (an included project is evaluated on
// a copy of its own), so every call still sees the document as the text gives it.

import { LIMITS, LimitError } from '../document/limits.js';
import { isRecord, textOf } from '../document/values.js';
import { prepareDocument } from '../expressions/prepareDocument.js';
import { emptyOutline } from '../outline/outlines.js';
import { emptySolid } from '../solid/solidFromMesh.js';
import { BOOLEAN_SOLIDS } from './booleans.js';
import { applyColorProps } from './colours.js';
import { findObject } from './documentObjects.js';
import { ENGRAVED_SOLIDS } from './engravings.js';
import { Evaluation } from './evaluation.js';
import { flatSolid } from './flatSolids.js';
import { IMPORT_SOLIDS, partObjects } from './imports.js';
import { NUMBER_SOLIDS } from './numberSolids.js';
import { OUTLINE_SOLIDS } from './outlineSolids.js';
import { placeOutline, unplacedOutline } from './outlineTypes.js';
import { PATTERN_SOLIDS } from './patterns.js';
import { applyTransform } from './placement.js';
import { plateSolid } from './plates.js';
import { RELIEF_SOLIDS } from './reliefSolids.js';
import { unionInOrder } from './unions.js';

const EMPTY_PATH = new Set();

// Flat objects are built as thin plates in the plane and take no `rotate`/`move` placement.
const SELF_PLACED = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice'];

// Every type with a solid; all others (parameters, machine set-ups, tools, unknown texts) give the
// empty solid.
const SOLID_TYPES = new Map(Object.entries({
  ...NUMBER_SOLIDS,
  ...Object.fromEntries(SELF_PLACED.map((type) => [type, flatSolid])),
  plate: plateSolid,
  ...OUTLINE_SOLIDS,
  ...BOOLEAN_SOLIDS,
  ...PATTERN_SOLIDS,
  ...IMPORT_SOLIDS,
  ...ENGRAVED_SOLIDS,
  ...RELIEF_SOLIDS,
}));

export class QuvoPipeline {
  // `print(line)` takes the report lines of STL imports.
  constructor(wasm, print) {
    this.wasm = wasm;
    this.print = print;
    this.segments = 64;
    this.plateThickness = 0.001;
    this.wantColors = false;
    this.evaluation = new Evaluation();
    this.depth = 0;
    this.prepared = null;
    this.failure = '';
    this.outlines = [];
  }

  setDefaultCircularSegments(count) {
    this.segments = count;
  }

  set2DPlateThickness(thickness) {
    this.plateThickness = thickness;
  }

  setWantColors(flag) {
    this.wantColors = flag;
  }

  // The flat rings that `{outline: i}` in the documents of later calls refer to; anything but a
  // list is none.
  setOutlines(list) {
    this.outlines = Array.isArray(list) ? list : [];
  }

  build(json, vid) {
    return this.evaluated(json, (document) => this.buildObject(document, vid, EMPTY_PATH), emptySolid);
  }

  resolve2DCrossSection(json, vid) {
    return this.evaluated(json, (document) => this.resolveOutline(document, vid, EMPTY_PATH), emptyOutline);
  }

  evaluated(json, evaluate, empty) {
    this.clearCaches();
    this.failure = '';
    try {
      return evaluate(this.preparedDocument(json));
    } catch (error) {
      if (error instanceof LimitError) this.failure = limitFailureText(error);
      return empty(this.wasm);
    } finally {
      this.clearCaches();
    }
  }

  preparedDocument(json) {
    if (this.prepared && this.prepared.json === json) return this.prepared.document;
    this.prepared = null;
    const document = JSON.parse(json);
    prepareDocument(document);
    this.prepared = { json, document };
    return document;
  }

  // The bound at which the last build or outline call ended, with the object that met it, or the
  // file of an object that could not be used: "" when the call ended otherwise.
  lastFailure() {
    return this.failure;
  }

  // Notes that the object's file could not be used (the build goes on without it), and why.
  refused(object, problem) {
    this.failure = failureText(object, problem);
  }

  // The solid of one object of a document that is already prepared, for callers that build several
  // parts of it in a row (the caches stay filled until `clearCaches`).
  buildPrepared(document, vid) {
    return this.buildObject(document, vid, EMPTY_PATH);
  }

  clearCaches() {
    this.evaluation.free();
    this.evaluation = new Evaluation();
    this.depth = 0;
  }

  // Runs fn with fresh caches (an included project's), freed afterwards; the current ones are back
  // in place when it ends, also when it throws.
  withOwnEvaluation(fn) {
    const outer = this.evaluation;
    this.evaluation = new Evaluation();
    try {
      return fn();
    } finally {
      this.evaluation.free();
      this.evaluation = outer;
    }
  }

  // Counts one level of objects built inside one another while fn runs.
  nested(fn) {
    if (this.depth >= LIMITS.depth) throw new LimitError('nested objects', this.depth + 1, LIMITS.depth);
    this.depth++;
    try {
      return fn();
    } finally {
      this.depth--;
    }
  }

  buildObject(document, vid, path) {
    if (vid === '_all_') return this.buildAll(document, path);
    const { solids, building } = this.evaluation;
    const cached = solids.get(vid);
    if (cached) return cached;
    const object = findObject(document, vid);
    if (!object) return solids.put(vid, emptySolid(this.wasm));
    if (building.has(vid)) return emptySolid(this.wasm);
    building.add(vid);
    try {
      const solid = this.nested(() => this.solidOf(object, document, path));
      return solids.put(vid, solid);
    } catch (error) {
      throw withObject(error, object);
    } finally {
      building.delete(vid);
    }
  }

  solidOf(object, document, path) {
    const type = textOf(object.type);
    const make = SOLID_TYPES.get(type);
    let solid = make ? make(this, object, document, path) : emptySolid(this.wasm);
    try {
      if (!SELF_PLACED.includes(type)) solid = applyTransform(solid, object);
      if (this.wantColors) solid = applyColorProps(solid, object);
      return solid;
    } catch (error) {
      if (!solid.isDeleted()) solid.delete();
      throw error;
    }
  }

  // The union of every visible part of the document; a part that fails is left out.
  buildAll(document, path) {
    if (!isRecord(document)) return emptySolid(this.wasm);
    return unionInOrder(this.wasm, partObjects(document).map((object) => () => {
      try {
        return this.buildObject(document, object.vid, path);
      } catch {
        return emptySolid(this.wasm);
      }
    }));
  }

  resolveOutline(document, vid, path) {
    if (path.has(vid)) return emptyOutline(this.wasm);
    const { outlines, resolving } = this.evaluation;
    const cached = outlines.get(vid);
    if (cached) return cached;
    const object = findObject(document, vid);
    if (!object) return outlines.put(vid, emptyOutline(this.wasm));
    if (resolving.has(vid)) return emptyOutline(this.wasm);
    resolving.add(vid);
    try {
      const outline = this.nested(() => placeOutline(unplacedOutline(this, object, document, path), object));
      return outlines.put(vid, outline);
    } catch (error) {
      throw withObject(error, object);
    } finally {
      resolving.delete(vid);
    }
  }

  // The page may drop a pipeline or delete it; between calls it holds nothing of the heap.
  delete() {
    this.clearCaches();
    this.prepared = null;
    this.outlines = [];
  }
}

// A bound names the innermost object that met it, the one whose own values ask for too much.
function withObject(error, object) {
  if (error instanceof LimitError && error.object === undefined) error.object = object;
  return error;
}

function failureText(object, message) {
  if (!isRecord(object)) return message;
  const name = textOf(object.name);
  return (name !== '' ? `"${name}" ` : '') + `(${textOf(object.vid)}): ${message}`;
}

function limitFailureText(error) {
  return failureText(error.object, error.message);
}
