// This program's additions to the classic csg.js library. The page joins this file into the
// library's own element ("csg-1"), right behind the library, so that every context that has `CSG`
// and `CAG` (the page, the geometry worker) has the additions as well.
//
// Runs in the page and in the worker: it only extends the two library classes, which the library
// element has made globals of whichever context runs it. The ring helpers that the loft needs are
// also the ones the 2D boolean bridge works with, so they are published on `CAG` for it.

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

// ---- Shared by the loft and the metric thread ---------------------------------------------------

// Triangles whose doubled area is this small have no usable plane; the library would give them a
// normal of NaN, which spoils every later boolean.
var NEGLIGIBLE_CROSS = 1e-18;

function pushTriangle(polygons, a, b, c) {
  var ab = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  var ac = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
  var nx = ab[1] * ac[2] - ab[2] * ac[1];
  var ny = ab[2] * ac[0] - ab[0] * ac[2];
  var nz = ab[0] * ac[1] - ab[1] * ac[0];
  if (nx * nx + ny * ny + nz * nz < NEGLIGIBLE_CROSS) return;
  polygons.push(new CSG.Polygon([a, b, c].map(function (p) {
    return new CSG.Vertex(new CSG.Vector3D(p[0], p[1], p[2]));
  })));
}

// ---- Loft ---------------------------------------------------------------------------------------
// bottom.loft(top, {height, offsetX, offsetY, rotate}) joins two arbitrary outlines by a ruled
// surface: the bottom at z = 0, the top shifted by the offsets, raised by the height and tilted by
// `rotate` degrees about the line y = 0 at that height. Rings of both outlines are matched by size;
// a matched pair is brought to a common point count (exactly, by the least common multiple, while
// that stays small; by arc-length resampling otherwise) and turned so that its start points lie
// closest, which keeps a shifted or scaled copy from twisting. No boolean is involved: the solid is
// the two cap faces and the wall triangles.

var EXACT_RING_LIMIT = 2048;
var RESAMPLED_RING = 512;

function gcd(a, b) {
  while (b) {
    var rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// Twice the signed area of a ring of [x, y]: positive when it runs counter-clockwise.
function ringArea2(ring) {
  var sum = 0;
  for (var i = 0, n = ring.length; i < n; i++) {
    var a = ring[i];
    var b = ring[(i + 1) % n];
    sum += a[0] * b[1] - b[0] * a[1];
  }
  return sum;
}

// An outline path's points as a ring of [x, y], without a repeat of the first point at its end.
function ringOfPath(path) {
  var ring = path.points.map(function (point) { return [point.x, point.y]; });
  var first = ring[0];
  var last = ring[ring.length - 1];
  if (ring.length > 1 && last[0] === first[0] && last[1] === first[1]) ring.pop();
  return ring;
}

CAG.ringArea2 = ringArea2;
CAG.ringOfPath = ringOfPath;

// The closed outline paths as rings of [x, y], largest first.
function ringsBySize(outline) {
  return outline.canonicalized().getOutlinePaths()
    .map(ringOfPath)
    .filter(function (ring) { return ring.length >= 3; })
    .map(function (ring) { return { ring: ring, size: Math.abs(ringArea2(ring)) }; })
    .sort(function (a, b) { return b.size - a.size; })
    .map(function (entry) { return entry.ring; });
}

function subdivided(ring, parts) {
  var points = [];
  ring.forEach(function (start, i) {
    var end = ring[(i + 1) % ring.length];
    for (var j = 0; j < parts; j++) {
      points.push([start[0] + ((end[0] - start[0]) * j) / parts, start[1] + ((end[1] - start[1]) * j) / parts]);
    }
  });
  return points;
}

function resampled(ring, count) {
  var n = ring.length;
  var lengths = ring.map(function (point, i) {
    var next = ring[(i + 1) % n];
    return Math.hypot(next[0] - point[0], next[1] - point[1]);
  });
  var perimeter = lengths.reduce(function (sum, length) { return sum + length; }, 0);
  var points = [];
  var edge = 0;
  var walked = 0;
  for (var d = 0; d < count; d++) {
    if (perimeter === 0) {
      points.push(ring[0].slice());
      continue;
    }
    var target = (d * perimeter) / count;
    while (edge < n - 1 && walked + lengths[edge] <= target) {
      walked += lengths[edge];
      edge++;
    }
    var start = ring[edge];
    var end = ring[(edge + 1) % n];
    var along = lengths[edge] > 0 ? (target - walked) / lengths[edge] : 0;
    points.push([start[0] + (end[0] - start[0]) * along, start[1] + (end[1] - start[1]) * along]);
  }
  return points;
}

// The cyclic shift of the top points that lies closest to the bottom points; the first of equals.
function bestShift(bottom, top, ox, oy) {
  var count = bottom.length;
  var best = 0;
  var bestSum = Infinity;
  for (var shift = 0; shift < count; shift++) {
    var sum = 0;
    for (var u = 0; u < count && sum < bestSum; u++) {
      var t = top[(u + shift) % count];
      var dx = t[0] + ox - bottom[u][0];
      var dy = t[1] + oy - bottom[u][1];
      sum += dx * dx + dy * dy;
    }
    if (sum < bestSum) {
      bestSum = sum;
      best = shift;
    }
  }
  return best;
}

function centroid(ring) {
  var x = 0;
  var y = 0;
  ring.forEach(function (point) {
    x += point[0];
    y += point[1];
  });
  return [x / ring.length, y / ring.length];
}

function loftRingWalls(bottomRings, topRings, ox, oy, place, polygons) {
  var pairs = Math.min(bottomRings.length, topRings.length);
  for (var r = 0; r < pairs; r++) {
    var bottom = bottomRings[r];
    var top = topRings[r];
    if (ringArea2(bottom) * ringArea2(top) < 0) top = top.slice().reverse();
    var f = bottom.length;
    var g = top.length;
    var common = gcd(f, g);
    var count = (f / common) * g;
    if (count <= EXACT_RING_LIMIT) {
      bottom = subdivided(bottom, g / common);
      top = subdivided(top, f / common);
    } else {
      count = RESAMPLED_RING;
      bottom = resampled(bottom, count);
      top = resampled(top, count);
    }
    var shift = bestShift(bottom, top, ox, oy);
    var lifted = top.map(function (point, i) { return place(top[(i + shift) % count]); });
    for (var u = 0; u < count; u++) {
      var next = (u + 1) % count;
      var a = [bottom[u][0], bottom[u][1], 0];
      var aNext = [bottom[next][0], bottom[next][1], 0];
      pushTriangle(polygons, a, aNext, lifted[next]);
      pushTriangle(polygons, a, lifted[next], lifted[u]);
    }
  }
  if (bottomRings.length === 0 || topRings.length === 0) return;
  var bottomCentre = centroid(bottomRings[0]);
  var foot = [bottomCentre[0], bottomCentre[1], 0];
  topRings.slice(pairs).forEach(function (ring) {
    ring.forEach(function (point, i) {
      pushTriangle(polygons, foot, place(point), place(ring[(i + 1) % ring.length]));
    });
  });
  var head = place(centroid(topRings[0]));
  bottomRings.slice(pairs).forEach(function (ring) {
    ring.forEach(function (point, i) {
      var next = ring[(i + 1) % ring.length];
      pushTriangle(polygons, [point[0], point[1], 0], [next[0], next[1], 0], head);
    });
  });
}

// The plain wall for outlines whose rings cannot be formed: each bottom side joined to the top
// side whose midpoint lies nearest.
function loftSideWalls(bottom, top, place, polygons) {
  var topSides = top.sides.map(function (side) {
    var s = side.vertex0.pos;
    var e = side.vertex1.pos;
    return { start: [s.x, s.y], end: [e.x, e.y], mid: [(s.x + e.x) / 2, (s.y + e.y) / 2] };
  });
  bottom.sides.forEach(function (side) {
    var t0 = side.vertex0.pos;
    var t1 = side.vertex1.pos;
    var mx = (t0.x + t1.x) / 2;
    var my = (t0.y + t1.y) / 2;
    var nearest = null;
    var nearestDistance = Infinity;
    topSides.forEach(function (candidate) {
      var dx = candidate.mid[0] - mx;
      var dy = candidate.mid[1] - my;
      if (dx * dx + dy * dy < nearestDistance) {
        nearestDistance = dx * dx + dy * dy;
        nearest = candidate;
      }
    });
    var a = [t0.x, t0.y, 0];
    pushTriangle(polygons, a, [t1.x, t1.y, 0], place(nearest.end));
    pushTriangle(polygons, a, place(nearest.end), place(nearest.start));
  });
}

CAG.prototype.loft = function (top, options) {
  options = options || {};
  var height = options.height === undefined ? 10 : options.height;
  var ox = options.offsetX || 0;
  var oy = options.offsetY || 0;
  var angle = ((options.rotate || 0) * Math.PI) / 180;
  if (this.sides.length === 0 || !top || top.sides.length === 0 || !(height > 0)) return new CSG();
  var tilted = Math.abs(options.rotate || 0) > 1e-9;
  var cos = Math.cos(angle);
  var sin = Math.sin(angle);
  // A top point in the top outline's own coordinates, shifted, raised and tilted.
  var place = function (point) {
    var u = point[0] + ox;
    var v = point[1] + oy;
    return tilted ? [u, v * cos, height + v * sin] : [u, v, height];
  };

  var polygons = this._toPlanePolygons({ translation: [0, 0, 0], flipped: true });
  var topFaces = top._toPlanePolygons({ translation: [ox, oy, height] });
  if (tilted) {
    topFaces = topFaces.map(function (face) {
      return new CSG.Polygon(face.vertices.map(function (vertex) {
        var p = vertex.pos;
        return new CSG.Vertex(new CSG.Vector3D(p.x, p.y * cos, height + p.y * sin));
      }), face.shared);
    });
  }
  polygons = polygons.concat(topFaces);

  var walls = [];
  try {
    loftRingWalls(ringsBySize(this), ringsBySize(top), ox, oy, place, walls);
  } catch (error) {
    walls = [];
    loftSideWalls(this, top, place, walls);
  }
  return CSG.fromPolygons(polygons.concat(walls));
};

// ---- Metric thread ------------------------------------------------------------------------------
// CSG.threadMetric(diameter, length, pitch, segments) is a right-handed ISO metric external thread
// standing on the XY plane from z = 0 to the length. Its whole outer surface is one helical sheet:
// the tooth outline over a full pitch (flank, crest, flank, root) swept along the helix, each turn
// joining the next, from more than a pitch below 0 to more than a pitch above the length. Every
// triangle of the sheet is clipped to the length on its own, and the edges the clipping leaves in
// the two end planes are fanned from the axis into the end faces. The result is one closed surface
// made without any boolean, which on a helix of thousands of triangles would dominate the time.

var THREAD_MINOR_FACTOR = 1.0825317547305482; // 5√3 / 8 of the ISO basic profile

// The minor radius and the tooth outline over one pitch as (radius, axial offset) pairs: the
// flank rises over 5/16 of the pitch to a crest of 1/8, falls over 5/16, and the root fills the
// remaining quarter.
function threadTooth(diameter, pitch) {
  var major = diameter / 2;
  var minor = (diameter - THREAD_MINOR_FACTOR * pitch) / 2;
  var flank = (5 * pitch) / 16;
  var crest = pitch / 8;
  return {
    major: major,
    minor: minor,
    outline: [[minor, 0], [major, flank], [major, flank + crest], [minor, 2 * flank + crest], [minor, pitch]],
  };
}

// The outline swept along the helix in `steps` steps of a full turn / segments, each raised by
// pitch / segments, from the height `base`; emit(a, b, c) receives each triangle, facing out.
function threadSweep(outline, pitch, segments, steps, base, emit) {
  var rings = [];
  for (var k = 0; k <= steps; k++) {
    // The angle repeats exactly after a turn, so that each turn's root meets the next one's flank.
    var angle = ((k % segments) * 2 * Math.PI) / segments;
    var cos = Math.cos(angle);
    var sin = Math.sin(angle);
    var rise = (k * pitch) / segments + base;
    rings.push(outline.map(function (pair) {
      return [pair[0] * cos, pair[0] * sin, pair[1] + rise];
    }));
  }
  for (k = 0; k < steps; k++) {
    for (var j = 0; j + 1 < outline.length; j++) {
      var a = rings[k][j];
      var b = rings[k][j + 1];
      var c = rings[k + 1][j + 1];
      var d = rings[k + 1][j];
      emit(a, c, b);
      emit(a, d, c);
    }
  }
}

// The part of a polygon on the kept side of the plane z = level: above it (side 1) or below it
// (side -1), points on the plane included.
function clippedAtLevel(points, level, side) {
  var result = [];
  for (var i = 0; i < points.length; i++) {
    var p = points[i];
    var q = points[(i + 1) % points.length];
    var sp = (p[2] - level) * side;
    var sq = (q[2] - level) * side;
    if (sp >= 0) result.push(p);
    if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
      var t = (level - p[2]) / (q[2] - p[2]);
      result.push([p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, level]);
    }
  }
  return result;
}

function fanned(points) {
  var triangles = [];
  for (var i = 1; i + 1 < points.length; i++) triangles.push([points[0], points[i], points[i + 1]]);
  return triangles;
}

CSG.threadMetric = function (diameter, length, pitch, resolution) {
  if (!(diameter > 0) || !(length > 0) || !(pitch > 0)) return new CSG();
  var segments = resolution >= 8 ? Math.floor(resolution) : 64;
  var tooth = threadTooth(diameter, pitch);
  if (!(tooth.minor > 0)) {
    return CSG.cylinder({ start: [0, 0, 0], end: [0, 0, length], radius: tooth.major, resolution: segments });
  }
  // The helix starts a whole number of turns plus the classic run-out below 0.
  var below = Math.max(1, Math.min(5, pitch)) + pitch;
  var steps = Math.ceil(((length + below + pitch) / pitch) * segments);
  var polygons = [];
  var ends = [];
  threadSweep(tooth.outline, pitch, segments, steps, -below, function (a, b, c) {
    fanned(clippedAtLevel([a, b, c], 0, 1)).forEach(function (piece) {
      fanned(clippedAtLevel(piece, length, -1)).forEach(function (part) {
        pushTriangle(polygons, part[0], part[1], part[2]);
        part.forEach(function (p, i) {
          var q = part[(i + 1) % 3];
          if (p[2] === q[2] && (p[2] === 0 || p[2] === length)) ends.push([p, q]);
        });
      });
    });
  });
  // Each end edge p → q, run the other way round, closes a triangle of the end face.
  ends.forEach(function (edge) {
    pushTriangle(polygons, [0, 0, edge[0][2]], edge[1], edge[0]);
  });
  return CSG.fromPolygons(polygons);
};
