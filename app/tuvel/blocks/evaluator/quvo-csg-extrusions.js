// The object types that make solids out of outlines: the loft between a bottom and a top outline
// (optionally hollowed or shelled by a wall), the straight or twisted extrusion, the torus (a
// revolved circle) and the triangle wedge (an extruded right triangle). The tapered box, a loft
// between two rectangles, lives with the other primitives.
//
// Revolving is shared with the lathe: an outline reaching across the axis would sweep through
// itself, so the part left of the axis is folded over to the right first; the solid is the one the
// outline sweeps, and never overlaps itself.
//
// Part of the "quvo-csg" element; runs in the page and in the geometry worker.

var globalScope = typeof window !== 'undefined' ? window : self;
var QUVO3D = (globalScope.QUVO3D = globalScope.QUVO3D || {});
var csgOps = QUVO3D.csgOps;

var TWIST_SLICES = 20;

var record = csgOps.asRecord;

function heightOf(size, ev) {
  return size.height === undefined || size.height === null ? 10 : Math.max(ev.num(size.height), 0.0001);
}

// The outline with what lies at x < 0 mirrored onto x > 0 and united with what lies there.
function foldedAtAxis(outline) {
  if (outline.sides.length === 0) return outline;
  var bounds = outline.getBounds();
  var left = bounds[0].x;
  if (left >= 0) return outline;
  var reach = Math.max(bounds[1].x, -left) + 1;
  var low = bounds[0].y - 1;
  var high = bounds[1].y + 1;
  var rightHalf = CAG.rectangle({ corner1: [0, low], corner2: [reach, high] });
  var leftHalf = CAG.rectangle({ corner1: [-reach, low], corner2: [0, high] });
  var kept = QUVO3D.bridge2d.bool2d('intersect', outline, [rightHalf]);
  var folded = QUVO3D.bridge2d.bool2d('intersect', outline, [leftHalf]).mirroredX();
  return QUVO3D.bridge2d.bool2d('union', kept, [folded]);
}

// The solid an outline sweeps about the Z axis, less what the `removed` outline sweeps (when
// given): x is the distance from the axis, y the height.
function revolved(outline, segments, removed) {
  var profile = foldedAtAxis(outline);
  if (removed) profile = QUVO3D.bridge2d.bool2d('subtract', profile, [foldedAtAxis(removed)]);
  if (profile.sides.length === 0) return new CSG();
  return profile.rotateExtrude({ angle: 360, resolution: segments });
}

csgOps.register('loft', function (object, ev) {
  var size = record(object.size);
  var path = new Set([object.vid]);
  var bottom = csgOps.unitedOperands(object.bottom, ev, path);
  var top = csgOps.unitedOperands(object.top, ev, path);
  if (!bottom || !top) return new CSG();
  var options = { height: heightOf(size, ev), offsetX: ev.num(size.x), offsetY: ev.num(size.y), rotate: ev.num(size.rotate) };
  var solid = bottom.loft(top, options);
  var wall = ev.num(size.wall);
  if (wall === 0 || solid.polygons.length === 0) return solid;
  // Both outlines moved inward (hollow) or outward (shell) by the wall.
  var innerBottom = QUVO3D.bridge2d.offsetCAG(bottom, -wall, ev.resolution);
  var innerTop = QUVO3D.bridge2d.offsetCAG(top, -wall, ev.resolution);
  if (innerBottom.sides.length === 0 || innerTop.sides.length === 0) return solid;
  var second = innerBottom.loft(innerTop, options);
  if (second.polygons.length === 0) return solid;
  return wall > 0 ? solid.subtract(second) : second.subtract(solid);
});

csgOps.register('extrudetwist', function (object, ev) {
  var size = record(object.size);
  var height = heightOf(size, ev);
  var twist = ev.num(size.twist);
  var slices = Math.trunc(ev.num(size.slices));
  slices = ev.bounded(Math.max(1, slices === 0 ? TWIST_SLICES : slices), 'segments', 'slices');
  var outline = csgOps.unitedOperands(object.baseObjects, ev, new Set([object.vid]));
  if (!outline) return new CSG();
  if (Math.abs(twist) < 1e-9) return outline.extrude({ offset: [0, 0, height] });
  return outline.extrude({ offset: [0, 0, height], twistangle: twist, twiststeps: slices });
});

csgOps.register('torus', function (object, ev) {
  var size = ev.size();
  var tube = CAG.circle({ center: [size.majorDiameter / 2, 0], radius: size.tubeDiameter / 2, resolution: ev.resolution });
  return revolved(tube, ev.resolution);
});

// The right triangle stands in the XZ plane with its legs on the axes; the extrusion runs along +Y.
csgOps.register('triangle', function (object, ev) {
  var size = ev.size();
  return CAG.fromPoints([[0, 0], [size.width, 0], [0, -size.height]])
    .extrude({ offset: [0, 0, size.length] })
    .rotateX(-90);
});

csgOps.revolved = revolved;
