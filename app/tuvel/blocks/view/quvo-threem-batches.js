// How the 3D view draws its meshes: in batches, so that a frame costs a few draw calls however many
// objects the project holds. The registry (quvo-threem-meshes.js) keeps one mesh per object, with
// its own geometry, materials, visibility and place: picking, the selection, the depth offsets,
// drag-move, the auto-fit and every caller see that mesh. What is drawn are chunks: meshes that
// each hold copies of the triangles of many objects that look the same (the same material
// settings: kind, colour, opacity, vertex colours, highlight, polygon offset, draw order), in the
// view's one turn of model to world axes, up to a bounded number of vertices per chunk. A mesh
// with several materials gives each of its groups to the chunk of that material's look.
//
// Some meshes are drawn by themselves instead, as before: the preview, the mesh being dragged and
// one that a drag has left where it was dropped, a large mesh (batching it would save nothing),
// one whose geometry or materials the chunks cannot copy, and see-through meshes while there are
// few of them (drawn alone they are sorted back to front; past a few hundred they are batched too,
// and then blend in list order within a chunk).
//
// Every registry mesh is on the pick layer, which the picking ray tests and the camera does not
// draw; a mesh drawn by itself is on the camera's layer as well. Chunks are on the camera's layer
// and are never hit by a ray: a hit is always an object's own mesh.
//
// Whoever changes what a mesh shows (its arrival or removal, visibility, materials, vertex
// colours, highlight, depth offset, or place) touches its vid; the frame loop calls `sync` just
// before drawing, which places each touched mesh again and brings the chunks that changed up to
// date. Meshes that join a chunk are written behind what it holds, and only they are sent to the
// graphics card; a chunk that a mesh left is written anew from the meshes it holds, which is
// bounded by the chunk size. A frame in which nothing was touched costs nothing here, and one in
// which meshes arrive costs about the copy of their triangles.

var QUVO3D = (window.QUVO3D = window.QUVO3D || {});
var threem = (QUVO3D.threem = QUVO3D.threem || {});
var THREE = window.THREE;
var view = threem._view;

var PREVIEW_VID = threem._PREVIEW_VID;
var DRAW_LAYER = 0;
var PICK_LAYER = 1;
var CHUNK_VERTICES = 65536;
var ALONE_VERTICES = 16384;
var FEW_SEE_THROUGH = 256;
var QUARTER_TURN = Math.PI / 2;

// ---- what a mesh gives to the chunks (pure) ----

// The settings that decide how a material draws; meshes whose materials agree share a chunk.
function lookKey(material, renderOrder) {
  return [
    material.type,
    material.color ? material.color.getHex() : '',
    material.emissive ? material.emissive.getHex() : '',
    material.opacity, material.transparent, material.vertexColors, material.wireframe, material.visible,
    material.polygonOffset ? material.polygonOffsetFactor + '/' + material.polygonOffsetUnits : '',
    material.depthWrite, material.depthTest, material.side, material.blending,
    material.matcap ? material.matcap.uuid : '', material.map ? material.map.uuid : '',
    material.metalness, material.roughness, material.flatShading,
    renderOrder,
  ].join('|');
}

function materialList(mesh) {
  if (Array.isArray(mesh.material)) return mesh.material;
  return mesh.material ? [mesh.material] : [];
}

// The drawn parts of a mesh as three.js draws them: one per geometry group of a list of materials,
// or the whole geometry with its one material. Ranges count indices of an indexed geometry, else
// vertices.
function partsOf(mesh) {
  var geometry = mesh.geometry;
  var total = geometry.index ? geometry.index.count : geometry.getAttribute('position').count;
  if (!Array.isArray(mesh.material)) return mesh.material ? [{ material: mesh.material, start: 0, count: total }] : [];
  var parts = [];
  geometry.groups.forEach(function (group) {
    var material = mesh.material[group.materialIndex];
    var start = Math.max(0, group.start);
    var count = Math.min(group.count, total - start);
    if (material && count > 0) parts.push({ material: material, start: start, count: count });
  });
  return parts;
}

function plainAttribute(attribute) {
  return !!attribute && !attribute.isInterleavedBufferAttribute && attribute.itemSize === 3;
}

// Whether the chunks can copy the mesh: flat arrays of positions and normals (and of colours where
// a material uses them), whole triangles.
function copyable(mesh) {
  var geometry = mesh.geometry;
  if (!geometry || !plainAttribute(geometry.getAttribute('position')) || !plainAttribute(geometry.getAttribute('normal'))) return false;
  var colored = plainAttribute(geometry.getAttribute('color'));
  return materialList(mesh).every(function (material) { return !material.vertexColors || colored; });
}

function placedAsShown(mesh) {
  var p = mesh.position;
  var s = mesh.scale;
  var r = mesh.rotation;
  return mesh.parent === view.scene && p.x === 0 && p.y === 0 && p.z === 0 && s.x === 1 && s.y === 1 && s.z === 1 &&
    r.x === -QUARTER_TURN && r.y === 0 && r.z === -QUARTER_TURN && r.order === 'XYZ';
}

function seeThrough(mesh) {
  return materialList(mesh).some(function (material) { return material.transparent; });
}

// Copies the part's triangles, flat, into the chunk's arrays from vertex `at` on; gives the next
// free vertex.
function copyPart(geometry, part, arrays, at) {
  var sources = [geometry.getAttribute('position').array, geometry.getAttribute('normal').array];
  var targets = [arrays.positions, arrays.normals];
  if (arrays.colors) {
    sources.push(geometry.getAttribute('color').array);
    targets.push(arrays.colors);
  }
  var index = geometry.index ? geometry.index.array : null;
  for (var a = 0; a < sources.length; a++) {
    var source = sources[a];
    var target = targets[a];
    var to = 3 * at;
    if (!index) {
      // A short run is copied faster value by value than through a view of it.
      var from = 3 * part.start;
      var end = 3 * (part.start + part.count);
      if (end - from > 4096) target.set(source.subarray(from, end), to);
      else for (var k = from; k < end; k++) target[to++] = source[k];
      continue;
    }
    for (var i = 0; i < part.count; i++) {
      var corner = 3 * index[part.start + i];
      target[to++] = source[corner];
      target[to++] = source[corner + 1];
      target[to++] = source[corner + 2];
    }
  }
  return at + part.count;
}

// ---- the chunks ----

// look key → its chunks. A chunk is {key, material, renderOrder, members: vid → {mesh, parts,
// vertices}, vertices: theirs together, mesh, arrays: its positions, normals and colours, capacity:
// the vertices they have room for, written: the vertices written so far, fresh: the members joined
// since, compact: whether a member left (the chunk is then written anew), box: around what is
// written}.
var chunksByKey = new Map();
// vid → {mesh, chunks} of every registry mesh placed so far (chunks empty when drawn alone or hidden).
var placed = new Map();
var seeThroughVids = new Set();
var seeThroughAlone = true;
var touched = new Set();
var everything = false;
var dirtyChunks = new Set();
var SMALLEST_CAPACITY = 1024;

function noRaycast() {}

function chunkFor(key, material, renderOrder, vertices, preferred) {
  var fits = function (chunk) { return chunk.key === key && chunk.vertices + vertices <= CHUNK_VERTICES; };
  var chunk = preferred.filter(fits)[0];
  if (chunk) return chunk;
  var list = chunksByKey.get(key);
  if (!list) chunksByKey.set(key, (list = []));
  for (var i = list.length - 1; i >= 0; i--) if (fits(list[i])) return list[i];
  chunk = {
    key: key, material: material.clone(), renderOrder: renderOrder, members: new Map(), vertices: 0, mesh: null,
    arrays: null, capacity: 0, written: 0, fresh: [], compact: false, box: new THREE.Box3(),
  };
  list.push(chunk);
  return chunk;
}

function leave(vid) {
  var record = placed.get(vid);
  if (!record) return [];
  record.chunks.forEach(function (chunk) {
    var member = chunk.members.get(vid);
    chunk.vertices -= member.vertices;
    chunk.members.delete(vid);
    chunk.compact = true;
    dirtyChunks.add(chunk);
  });
  placed.delete(vid);
  return record.chunks;
}

// Joins the chunks of its parts' looks, the chunks it just left first, so that a touched mesh
// stays where it was unless its look changed.
function join(vid, mesh, left) {
  var byKey = new Map();
  partsOf(mesh).forEach(function (part) {
    var key = lookKey(part.material, mesh.renderOrder);
    var entry = byKey.get(key);
    if (!entry) byKey.set(key, (entry = { material: part.material, parts: [], vertices: 0 }));
    entry.parts.push(part);
    entry.vertices += part.count;
  });
  var chunks = [];
  byKey.forEach(function (entry, key) {
    var chunk = chunkFor(key, entry.material, mesh.renderOrder, entry.vertices, left);
    var member = { mesh: mesh, parts: entry.parts, vertices: entry.vertices };
    chunk.members.set(vid, member);
    chunk.vertices += entry.vertices;
    chunk.fresh.push(member);
    dirtyChunks.add(chunk);
    chunks.push(chunk);
  });
  return chunks;
}

function vertexCount(mesh) {
  return partsOf(mesh).reduce(function (sum, part) { return sum + part.count; }, 0);
}

function drawsAlone(vid, mesh) {
  if (vid === PREVIEW_VID || threem._optional('_dragMove', 'isDragging', vid) === true) return true;
  if (!placedAsShown(mesh) || !copyable(mesh) || vertexCount(mesh) > ALONE_VERTICES) return true;
  return seeThroughAlone && seeThroughVids.has(vid);
}

function place(vid) {
  var left = leave(vid);
  var mesh = view.meshes.get(vid);
  seeThroughVids.delete(vid);
  if (!mesh) return;
  if (mesh.geometry && seeThrough(mesh)) seeThroughVids.add(vid);
  var alone = drawsAlone(vid, mesh);
  mesh.layers.set(PICK_LAYER);
  if (alone) mesh.layers.enable(DRAW_LAYER);
  var chunks = alone || mesh.visible === false ? [] : join(vid, mesh, left);
  placed.set(vid, { mesh: mesh, chunks: chunks });
}

function dropChunkMesh(chunk) {
  if (!chunk.mesh) return;
  view.scene.remove(chunk.mesh);
  chunk.mesh.geometry.dispose();
}

function forget(chunk) {
  dropChunkMesh(chunk);
  chunk.material.dispose();
  var list = chunksByKey.get(chunk.key);
  list.splice(list.indexOf(chunk), 1);
  if (list.length === 0) chunksByKey.delete(chunk.key);
}

function memberBox(member) {
  var geometry = member.mesh.geometry;
  if (!geometry.boundingBox) geometry.computeBoundingBox();
  return geometry.boundingBox;
}

// Writes the members from vertex `at` on; gives the next free vertex.
function write(chunk, members, at) {
  members.forEach(function (member) {
    member.parts.forEach(function (part) { at = copyPart(member.mesh.geometry, part, chunk.arrays, at); });
    chunk.box.union(memberBox(member));
  });
  return at;
}

// New arrays, with room to grow by doubling, and everything written into them: after a member
// left, or when the arrays are full.
function writeAnew(chunk) {
  var capacity = SMALLEST_CAPACITY;
  while (capacity < chunk.vertices) capacity *= 2;
  chunk.capacity = capacity;
  chunk.arrays = {
    positions: new Float32Array(3 * capacity),
    normals: new Float32Array(3 * capacity),
    colors: chunk.material.vertexColors ? new Float32Array(3 * capacity) : null,
  };
  chunk.box.makeEmpty();
  write(chunk, Array.from(chunk.members.values()), 0);
  var geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(chunk.arrays.positions, 3));
  geometry.setAttribute('normal', new THREE.BufferAttribute(chunk.arrays.normals, 3));
  if (chunk.arrays.colors) geometry.setAttribute('color', new THREE.BufferAttribute(chunk.arrays.colors, 3));
  if (!chunk.mesh) {
    chunk.mesh = new THREE.Mesh(geometry, chunk.material);
    chunk.mesh.rotation.set(-QUARTER_TURN, 0, -QUARTER_TURN);
    chunk.mesh.renderOrder = chunk.renderOrder;
    chunk.mesh.raycast = noRaycast;
    view.scene.add(chunk.mesh);
  } else {
    chunk.mesh.geometry.dispose();
    chunk.mesh.geometry = geometry;
  }
}

// The members joined since the last writing go behind what is written, and only they are sent.
function append(chunk) {
  var from = chunk.written;
  write(chunk, chunk.fresh, from);
  var geometry = chunk.mesh.geometry;
  ['position', 'normal', 'color'].forEach(function (name) {
    var attribute = geometry.getAttribute(name);
    if (!attribute) return;
    attribute.updateRange.offset = 3 * from;
    attribute.updateRange.count = 3 * (chunk.vertices - from);
    attribute.needsUpdate = true;
  });
}

function update(chunk) {
  if (chunk.members.size === 0) {
    forget(chunk);
    return;
  }
  if (chunk.compact || !chunk.mesh || chunk.vertices > chunk.capacity) writeAnew(chunk);
  else append(chunk);
  chunk.written = chunk.vertices;
  chunk.fresh = [];
  chunk.compact = false;
  var geometry = chunk.mesh.geometry;
  geometry.setDrawRange(0, chunk.vertices);
  geometry.boundingSphere = chunk.box.getBoundingSphere(geometry.boundingSphere || new THREE.Sphere());
}

function sync() {
  if (everything) {
    everything = false;
    view.meshes.forEach(function (mesh, vid) { touched.add(vid); });
    placed.forEach(function (record, vid) { touched.add(vid); });
  }
  if (touched.size === 0) return;
  var vids = Array.from(touched);
  touched.clear();
  vids.forEach(place);
  // Crossing the count of see-through meshes changes how all of them are drawn.
  var alone = seeThroughVids.size <= FEW_SEE_THROUGH;
  if (alone !== seeThroughAlone) {
    seeThroughAlone = alone;
    Array.from(seeThroughVids).forEach(place);
  }
  dirtyChunks.forEach(update);
  dirtyChunks.clear();
}

function reset() {
  chunksByKey.forEach(function (list) {
    list.forEach(function (chunk) {
      dropChunkMesh(chunk);
      chunk.material.dispose();
    });
  });
  chunksByKey.clear();
  placed.clear();
  seeThroughVids.clear();
  seeThroughAlone = true;
  touched.clear();
  dirtyChunks.clear();
  everything = false;
}

threem._batches = {
  PICK_LAYER: PICK_LAYER,
  // What the vid's mesh shows changed (or the mesh came or went); the next frame places it again.
  touch: function (vid) { touched.add(vid); },
  // Every mesh's look changed (materials rebuilt).
  touchAll: function () { everything = true; },
  sync: sync,
  reset: reset,
};
