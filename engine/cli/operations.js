// The operations of the geometry tool "maniquvo-cli": one request, the operation name and the
// payload's JSON text, in; one JSON answer text out. The tool's native host only loads the classic
// script and the WebAssembly and calls `runTool`; everything it answers is decided here, over the
// engine module's own interface (the names `setup()` installs), so that the tool means what the
// page's WebAssembly road means:
//
//   probe          {"ok": true, "operations": [...]} once the engine has loaded and set up
//   build          the solid of one object or of "_all_" as base64 mesh arrays
//   build_xml      the 3MF model text of one object, built with its colours like the page's export
//   multi_xml      the 3MF model text of several parts
//   cross_section  the rings of a flat object's outline, every ring as the engine gives it
//
// A model without triangles is the "xml" "", which the page reports itself. Where a bound of the
// engine (nesting depth, copies, segments, ...) ended a build or an outline, the answer is the
// empty one with `failure`, the text that names the object and the bound. Every engine object
// made for an answer is freed before the answer is given. A request that cannot be served ends with
// a `ToolError`: its exit code tells a wrong request (2) from a failure of the engine (1), and its
// message is the one line the host prints. The mesh arrays' base64 comes from the host's
// `encodeBase64` where it has one (the tool's native encoder), else from the engine's own; both
// write the same padded text.

import { encodeBase64 } from '../pipeline/base64.js';

export class ToolError extends Error {
  constructor(message, exitCode) {
    super(message);
    this.name = 'ToolError';
    this.exitCode = exitCode;
  }
}

const WRONG_REQUEST = 2;
// The circular segments of a pipeline that was not given any.
const INITIAL_SEGMENTS = 64;
const ENGINE_FAILURE = 1;

const wrongRequest = (message) => new ToolError(message, WRONG_REQUEST);

const TYPE_WORDS = { string: 'Text', number: 'Zahl', boolean: 'Wahrheitswert', array: 'Liste' };

// A member of the payload of the given type; a missing one is `fallback` where there is one.
function member(payload, name, type, fallback) {
  const value = payload[name];
  if (value === undefined && fallback !== undefined) return fallback;
  const fits = type === 'array' ? Array.isArray(value) : typeof value === type && (type !== 'number' || Number.isFinite(value));
  if (!fits) throw wrongRequest(`Eingabe: "${name}" fehlt oder ist kein(e) ${TYPE_WORDS[type]}`);
  return value;
}

// A pipeline with the payload's segment count and colour switch, freed after fn.
function withPipeline(engine, segments, wantColors, fn) {
  const pipeline = new engine.QuvoPipeline();
  try {
    pipeline.setDefaultCircularSegments(segments);
    pipeline.setWantColors(wantColors);
    return fn(pipeline);
  } finally {
    pipeline.delete();
  }
}

// The answer with the bound that ended the pipeline's last call, naming its object, as `failure`
// (the page tells the user); an answer of a call that ended otherwise as it is.
function withFailure(pipeline, answer) {
  const failure = pipeline.lastFailure();
  return failure ? { ...answer, failure } : answer;
}

// fn's answer for the solid of the payload's object, which is freed after fn; with `failure` when a
// bound ended the build.
function withSolid(engine, payload, wantColors, fn) {
  const json = member(payload, 'jsonStr', 'string');
  const vid = member(payload, 'vid', 'string');
  const segments = member(payload, 'segments', 'number');
  return withPipeline(engine, segments, wantColors, (pipeline) => {
    const solid = pipeline.build(json, vid);
    try {
      return withFailure(pipeline, fn(solid));
    } finally {
      solid.delete();
    }
  });
}

// The bytes of a typed array as they lie in memory: little-endian on every host the tool runs on.
const bytesOf = (array) => new Uint8Array(array.buffer, array.byteOffset, array.byteLength);

function build(engine, payload, encode) {
  const wantColors = member(payload, 'wantColors', 'boolean', false);
  return withSolid(engine, payload, wantColors, (solid) => {
    if (solid.isEmpty()) return { empty: true };
    const mesh = solid.getMesh();
    return {
      empty: false,
      numTri: mesh.triVerts.length / 3,
      numProp: mesh.numProp,
      vp: encode(bytesOf(mesh.vertProperties)),
      tv: encode(bytesOf(mesh.triVerts)),
      flipWinding: solid.volume() < 0,
    };
  });
}

function buildXml(engine, payload) {
  const name = member(payload, 'name', 'string', 'model');
  return withSolid(engine, payload, true, (solid) => ({ xml: engine._quvoModelXML(solid, name) }));
}

// Without `segments` the parts are built at the pipeline's initial count.
function multiXml(engine, payload) {
  const json = member(payload, 'partsJson', 'string');
  const parts = member(payload, 'parts', 'array');
  const segments = member(payload, 'segments', 'number', INITIAL_SEGMENTS);
  return { xml: engine._quvoMultiObjectXML(json, parts, segments) };
}

// The outline's rings as flat coordinate lists; each list of the engine's answer is freed once read.
function ringsOf(engine, outline) {
  const lists = engine._crossSectionToPolygons(outline);
  try {
    const rings = [];
    for (let i = 0; i < lists.size(); i++) {
      const list = lists.get(i);
      try {
        const ring = [];
        for (let j = 0; j < list.size(); j++) ring.push(list.get(j));
        rings.push(ring);
      } finally {
        list.delete();
      }
    }
    return rings;
  } finally {
    lists.delete();
  }
}

function crossSection(engine, payload) {
  const json = member(payload, 'jsonStr', 'string');
  const vid = member(payload, 'vid', 'string');
  const segments = member(payload, 'segments', 'number');
  return withPipeline(engine, segments, false, (pipeline) => {
    const outline = pipeline.resolve2DCrossSection(json, vid);
    try {
      return withFailure(pipeline, outline.isEmpty() ? { empty: true, rings: [] } : { empty: false, rings: ringsOf(engine, outline) });
    } finally {
      outline.delete();
    }
  });
}

const ENGINE_OPERATIONS = { build, build_xml: buildXml, multi_xml: multiXml, cross_section: crossSection };

const probe = () => ({ ok: true, operations: Object.keys(ENGINE_OPERATIONS) });

const OPERATIONS = { probe, ...ENGINE_OPERATIONS };

// The operation's function and the parsed payload, checked before the engine is loaded.
export function parseRequest(op, payloadText) {
  if (!Object.hasOwn(OPERATIONS, op)) throw wrongRequest(`unbekannte Operation "${op}"`);
  let payload;
  try {
    payload = JSON.parse(payloadText);
  } catch (error) {
    throw wrongRequest(`Eingabe ist kein gueltiges JSON: ${error.message}`);
  }
  if (payload === null || typeof payload !== 'object' || Array.isArray(payload)) throw wrongRequest('Eingabe ist kein JSON-Objekt');
  return { operation: OPERATIONS[op], payload };
}

const answerText = (engine, { operation, payload }, encode) => JSON.stringify(operation(engine, payload, encode));

// The answer text of one request on a set-up engine module; `encode` turns bytes into base64.
export function runOperation(engine, op, payloadText, encode = encodeBase64) {
  return answerText(engine, parseRequest(op, payloadText), encode);
}

// The engine's WebAssembly compiled once, for a host that answers many requests; the bytes
// unchanged where they do not compile, so that each of its requests fails just as a run of one
// request does.
export function compileEngineWasm(wasmBytes) {
  try {
    return new WebAssembly.Module(wasmBytes);
  } catch {
    return wasmBytes;
  }
}

// The engine module from the factory of the classic script, with the WebAssembly (its bytes, or
// the module compiled from them) compiled and instantiated synchronously: hosts outside a browser
// (JavaScriptCore) settle no asynchronous compilation.
export async function loadEngine(Maniquvo, wasm, print) {
  let memory;
  const engine = await Maniquvo({
    print,
    printErr: print,
    instantiateWasm(imports, receive) {
      const module = wasm instanceof WebAssembly.Module ? wasm : new WebAssembly.Module(wasm);
      const instance = new WebAssembly.Instance(module, imports);
      memory = Object.values(instance.exports).find((value) => value instanceof WebAssembly.Memory);
      receive(instance, module);
      return {};
    },
  });
  engine.setup();
  if (memory) MEMORIES.set(engine, memory);
  return engine;
}

// The WebAssembly memory of each engine that loadEngine made.
const MEMORIES = new WeakMap();

// A kept engine whose memory has grown past this (for one large document, say) is not kept:
// WebAssembly memory never shrinks, and a fresh engine starts small. A host may set its own bound
// as `kept.memoryBound`.
const KEPT_MEMORY_BOUND = 512 * 1024 * 1024;

const grownPastBound = (engine, kept) => (MEMORIES.get(engine)?.buffer.byteLength ?? 0) > (kept.memoryBound ?? KEPT_MEMORY_BOUND);

const failureText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));

// The whole run of the tool. `host` gives `print(line)` for the engine's report lines,
// `answer(text)` and `fail(exitCode, message)`, of which exactly one is called, and may give
// `encodeBase64(bytes)`. The engine is made from `wasm` (bytes or module) for the request, or, with
// `kept` (an object of the host's, the same for every request), taken from `kept.engine` where an
// earlier request left one. The engine keeps no state of a request that ended well: every library
// object made for an answer is freed, segment counts go with each call, and nothing of the engine
// lives in module variables. A request that failed otherwise than as a wrong request may have
// ended half-way through the library's code, so its engine is dropped and the next one gets a
// fresh one; so is an engine whose memory grew past the bound.
export async function runTool(Maniquvo, wasm, op, payloadText, host, kept) {
  try {
    const request = parseRequest(op, payloadText);
    let engine = kept?.engine;
    if (!engine) {
      try {
        engine = await loadEngine(Maniquvo, wasm, host.print);
      } catch (error) {
        throw new ToolError(`Engine konnte nicht geladen werden: ${failureText(error)}`, ENGINE_FAILURE);
      }
      if (kept) kept.engine = engine;
    }
    host.answer(answerText(engine, request, host.encodeBase64 ?? encodeBase64));
    if (kept && grownPastBound(engine, kept)) kept.engine = undefined;
  } catch (error) {
    const wrong = error instanceof ToolError && error.exitCode === WRONG_REQUEST;
    if (kept && !wrong) kept.engine = undefined;
    if (error instanceof ToolError) host.fail(error.exitCode, error.message);
    else host.fail(ENGINE_FAILURE, `Engine-Fehler bei ${op}: ${failureText(error)}`);
  }
}
