// A solid (`CSG`) made ready for a mesh file: closed, and without triangles of no area, so that a
// slicer reads it as it is shown. The booleans of the CSG library leave T-junctions (a vertex of
// one polygon lying on a side of its neighbour), which files that list triangles read as open
// edges; they also leave vertices that are meant to be one but differ in the last digits, and
// slivers with no area. `QUVO3D.watertight.solid(csg)` gives a solid of triangles that the STL and
// 3MF writers write as they are, and `QUVO3D.watertight.stl(csg)` writes it as binary STL:
//
// 1. Vertices closer than the library's tolerance become one (its canonical form).
// 2. Polygons whose corners all lie on one line (within the tolerance) are dropped: they cover no
//    area, and their sides are taken up by their neighbours in the next step.
// 3. The library's T-junction fix inserts each such vertex into the side it lies on.
// 4. Every polygon becomes triangles by cutting off ears at its true corners, never at a vertex
//    that lies on a side, so no triangle has three corners on a line. A polygon with no such
//    vertex is cut into the fan from its first corner, as the writers always did.
//
// The shown solids are not touched: the T-junction fix makes polygons unfit for further booleans.
// Runs wherever the CSG library is loaded (the page and the geometry worker); needs nothing of the
// page.

var QUVO3D = (self.QUVO3D = self.QUVO3D || {});

// The library's T-junction fix reports sides it could not close through the logger of the program
// it was written for; without one it would throw away its result.
if (typeof self.OpenJsCad === 'undefined') self.OpenJsCad = { log: function () {} };

// Whether c lies within the library's tolerance of the line through a and b (or a and b coincide).
function onLine(a, b, c) {
  var direction = b.minus(a);
  var lengthSquared = direction.lengthSquared();
  if (lengthSquared === 0) return true;
  var offset = c.minus(a);
  var t = offset.dot(direction) / lengthSquared;
  return offset.minus(direction.times(t)).lengthSquared() < CSG.EPS * CSG.EPS;
}

function hasArea(polygon) {
  var positions = polygon.vertices.map(function (vertex) { return vertex.pos; });
  var first = positions[0];
  var far = first;
  positions.forEach(function (pos) {
    if (pos.distanceToSquared(first) > far.distanceToSquared(first)) far = pos;
  });
  return positions.some(function (pos) { return !onLine(first, far, pos); });
}

// Index triples of a polygon's triangles, keeping its winding.
function triangleCorners(positions, normal) {
  var count = positions.length;
  var ring = positions.map(function (_, index) { return index; });
  var flat = function (at) {
    var n = ring.length;
    return onLine(positions[ring[(at + n - 1) % n]], positions[ring[(at + 1) % n]], positions[ring[at]]);
  };
  if (!ring.some(function (_, at) { return flat(at); })) {
    var fan = [];
    for (var k = 2; k < count; k++) fan.push([0, k - 1, k]);
    return fan;
  }
  var triangles = [];
  while (ring.length > 3) {
    var n = ring.length;
    var ear = -1;
    for (var at = 0; at < n; at++) {
      if (flat(at)) continue;
      var prev = positions[ring[(at + n - 1) % n]];
      var here = positions[ring[at]];
      var next = positions[ring[(at + 1) % n]];
      if (here.minus(prev).cross(next.minus(here)).dot(normal) <= 0) continue;
      // A corner beside a vertex on a side is cut first: that vertex then becomes a corner of the
      // ear, and the rest keeps corners off its sides' line.
      if (ear < 0 || flat((at + n - 1) % n) || flat((at + 1) % n)) ear = at;
      if (flat((at + n - 1) % n) || flat((at + 1) % n)) break;
    }
    if (ear < 0) break;
    triangles.push([ring[(ear + n - 1) % n], ring[ear], ring[(ear + 1) % n]]);
    ring.splice(ear, 1);
  }
  // What is left is the last triangle, or (for a polygon bent beyond the tolerance) a rest that is
  // fanned as before rather than lost.
  if (ring.length === 3 && flat(1)) return triangles;
  for (var rest = 2; rest < ring.length; rest++) triangles.push([ring[0], ring[rest - 1], ring[rest]]);
  return triangles;
}

// Whether two corners of a triangle fall on one position at the 32-bit precision of a file: such a
// triangle has no area there, and its neighbours meet across it without it.
function collapsesInFile(vertices) {
  var keys = vertices.map(function (vertex) {
    return [Math.fround(vertex.pos.x), Math.fround(vertex.pos.y), Math.fround(vertex.pos.z)].join(',');
  });
  return keys[0] === keys[1] || keys[1] === keys[2] || keys[2] === keys[0];
}

// The plane of a polygon as its corners span it (Newell's sum). The library takes a plane from the
// first three corners, and the T-junction fix does so for every polygon it changes; when those lie
// on one line, as an inserted vertex often does with its side's ends, that plane is arbitrary.
function planeOf(polygon, positions) {
  var normal = new CSG.Vector3D(0, 0, 0);
  for (var i = 0; i < positions.length; i++) {
    var a = positions[i];
    var b = positions[(i + 1) % positions.length];
    normal = normal.plus(new CSG.Vector3D((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)));
  }
  if (!(normal.length() > 0)) return polygon.plane;
  normal = normal.unit();
  if (polygon.plane.normal.dot(normal) > 1 - 1e-9) return polygon.plane;
  return new CSG.Plane(normal, normal.dot(positions[0]));
}

// The longest loop of open sides that is taken for a crack, and the widest: twice its area over its
// length. Wider openings are the solid's own (a surface that is not closed) and stay as they are.
var CRACK_SIDES = 8;
var CRACK_WIDTH = 0.01;

// Triangles that close the cracks the booleans leave now and then: sides that no neighbour takes up
// and that run round in a short, narrow loop v0 → v1 → … → v0 bound a gap too wide for a
// T-junction. The fan (v0, v[i + 1], v[i]) fills it, its sides running against the loop's; it takes
// the colour of the triangle beside the loop's first side.
function crackFillers(triangles) {
  var open = Object.create(null);
  triangles.forEach(function (triangle) {
    triangle.vertices.forEach(function (vertex, k) {
      var next = triangle.vertices[(k + 1) % 3];
      var reverse = next.getTag() + '/' + vertex.getTag();
      if (open[reverse] && open[reverse].length > 0) {
        open[reverse].pop();
        return;
      }
      var key = vertex.getTag() + '/' + next.getTag();
      (open[key] = open[key] || []).push({ from: vertex, to: next, shared: triangle.shared, used: false });
    });
  });
  var leaving = Object.create(null);
  Object.keys(open).forEach(function (key) {
    open[key].forEach(function (side) {
      (leaving[side.from.getTag()] = leaving[side.from.getTag()] || []).push(side);
    });
  });
  var unused = function (tag) {
    return (leaving[tag] || []).filter(function (side) { return !side.used; })[0];
  };
  var fillers = [];
  Object.keys(leaving).forEach(function (tag) {
    leaving[tag].forEach(function (first) {
      if (first.used) return;
      var loop = [first];
      first.used = true;
      var side = first;
      while (side.to !== first.from && loop.length < CRACK_SIDES) {
        side = unused(side.to.getTag());
        if (!side) break;
        side.used = true;
        loop.push(side);
      }
      if (side.to !== first.from || loop.length < 3) return;
      var corners = loop.map(function (part) { return part.from; });
      var fan = [];
      var area = 0;
      for (var i = 1; i + 1 < corners.length; i++) {
        fan.push([corners[0], corners[i + 1], corners[i]]);
        area += corners[i + 1].pos.minus(corners[0].pos).cross(corners[i].pos.minus(corners[0].pos)).length() / 2;
      }
      var length = loop.reduce(function (sum, part) { return sum + part.to.pos.minus(part.from.pos).length(); }, 0);
      if (!(2 * area <= CRACK_WIDTH * length)) return;
      fan.forEach(function (triangle) {
        if (collapsesInFile(triangle)) return;
        var plane = CSG.Plane.fromPoints(triangle[0].pos, triangle[1].pos, triangle[2].pos);
        fillers.push(new CSG.Polygon(triangle, first.shared, plane));
      });
    });
  });
  return fillers;
}

function solid(csg) {
  var canonical = csg.canonicalized();
  var withArea = CSG.fromPolygons(canonical.polygons.filter(hasArea));
  withArea.isCanonicalized = true;
  var fixed = withArea.fixTJunctions();
  var triangles = [];
  fixed.polygons.forEach(function (polygon) {
    var positions = polygon.vertices.map(function (vertex) { return vertex.pos; });
    var plane = planeOf(polygon, positions);
    triangleCorners(positions, plane.normal).forEach(function (corners) {
      var vertices = corners.map(function (at) { return polygon.vertices[at]; });
      if (!collapsesInFile(vertices)) triangles.push(new CSG.Polygon(vertices, polygon.shared, plane));
    });
  });
  return CSG.fromPolygons(triangles.concat(crackFillers(triangles)));
}

// The binary STL of the watertight solid, as a blob of the CSG library's formats writer.
function stl(csg) {
  return solid(csg).toStlBinary();
}

QUVO3D.watertight = { solid: solid, stl: stl };
