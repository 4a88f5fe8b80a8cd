// The model evaluator's entry `QUVO3D.csgOps`: turns one object of a project document, or the whole
// document ("_all_"), into a solid (`CSG`) or, for flat objects asked for in mode "2d", an outline
// (`CAG`). It finds the object, runs the branch registered for its type and then places and colours
// the result; flat outlines become plates 0.001 thick stacked by their position in the document.
//
// Branches live in a table keyed by object type. This file registers the plain primitives, the
// record types without geometry and the imported meshes; the other parts of this element register
// the flat outlines, the booleans and patterns, the extrusions and lofts, the machining objects
// (plates, lathe parts, threads), the objects of the engraving module (text, SVG, reliefs) and the
// included sub-projects. A type without a branch yields an empty solid and the warning
// " - Unknown type: ". `QUVO3D.isRecordType` names the types that hold settings only and are never
// meant to make a body (parameters, tools, jobs, slicer, printer and manufacturer records). Each branch receives the object and an `Evaluation`, which holds the
// operations every branch shares: the number rule, member evaluation, the flat operand rule,
// bounded counts.
//
// Objects refer to each other by vid; the evaluator follows those references with one stack of the
// objects being evaluated, so an object that reaches itself fails with an error naming the cycle,
// while an object shared by several operations (a diamond) is simply built again for each.
//
// Runs in the page and, unchanged, in the geometry worker: it needs the CSG library (`CSG`, `CAG`)
// at call time only and touches no page state.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});

var DEFAULT_RESOLUTION = 32;
// Far beyond any real model; they keep a faulty or hostile document from hanging the worker or
// overflowing the call stack.
var LIMITS = {
  depth: 256,
  copies: 10000,
  segments: 10000,
  // Rings of a swept thread: a long fine thread at export resolution needs a few hundred thousand.
  steps: 500000,
};

var FLAT_TYPES = ['rectangle', 'circle', 'triangle2d', 'merge2d', 'slice', 'text', 'svg'];
var TYPES_WITHOUT_GEOMETRY = ['parameter', 'drillbit', 'fraese', 'toolbit', 'cncLathe'];
// The types whose objects hold settings only and are never meant to make a body: those above and
// the printer, slicer and manufacturer records, which the dispatch does not know.
var RECORD_TYPES = TYPES_WITHOUT_GEOMETRY.concat(['slicer', 'fdm', 'factory']);

var branches = Object.create(null);
var operandOutlines = Object.create(null);

// The objects whose evaluation is under way, outermost first: {file, object}.
var evaluationPath = [];

function registerIn(table, types, fn) {
  (Array.isArray(types) ? types : [types]).forEach(function (type) {
    table[type] = fn;
  });
}

function is2DObjectType(type) {
  return FLAT_TYPES.indexOf(type) !== -1;
}

function isRecordType(type) {
  return RECORD_TYPES.indexOf(type) !== -1;
}

// The number rule is the solver's (`QUVO3D.parameter.readNumber`), shared by every reader of
// stored values.
function readNumber(value, file) {
  return QUVO3D.parameter.readNumber(value, file);
}

function findObject(file, vid) {
  var objects = file && Array.isArray(file.objects) ? file.objects : [];
  for (var i = 0; i < objects.length; i++) {
    if (objects[i] && objects[i].vid === vid) return objects[i];
  }
  return null;
}

// The first attachment with that vid whose file type is the given text or passes the given test.
function findAttachment(file, vid, fileType) {
  if (vid === undefined || vid === null || vid === '') return null;
  var attachments = file && Array.isArray(file.attachments) ? file.attachments : [];
  for (var i = 0; i < attachments.length; i++) {
    var attachment = attachments[i];
    if (!attachment || attachment.vid !== vid) continue;
    if (typeof fileType === 'function' ? fileType(attachment.filetype) : attachment.filetype === fileType) return attachment;
  }
  return null;
}

// Fields of documents may be missing or of the wrong kind: a record reads as a record without
// members, a list as an empty list.
function record(value) {
  return value && typeof value === 'object' ? value : {};
}

function list(value) {
  return Array.isArray(value) ? value : [];
}

function describe(object) {
  var name = object && typeof object.name === 'string' && object.name !== '' ? '"' + object.name + '" ' : '';
  return name + '(' + (object ? object.vid : '?') + ')';
}

function sizeOf(object, file) {
  var size = record(object.size);
  var num = function (value) { return readNumber(value, file); };
  var atLeast = function (value) { return Math.max(num(value), 0.0001); };
  switch (object.type) {
    case 'cube':
      return { width: atLeast(size.x), length: atLeast(size.y), height: atLeast(size.z), offset: num(size.offset) };
    case 'cylinder':
    case 'cone':
      return { diameter: atLeast(size.diameter), height: atLeast(size.height), tapering: num(size.tapering), segments: num(size.segments) };
    case 'sphere':
      return { diameter: atLeast(size.diameter) };
    case 'torus':
      return { majorDiameter: atLeast(size.majorDiameter), tubeDiameter: atLeast(size.tubeDiameter) };
    case 'triangle':
      return { width: atLeast(size.width), height: atLeast(size.height), length: atLeast(size.depth) };
    default:
      return {};
  }
}

// Turns about Z, then Y, then X (fixed world axes, right-handed), then moves. The library's
// matrices act on row vectors, so the product reads in the order the turns happen.
function placeSolid(solid, object, file) {
  var rotate = record(object.rotate);
  var move = record(object.move);
  var rx = readNumber(rotate.x, file);
  var ry = readNumber(rotate.y, file);
  var rz = readNumber(rotate.z, file);
  var tx = readNumber(move.x, file);
  var ty = readNumber(move.y, file);
  var tz = readNumber(move.z, file);
  if (!rx && !ry && !rz && !tx && !ty && !tz) return solid;
  var matrix = CSG.Matrix4x4.rotationZ(rz)
    .multiply(CSG.Matrix4x4.rotationY(ry))
    .multiply(CSG.Matrix4x4.rotationX(rx))
    .multiply(CSG.Matrix4x4.translation([tx, ty, tz]));
  return solid.transform(matrix);
}

// An object's colour paints every polygon of its solid; without a colour of its own (no colour
// text, or an alpha of 00) the polygons keep the colours they carry (members of an operation keep
// their own). The rule of colour texts is quvo-colortext.js's.
function applyColor(solid, object) {
  var shade = QUVO3D.colorText.objectLook(object);
  return shade.color === null ? solid : solid.setColor(QUVO3D.colorText.fractions(shade));
}

// 0.05 for the first flat object of the document, 0.1 for the second, and so on, hidden ones
// counted too, so that flat objects show as plates stacked in list order.
function flatStackHeight(file, object) {
  var objects = file && Array.isArray(file.objects) ? file.objects : [];
  var before = 0;
  for (var i = 0; i < objects.length && objects[i] !== object; i++) {
    if (objects[i] && is2DObjectType(objects[i].type)) before++;
  }
  return 0.05 * (before + 1);
}

function csgFromCAG(shape) {
  if (shape instanceof CSG) return shape;
  if (!(shape instanceof CAG)) return new CSG();
  var plate = shape.extrude({ offset: [0, 0, 0.001] });
  return shape._zOffset ? plate.translate([0, 0, shape._zOffset]) : plate;
}

function placeFlat(outline, object, file) {
  var move = record(object.move);
  var angle = readNumber(move.rotate, file);
  var x = readNumber(move.x, file);
  var y = readNumber(move.y, file);
  var placed = angle ? outline.rotateZ(angle) : outline;
  return x || y ? placed.translate([x, y]) : placed;
}

// A branch's result that leaves the evaluation as it is, without placement and colour.
function Finished(result) {
  this.result = result;
}

// What a branch may use besides its object: the document, the resolution, the mode, the visited
// set of the flat operand rule and the shared operations.
function Evaluation(file, object, resolution, mode, visited) {
  this.file = file;
  this.object = object;
  this.resolution = resolution;
  this.mode = mode;
  this.visited = visited;
}

Evaluation.prototype.num = function (value) {
  return readNumber(value, this.file);
};

Evaluation.prototype.size = function () {
  return sizeOf(this.object, this.file);
};

Evaluation.prototype.findObject = function (vid) {
  return findObject(this.file, vid);
};

// A member as a whole object (own placement and colour, flat ones as their thin plates).
Evaluation.prototype.solid = function (vid) {
  return csgOps(this.file, vid, this.resolution);
};

Evaluation.prototype.evaluate = function (vid, resolution, mode, visited) {
  return csgOps(this.file, vid, resolution, mode, visited);
};

// The members of a list united in list order, starting from an empty solid.
Evaluation.prototype.unionOf = function (vids) {
  var self = this;
  return list(vids).reduce(function (result, vid) {
    return result.union(self.solid(vid));
  }, new CSG());
};

// The flat operand rule: the placed outline of a flat object, or null when there is none (no such
// object, one already on the visited path, or a type without an outline).
Evaluation.prototype.flatOperand = function (vid, visited) {
  var object = findObject(this.file, vid);
  if (!object) return null;
  var path = visited || new Set();
  if (path.has(vid)) return null;
  var extended = new Set(path);
  extended.add(vid);
  var outline = operandOutlines[object.type] ? operandOutlines[object.type](object, this, extended) : null;
  return outline ? placeFlat(outline, object, this.file) : null;
};

Evaluation.prototype.placeFlat = function (outline, object) {
  return placeFlat(outline, object || this.object, this.file);
};

// A top-level flat outline: placed in 2D and stamped with its stacking height; an empty outline
// stays unplaced and unstamped, so that it becomes an empty solid.
Evaluation.prototype.topLevelFlat = function (outline) {
  if (!outline || outline.sides.length === 0) return new CAG();
  var placed = placeFlat(outline, this.object, this.file);
  placed._zOffset = flatStackHeight(this.file, this.object);
  return placed;
};

// A count from the document (copies, segments), refused with an error beyond its limit.
Evaluation.prototype.bounded = function (count, limitName, what) {
  if (count > LIMITS[limitName]) {
    throw new Error(describe(this.object) + ': ' + count + ' ' + what + ' exceed the limit of ' + LIMITS[limitName]);
  }
  return count;
};

// Segments per full circle: the object's own count when it is 3 or more, else the resolution.
Evaluation.prototype.segments = function (own) {
  var count = this.num(own);
  return count >= 3 ? this.bounded(Math.floor(count), 'segments', 'segments') : this.resolution;
};

Evaluation.prototype.finished = function (result) {
  return new Finished(result);
};

function enterPath(file, object) {
  for (var i = 0; i < evaluationPath.length; i++) {
    if (evaluationPath[i].file === file && evaluationPath[i].object.vid === object.vid) {
      var cycle = evaluationPath.slice(i).map(function (entry) { return describe(entry.object); });
      throw new Error('Reference cycle: ' + cycle.concat([describe(object)]).join(' -> '));
    }
  }
  if (evaluationPath.length >= LIMITS.depth) {
    throw new Error(describe(object) + ': objects nested more than ' + LIMITS.depth + ' levels deep');
  }
  evaluationPath.push({ file: file, object: object });
}

function wholeDocument(file, resolution) {
  var objects = list(file && file.objects).filter(function (object) {
    return object && object.visible !== false && object.type !== 'parameter';
  });
  return objects.reduce(function (result, object) {
    return result.union(csgOps(file, object.vid, resolution));
  }, new CSG());
}

function evaluateObject(file, object, resolution, mode, visited) {
  var branch = branches[object.type];
  if (!branch) {
    console.warn(object.vid + ' - Unknown type: ' + object.type);
    return new CSG();
  }
  var result = branch(object, new Evaluation(file, object, resolution, mode, visited));
  if (result instanceof Finished) return result.result;
  if (result instanceof CAG) return mode === '2d' ? result : applyColor(csgFromCAG(result), object);
  return applyColor(placeSolid(result, object, file), object);
}

function csgOps(file, vid, resolution, mode, visited) {
  var segments = typeof resolution === 'number' && resolution > 0 ? resolution : DEFAULT_RESOLUTION;
  if (vid === '_all_') return wholeDocument(file, segments);
  var object = findObject(file, vid);
  if (!object) {
    console.warn('Object not found:', vid);
    return new CSG();
  }
  enterPath(file, object);
  try {
    return evaluateObject(file, object, segments, mode, visited);
  } finally {
    evaluationPath.pop();
  }
}

// ---- Branches of this file --------------------------------------------------------------------

function box(size) {
  return CSG.cube({ corner1: [0, 0, 0], corner2: [size.width, size.length, size.height] });
}

// The box whose top face is inset by the offset on every side: a loft between two rectangles.
function taperedBox(size) {
  var inset = Math.max(0, Math.min(size.offset, Math.min(size.width, size.length) / 2 - 0.002));
  var bottom = CAG.rectangle({ center: [0, 0], radius: [size.width / 2, size.length / 2] });
  var top = CAG.rectangle({ center: [0, 0], radius: [size.width / 2 - inset, size.length / 2 - inset] });
  return bottom.loft(top, { height: size.height }).translate([size.width / 2, size.length / 2, 0]);
}

registerIn(branches, 'cube', function (object, ev) {
  var size = ev.size();
  return size.offset === 0 ? box(size) : taperedBox(size);
});

registerIn(branches, 'cylinder', function (object, ev) {
  var size = ev.size();
  return CSG.cylinder({
    start: [0, 0, 0],
    end: [0, 0, size.height],
    radiusStart: size.diameter / 2,
    radiusEnd: Math.max(0, (size.diameter - size.tapering) / 2),
    resolution: ev.segments(size.segments),
  });
});

registerIn(branches, 'cone', function (object, ev) {
  var size = ev.size();
  return CSG.cylinder({
    start: [0, 0, 0],
    end: [0, 0, size.height],
    radiusStart: size.diameter / 2,
    radiusEnd: 0,
    resolution: ev.resolution,
  });
});

registerIn(branches, 'sphere', function (object, ev) {
  return CSG.sphere({ center: [0, 0, 0], radius: ev.size().diameter / 2, resolution: ev.resolution });
});

registerIn(branches, TYPES_WITHOUT_GEOMETRY, function () {
  return new CSG();
});

// Imported meshes: the STL attachments the object lists, in attachment order, united.
registerIn(branches, 'polygons', function (object, ev) {
  var vids = list(object.attachmentVids);
  var attachments = list(ev.file && ev.file.attachments).filter(function (attachment) {
    return attachment && attachment.filetype === 'model/stl' && vids.indexOf(attachment.vid) !== -1;
  });
  if (attachments.length === 0) return ev.finished(new CSG());
  var solids = [];
  attachments.forEach(function (attachment) {
    try {
      solids.push(QUVO3D.parseStlFromBase64(attachment.content));
    } catch (error) {
      console.error('STL parse error for vid', attachment.vid, error);
    }
  });
  if (solids.length === 0) return ev.finished(new CSG());
  // One file is taken as it is read: the union would join its nearly flat neighbours into new
  // polygons, and with them the corners its reader moved a hair apart where parts touch.
  if (solids.length === 1) return solids[0];
  return solids.reduce(function (result, solid) { return result.union(solid); }, new CSG());
});

// ---- Interfaces -------------------------------------------------------------------------------

csgOps.register = function (types, branch) {
  registerIn(branches, types, branch);
};
csgOps.registerOperandOutline = function (types, outline) {
  registerIn(operandOutlines, types, outline);
};
csgOps.limits = LIMITS;
csgOps.asRecord = record;
csgOps.asList = list;
csgOps.findObject = findObject;
csgOps.findAttachment = findAttachment;
csgOps.sizeOf = sizeOf;
csgOps.placeSolid = placeSolid;
csgOps.applyColor = applyColor;
csgOps.placeFlat = placeFlat;
csgOps.readNumber = readNumber;

QUVO3D.csgOps = csgOps;
QUVO3D.csgFromCAG = csgFromCAG;
QUVO3D.is2DObjectType = is2DObjectType;
QUVO3D.isRecordType = isRecordType;
