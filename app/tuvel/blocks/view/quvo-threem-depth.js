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
// that overlap are found by a sweep along X, which gives the same groups as comparing every pair.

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

function overlapOn(a, b, axis) {
  return a.min[axis] <= b.max[axis] && b.min[axis] <= a.max[axis];
}

// vid → the list of its group's vids in list order, for every vid of the list. `boxOf(vid)` gives
// the vid's world box or null.
function overlapGroups(list, boxOf) {
  var parent = list.map(function (vid, i) { return i; });
  function root(i) {
    while (parent[i] !== i) i = parent[i] = parent[parent[i]];
    return i;
  }
  var boxes = list.map(function (vid) { return shrunkBox(boxOf(vid)); });
  var byLeft = [];
  boxes.forEach(function (box, i) { if (box) byLeft.push(i); });
  byLeft.sort(function (i, j) { return boxes[i].min[0] - boxes[j].min[0] || i - j; });
  var open = [];
  byLeft.forEach(function (i) {
    var box = boxes[i];
    open = open.filter(function (j) { return boxes[j].max[0] >= box.min[0]; });
    open.forEach(function (j) {
      if (!overlapOn(box, boxes[j], 1) || !overlapOn(box, boxes[j], 2)) return;
      // The earlier one's group joins the later one's.
      var earlier = root(Math.min(i, j));
      var later = root(Math.max(i, j));
      if (earlier !== later) parent[earlier] = later;
    });
    open.push(i);
  });
  var members = new Map();
  list.forEach(function (vid, i) {
    var r = root(i);
    if (!members.has(r)) members.set(r, []);
    members.get(r).push(vid);
  });
  var groups = new Map();
  list.forEach(function (vid, i) { groups.set(vid, members.get(root(i))); });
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

function worldBox(mesh) {
  return new THREE.Box3().setFromObject(mesh);
}

function regroup() {
  var list = depthList(order, Array.from(view.meshes.keys()));
  groups = overlapGroups(list, function (vid) { return worldBox(view.meshes.get(vid)); });
  groupsDirty = false;
}

function applyTo(vid, mesh) {
  var depth = depthOffset(vid, groups, view.priorityVid);
  var on = depth.offset !== 0;
  threem._materials.materialList(mesh).forEach(function (material) {
    if (material.polygonOffset !== on) material.needsUpdate = true;
    material.polygonOffset = on;
    material.polygonOffsetFactor = 0;
    material.polygonOffsetUnits = depth.offset;
  });
  mesh.renderOrder = depth.renderOrder;
}

function offsetsDue() {
  pending = true;
  threem.requestRender();
}

threem._depth = {
  depthList: depthList,
  overlapGroups: overlapGroups,
  depthOffset: depthOffset,
  // Offsets are due (priority or materials changed); the next frame applies them and draws.
  request: offsetsDue,
  // The set of meshes changed: regroup, then offsets.
  meshesChanged: function () {
    groupsDirty = true;
    offsetsDue();
  },
  reset: function () {
    order = [];
    groups = new Map();
    groupsDirty = true;
    offsetsDue();
  },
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
