// Which of two coinciding surfaces the 3D view draws in front: meshes whose bounding boxes overlap
// form a group, and within a group each mesh gets a polygon offset by its place in the document's
// object order (later objects win), the priority object (the one selected in the panel) beating all
// of them. `setDepthOrder` and `setObjectPriority` are the interface; the grouping and the offset
// rule are pure functions.
//
// Boxes are shrunk by a small margin before they are compared, so objects that merely touch along
// a face stay apart and keep offset 0. The grouping is rebuilt only when the set of meshes or the
// order changed, and offsets are applied once per frame (`applyIfPending`, called by the loop just
// before drawing): a batch of arriving meshes costs one regrouping, not one per mesh. The pairs
// that overlap are found through a grid of cells as large as a typical box, each box listed in
// the cells it covers, so that a box is compared only with its neighbours: the same groups as
// comparing every pair, in time that grows with the number of meshes. The few boxes that cover
// very many cells (a base plate under everything) are compared with every box instead. A mesh's
// world box is kept while the mesh stays where it is.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;

var PREVIEW_VID = threem._PREVIEW_VID;
var OFFSET_STEP = 8;
var OFFSET_LIMIT = -1024;

// The vids to group: those of the document order that have a mesh, then every other registered
// vid in registry order; never the preview mesh.
function depthList(order, registered) {
  var present = new Set(registered);
  var seen = new Set();
  var list = [];
  function take(vid) {
    if (vid === PREVIEW_VID || seen.has(vid) || !present.has(vid)) return;
    seen.add(vid);
    list.push(vid);
  }
  order.forEach(take);
  registered.forEach(take);
  return list;
}

// A box ({min, max} with x, y, z) shrunk by its own margin, as [min, max] arrays; null for a
// missing or empty box, or one that the margin empties.
function shrunkBox(box) {
  if (!box) return null;
  var min = [box.min.x, box.min.y, box.min.z];
  var max = [box.max.x, box.max.y, box.max.z];
  var size = [max[0] - min[0], max[1] - min[1], max[2] - min[2]];
  if (size[0] < 0 || size[1] < 0 || size[2] < 0) return null;
  var margin = Math.min(0.02 + 0.002 * Math.hypot(size[0], size[1], size[2]), Math.min(size[0], size[1], size[2]) / 4);
  for (var axis = 0; axis < 3; axis++) {
    min[axis] += margin;
    max[axis] -= margin;
    if (max[axis] < min[axis]) return null;
  }
  return { min: min, max: max };
}

function overlap(a, b) {
  return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] && b.min[1] <= a.max[1] &&
    a.min[2] <= b.max[2] && b.min[2] <= a.max[2];
}

// A box covering more cells than this is compared with every box.
var MOST_CELLS = 64;

// The cell size: twice the median of the boxes' largest extents (a typical box then covers one to
// eight cells, most often fewer than four).
function cellSize(boxes) {
  var extents = [];
  boxes.forEach(function (box) {
    if (box) extents.push(Math.max(box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]));
  });
  extents.sort(function (a, b) { return a - b; });
  var median = extents.length > 0 ? extents[extents.length >> 1] : 1;
  return median > 1e-6 ? 2 * median : 1e-6;
}

// Calls `pair(i, j)` for the overlapping boxes (a pair may come more than once). Every box notes
// the numbers of the cells it covers; sorted, the notes of one cell stand together.
function overlappingPairs(boxes, pair) {
  var size = cellSize(boxes);
  var count = boxes.length;
  var notes = [];
  var wide = [];
  boxes.forEach(function (box, i) {
    if (!box) return;
    var x0 = Math.floor(box.min[0] / size), x1 = Math.floor(box.max[0] / size);
    var y0 = Math.floor(box.min[1] / size), y1 = Math.floor(box.max[1] / size);
    var z0 = Math.floor(box.min[2] / size), z1 = Math.floor(box.max[2] / size);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > MOST_CELLS) {
      wide.push(i);
      return;
    }
    for (var x = x0; x <= x1; x++) {
      for (var y = y0; y <= y1; y++) {
        for (var z = z0; z <= z1; z++) {
          // Cells whose numbers collide share their notes, which costs comparisons only.
          var cell = ((x * 73856093) ^ (y * 19349663) ^ (z * 83492791)) & 0x3fffffff;
          notes.push(cell * count + i);
        }
      }
    }
  });
  var sorted = Float64Array.from(notes).sort();
  for (var first = 0; first < sorted.length;) {
    var cell = Math.floor(sorted[first] / count);
    var end = first + 1;
    while (end < sorted.length && Math.floor(sorted[end] / count) === cell) end++;
    for (var a = first; a < end; a++) {
      var i = sorted[a] % count;
      for (var b = a + 1; b < end; b++) {
        var j = sorted[b] % count;
        if (overlap(boxes[i], boxes[j])) pair(i, j);
      }
    }
    first = end;
  }
  wide.forEach(function (i) {
    boxes.forEach(function (box, j) {
      if (box && j !== i && overlap(boxes[i], box)) pair(i, j);
    });
  });
}

// vid → the list of its group's vids in list order, for every vid of the list that shares its
// group with others (a vid alone in its group has no entry). `boxOf(vid)` gives the vid's world box
// or null.
function overlapGroups(list, boxOf) {
  var parent = list.map(function (vid, i) { return i; });
  function root(i) {
    while (parent[i] !== i) i = parent[i] = parent[parent[i]];
    return i;
  }
  // Whether a root has had others joined to it.
  var joined = [];
  var boxes = list.map(function (vid) { return shrunkBox(boxOf(vid)); });
  overlappingPairs(boxes, function (i, j) {
    // The earlier one's group joins the later one's.
    var earlier = root(Math.min(i, j));
    var later = root(Math.max(i, j));
    if (earlier === later) return;
    parent[earlier] = later;
    joined[later] = true;
  });
  var members = new Map();
  list.forEach(function (vid, i) {
    if (parent[i] === i && !joined[i]) return;
    var r = root(i);
    if (!members.has(r)) members.set(r, []);
    members.get(r).push(vid);
  });
  var groups = new Map();
  members.forEach(function (vids) {
    vids.forEach(function (vid) { groups.set(vid, vids); });
  });
  return groups;
}

// The polygon offset (units) and draw order of one mesh.
function depthOffset(vid, groups, priorityVid) {
  var group = groups.get(vid) || [vid];
  var offset = vid === priorityVid ? -OFFSET_STEP * (group.length + 1) : 0 - OFFSET_STEP * group.indexOf(vid);
  return { offset: Math.max(offset, OFFSET_LIMIT), renderOrder: vid === priorityVid ? 1 : 0 };
}

var order = [];
var groups = new Map();
var groupsDirty = true;
var pending = false;

// mesh → {box, x, y, z}: its world box while it stands at that position.
var worldBoxes = new WeakMap();

function worldBox(mesh) {
  var known = worldBoxes.get(mesh);
  var at = mesh.position;
  if (known && known.x === at.x && known.y === at.y && known.z === at.z) return known.box;
  var box = new THREE.Box3().setFromObject(mesh);
  worldBoxes.set(mesh, { box: box, x: at.x, y: at.y, z: at.z });
  return box;
}

function regroup() {
  var list = depthList(order, Array.from(view.meshes.keys()));
  groups = overlapGroups(list, function (vid) { return worldBox(view.meshes.get(vid)); });
  groupsDirty = false;
}

function applyTo(vid, mesh) {
  var depth = depthOffset(vid, groups, view.priorityVid);
  var on = depth.offset !== 0;
  var changed = mesh.renderOrder !== depth.renderOrder;
  threem._materials.materialList(mesh).forEach(function (material) {
    if (material.polygonOffset !== on) material.needsUpdate = true;
    changed = changed || material.polygonOffset !== on || material.polygonOffsetFactor !== 0 || material.polygonOffsetUnits !== depth.offset;
    material.polygonOffset = on;
    material.polygonOffsetFactor = 0;
    material.polygonOffsetUnits = depth.offset;
  });
  mesh.renderOrder = depth.renderOrder;
  if (changed) threem._batches.touch(vid);
}

// `arrival`: meshes arrived, whose frame comes at the pace of arrivals.
function offsetsDue(arrival) {
  pending = true;
  if (arrival) threem._requestArrivalFrame();
  else threem.requestRender();
}

threem._depth = {
  depthList: depthList,
  overlapGroups: overlapGroups,
  depthOffset: depthOffset,
  // Offsets are due (priority or materials changed); the next frame applies them and draws.
  request: offsetsDue,
  // The set of meshes changed: regroup, then offsets. `arrival`: by meshes that arrived.
  meshesChanged: function (arrival) {
    groupsDirty = true;
    offsetsDue(arrival);
  },
  reset: function () {
    order = [];
    groups = new Map();
    groupsDirty = true;
    offsetsDue();
  },
  isPending: function () { return pending; },
  applyIfPending: function () {
    if (!pending) return;
    pending = false;
    if (groupsDirty) regroup();
    view.meshes.forEach(function (mesh, vid) { if (vid !== PREVIEW_VID) applyTo(vid, mesh); });
  },
};

threem.setDepthOrder = function (vids) {
  order = Array.isArray(vids) ? vids.slice() : [];
  threem._depth.meshesChanged();
};

threem.setObjectPriority = function (vid) {
  view.priorityVid = vid || null;
  offsetsDue();
};
