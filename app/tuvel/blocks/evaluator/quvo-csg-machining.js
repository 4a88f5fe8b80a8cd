// The object types that model parts as a workshop makes them: the plate (sheet stock cut to an
// outline, with a chamfered outer edge and pockets, holes, countersinks and threaded holes), the
// lathe part (flat profiles turned about the Z axis) and the thread (an ISO metric screw shank),
// with the metric thread table and the cutter that plates use for threaded holes.
//
// A plate machines one face of its stock: the top of its own outline, the bottom of another plate
// (at most two plates stack this way), or the top of a lathe part. Every cut has a depth below or
// above that face; a depth of 0 (or one beyond the stock) cuts through, except that a flat cut
// from a plate's bottom face with depth 0 is left out.
//
// A threaded hole may stop inside the stock: its cutter reaches a little beyond the face it starts
// from, and beyond the other face only when it goes through, so a blind hole ends at its depth.
//
// Part of the "quvo-csg" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var csgOps = QUVO3D.csgOps;

// ISO metric coarse threads: key → [major diameter, pitch] in mm.
var THREAD_ISO_M = {
  M3: [3, 0.5],
  M4: [4, 0.7],
  M5: [5, 0.8],
  M6: [6, 1],
  M8: [8, 1.25],
  M10: [10, 1.5],
  M12: [12, 1.75],
  M16: [16, 2],
  M20: [20, 2.5],
};

// How far a cutter reaches beyond a face it opens, so that the faces of cut and stock never meet.
var CLEARANCE = 0.01;

var record = csgOps.asRecord;
var list = csgOps.asList;
var readNumber = QUVO3D.csgOps.readNumber;

function threadSpec(object, file) {
  var size = record(object && object.size);
  var standard = size.standard;
  if (typeof standard === 'string' && Object.prototype.hasOwnProperty.call(THREAD_ISO_M, standard)) {
    return { diameter: THREAD_ISO_M[standard][0], pitch: THREAD_ISO_M[standard][1] };
  }
  return { diameter: readNumber(size.diameter, file), pitch: readNumber(size.screw, file) };
}

function createMetricScrew(diameter, height, pitch, resolution) {
  return typeof CSG.threadMetric === 'function' ? CSG.threadMetric(diameter, height, pitch, resolution) : new CSG();
}

// The thread of a threaded hole's cutter: the thread objects' own solid, which spans exactly the
// length, so that a blind hole ends where its depth says.
function threadSolid(diameter, length, pitch, segments) {
  return createMetricScrew(diameter, length, pitch, segments);
}

// Refuses a thread whose sweep would have more rings than is reasonable.
function checkThreadSteps(ev, length, pitch, segments) {
  ev.bounded(Math.ceil((length / pitch) * segments), 'steps', 'thread steps');
}

csgOps.register('thread', function (object, ev) {
  var spec = threadSpec(object, ev.file);
  var height = ev.num(record(object.size).height);
  if (spec.diameter > 0 && spec.pitch > 0 && height > 0) checkThreadSteps(ev, height, spec.pitch, ev.resolution);
  return createMetricScrew(spec.diameter, height, spec.pitch, ev.resolution);
});

// ---- Cutting a face -----------------------------------------------------------------------------

// The face a plate machines: its height, whether cuts go up into the stock from it (a bottom
// face) or down, the stock's thickness, whether a flat cut of depth 0 is left out, and how far a
// pocket reaches beyond the face.
function Face(level, upward, thickness, skipsZeroDepth, pocketClearance) {
  this.level = level;
  this.upward = upward;
  this.thickness = thickness;
  this.skipsZeroDepth = skipsZeroDepth;
  this.pocketClearance = pocketClearance;
}

// The depth of a cut, or null when it is left out.
Face.prototype.depth = function (value, ev, isThread) {
  var depth = ev.num(value);
  if (depth <= 0 && this.skipsZeroDepth && !isThread) return null;
  return depth <= 0 || depth > this.thickness ? this.thickness : depth;
};

function pocket(outline, depth, face, ev, widthAtFace) {
  var length = depth + face.pocketClearance;
  var solid = outline.extrude({ offset: [0, 0, length] }).translate([0, 0, face.upward ? face.level : face.level - depth]);
  var width = Math.min(widthAtFace, depth);
  if (!(width > 0)) return solid;
  var grown = QUVO3D.bridge2d.offsetCAG(outline, width, ev.resolution);
  var chamfer = face.upward
    ? grown.loft(outline, { height: width }).translate([0, 0, face.level])
    : outline.loft(grown, { height: width }).translate([0, 0, face.level - width]);
  return solid.union(chamfer);
}

// The cutter of a threaded hole of the given depth from the face, with a countersink of the
// given width at the face; null when the thread has no usable diameter or pitch.
function threadCutter(thread, depth, face, countersink, ev) {
  var spec = threadSpec(thread, ev.file);
  if (!(spec.diameter > 0) || !(spec.pitch > 0)) return null;
  var own = ev.num(record(thread.size).segments);
  var segments = own >= 3 ? 2 * ev.bounded(Math.floor(own), 'segments', 'segments') : Math.max(16, ev.resolution);
  // Beyond the face it opens, and beyond the far face only when it goes through.
  var beyondEnd = depth >= face.thickness ? CLEARANCE : 0;
  var length = depth + CLEARANCE + beyondEnd;
  checkThreadSteps(ev, length, spec.pitch, segments);
  var foot = face.upward ? face.level - CLEARANCE : face.level - depth - beyondEnd;
  var cutter = threadSolid(spec.diameter, length, spec.pitch, segments).translate([0, 0, foot]);
  var width = Math.min(countersink, depth);
  if (width > 0) {
    var circleSegments = Math.max(16, ev.resolution);
    var hole = CAG.circle({ center: [0, 0], radius: spec.diameter / 2, resolution: circleSegments });
    var mouth = CAG.circle({ center: [0, 0], radius: spec.diameter / 2 + width, resolution: circleSegments });
    var sink = face.upward
      ? mouth.loft(hole, { height: width }).translate([0, 0, face.level])
      : hole.loft(mouth, { height: width }).translate([0, 0, face.level - width]);
    cutter = cutter.union(sink);
  }
  var move = record(thread.move);
  return cutter.translate([ev.num(move.x), ev.num(move.y), 0]);
}

// The plate's cuts, in order, removed from the body through the face.
function machined(body, object, face, path, ev) {
  var size = record(object.size);
  var width = ev.num(size.faseTopInner);
  list(object.innercuts).forEach(function (cut) {
    if (!cut || typeof cut !== 'object') return;
    var target = ev.findObject(cut.vid);
    if (target && target.type === 'thread') {
      var cutter = threadCutter(target, face.depth(cut.depth, ev, true), face, width, ev);
      if (cutter) body = body.subtract(cutter);
      return;
    }
    var outline = ev.flatOperand(cut.vid, path);
    if (!outline || outline.sides.length === 0) return;
    var depth = face.depth(cut.depth, ev, false);
    if (depth === null) return;
    body = body.subtract(pocket(outline, depth, face, ev, width));
  });
  return body;
}

// The outer edge of an outline bevelled by the width: the ring of material between the outline's
// slab and its loft to the outline shrunk by the width, narrowing away from z = 0 (toward the top)
// or toward it.
function bevel(outline, width, narrowingUp, ev) {
  var shrunk = QUVO3D.bridge2d.offsetCAG(outline, -width, ev.resolution);
  var slab = outline.extrude({ offset: [0, 0, width] });
  var cone = narrowingUp ? outline.loft(shrunk, { height: width }) : shrunk.loft(outline, { height: width });
  return slab.subtract(cone);
}

// ---- Plates ---------------------------------------------------------------------------------------

function plateOnOutline(object, ev) {
  var size = record(object.size);
  var path = new Set([object.vid]);
  var stock = ev.flatOperand(object.outershell, path);
  if (!stock) return new CSG();
  var thickness = size.depth === undefined || size.depth === null ? 3 : Math.max(ev.num(size.depth), 0.0001);
  var offset = ev.num(size.offset);
  if (offset !== 0) stock = QUVO3D.bridge2d.offsetCAG(stock, offset, ev.resolution);
  var body = stock.extrude({ offset: [0, 0, thickness] });
  var chamfer = Math.min(ev.num(size.faseTopOuter), thickness);
  if (chamfer > 0) body = body.subtract(bevel(stock, chamfer, true, ev).translate([0, 0, thickness - chamfer]));
  return machined(body, object, new Face(thickness, false, thickness, false, 0), path, ev);
}

// Machines the base plate from its bottom face.
function plateOnPlate(object, base, ev) {
  var visited = ev.visited || new Set();
  var baseShell = ev.findObject(base.outershell);
  if (visited.has(base.vid) || (baseShell && baseShell.type === 'plate')) return new CSG();
  var path = new Set(visited);
  path.add(object.vid);
  var body = ev.evaluate(base.vid, ev.resolution, ev.mode, path);
  var stock = ev.flatOperand(base.outershell, path);
  var bounds = body.getBounds();
  var bottom = bounds[0].z;
  var thickness = Math.max(0.0001, bounds[1].z - bottom);
  var chamfer = stock ? Math.min(ev.num(record(object.size).faseTopOuter), thickness) : 0;
  if (chamfer > 0) body = body.subtract(bevel(stock, chamfer, false, ev).translate([0, 0, bottom]));
  return machined(body, object, new Face(bottom, true, thickness, true, 0), path, ev);
}

// Cuts into the lathe part from its top.
function plateOnLathe(object, lathe, ev) {
  var visited = ev.visited || new Set();
  if (visited.has(lathe.vid)) return new CSG();
  var path = new Set(visited);
  path.add(object.vid);
  var body = ev.evaluate(lathe.vid, ev.resolution, ev.mode, path);
  var bounds = body.getBounds();
  var top = bounds[1].z;
  var thickness = Math.max(0.0001, top - bounds[0].z);
  return machined(body, object, new Face(top, false, thickness, false, CLEARANCE), path, ev);
}

csgOps.register('plate', function (object, ev) {
  var base = object.outershell ? ev.findObject(object.outershell) : null;
  if (base && base.type === 'plate') return plateOnPlate(object, base, ev);
  if (base && base.type === 'lathe') return plateOnLathe(object, base, ev);
  return plateOnOutline(object, ev);
});

// ---- Lathe parts ----------------------------------------------------------------------------------

// The profiles united, less the inner profiles, turned once: revolving commutes with union and
// difference of outlines on one side of the axis, so no 3D boolean is needed.
csgOps.register('lathe', function (object, ev) {
  var segments = 2 * ev.segments(record(object.size).segments);
  var path = new Set([object.vid]);
  var profile = csgOps.unitedOperands(object.outcut, ev, path);
  if (!profile || profile.sides.length === 0) return new CSG();
  var inner = csgOps.unitedOperands(object.innercuts, ev, path);
  return csgOps.revolved(profile, segments, inner);
});

QUVO3D.THREAD_ISO_M = THREAD_ISO_M;
QUVO3D.threadSpec = threadSpec;
QUVO3D.createMetricScrew = createMetricScrew;
QUVO3D.threadSolid = threadSolid;
