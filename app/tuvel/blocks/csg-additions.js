// This program's additions to the classic csg.js library. The page joins this file into the
// library's own element ("csg-1"), right behind the library, so that every context that has `CSG`
// and `CAG` (the page, the geometry worker) has the additions as well.
//
// Runs in the page and in the worker: it only extends the two library classes, which the library
// element has made globals of whichever context runs it.

// The library's rounded rectangle keeps its corners 0.1 inside the half sizes and draws tiny radii,
// which gives small rectangles odd corners; this one lets the radius come within 0.002 of the
// shorter half side and draws radii below 0.01 as sharp corners.
CAG.roundedRectangle = function (options) {
  options = options || {};
  var center;
  var radius;
  if ('corner1' in options || 'corner2' in options) {
    if ('center' in options || 'radius' in options) {
      throw new Error('roundedRectangle: should either give a radius and center parameter, or a corner1 and corner2 parameter');
    }
    var corner1 = CSG.parseOptionAs2DVector(options, 'corner1', [0, 0]);
    var corner2 = CSG.parseOptionAs2DVector(options, 'corner2', [1, 1]);
    center = corner1.plus(corner2).times(0.5);
    radius = corner2.minus(corner1).times(0.5);
  } else {
    center = CSG.parseOptionAs2DVector(options, 'center', [0, 0]);
    radius = CSG.parseOptionAs2DVector(options, 'radius', [1, 1]);
  }
  radius = radius.abs();
  var roundradius = CSG.parseOptionAsFloat(options, 'roundradius', 0.2);
  var resolution = CSG.parseOptionAsInt(options, 'resolution', 32);
  roundradius = Math.max(0, Math.min(roundradius, Math.min(radius.x, radius.y) - 0.002));
  if (roundradius < 0.01) roundradius = 0;
  var inner = CAG.rectangle({
    center: center,
    radius: new CSG.Vector2D(radius.x - roundradius, radius.y - roundradius),
  });
  return roundradius > 0 ? inner.expand(roundradius, resolution) : inner;
};
