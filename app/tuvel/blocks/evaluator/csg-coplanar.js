// The re-tessellation that follows every union, subtraction and intersection of the CSG library:
// the polygons of one plane are joined into fewer. The library takes two planes for one when their
// normals and offsets agree within its tolerance, and then rebuilds all polygons of that plane in
// the first one's plane, by a sweep over their corners projected into it.
//
// On a finely cut curved surface, a loft's ruled side for instance, two slivers with a third one
// between them can agree that closely in plane while their far corners lie a thousand times the
// tolerance off the other's plane. Projected, they overlap, and the sweep, which expects polygons
// side by side, rebuilds them into pieces that leave a long open wedge beside the third sliver.
// Here the polygons of a plane are joined only when every corner of every one lies within the
// tolerance of the first one's plane, so the projection moves no corner further than the library's
// own merging of vertices would; otherwise they all keep their shape. For truly flat faces nothing
// changes: their polygons are joined as the library always did, in the same order.
//
// Part of the "csg-1" element, behind the library; runs in the page and in the geometry worker.

// A polygon without a plane (its corners on one line give a normal of NaN) counts as lying in
// any: the library's sweep drops such polygons, and left in a solid they stall later booleans.
function liesIn(plane, polygon) {
  return polygon.vertices.every(function (vertex) {
    return !(Math.abs(plane.signedDistanceToPoint(vertex.pos)) > CSG.EPS);
  });
}

CSG.prototype.reTesselated = function () {
  if (this.isRetesselated) return this;
  var isCanonicalized = this.isCanonicalized;
  var fuzzyFactory = new CSG.fuzzyCSGFactory();
  var polygonsByTag = new Map();
  this.polygons.forEach(function (polygon) {
    var plane = isCanonicalized ? polygon.plane : fuzzyFactory.getPlane(polygon.plane);
    var shared = isCanonicalized ? polygon.shared : fuzzyFactory.getPolygonShared(polygon.shared);
    var tag = plane.getTag() + '/' + shared.getTag();
    var group = polygonsByTag.get(tag);
    if (group) group.push(polygon);
    else polygonsByTag.set(tag, [polygon]);
  });
  var polygons = [];
  polygonsByTag.forEach(function (group) {
    var plane = group[0].plane;
    var flat = group.length > 1 && group.every(function (polygon) { return liesIn(plane, polygon); });
    if (flat) CSG.reTesselateCoplanarPolygons(group, polygons);
    else Array.prototype.push.apply(polygons, group);
  });
  var result = CSG.fromPolygons(polygons);
  result.isRetesselated = true;
  result.properties = this.properties;
  return result;
};
