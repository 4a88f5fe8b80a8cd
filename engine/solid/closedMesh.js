// A solid's mesh as a closed, indexed surface for files. The library splits a vertex wherever the
// properties of its triangles differ (colours), and keeps such copies apart in the mesh record, so
// triangles that share an edge need not share its vertices by index; its merge vectors name the
// copies. Meshes are handed out as 32-bit floats, and two vertices the library keeps apart can
// round to one position, which leaves a triangle without area, a triangle readers remove.
//
// `closedMesh` joins the copies the merge vectors name, then collapses every edge whose two ends
// have the same position. A collapse drops the triangles of that edge, and their neighbours meet
// across it as before, so the surface stays closed. The result names, per kept vertex, the vertex
// of the record whose position it takes, and per kept triangle its triangle in the record (whose
// corners still read that triangle's own properties).

function representatives(count) {
  const parent = new Uint32Array(count);
  for (let v = 0; v < count; v++) parent[v] = v;
  const find = (v) => {
    while (parent[v] !== v) {
      parent[v] = parent[parent[v]];
      v = parent[v];
    }
    return v;
  };
  // The smaller index stays the representative, so the kept vertices keep the record's order.
  const join = (a, b) => {
    const ra = find(a);
    const rb = find(b);
    if (ra < rb) parent[rb] = ra;
    else if (rb < ra) parent[ra] = rb;
  };
  return { find, join };
}

// Whether vertices a and b of the record lie at the same position.
function samePosition(properties, stride, a, b) {
  const pa = a * stride;
  const pb = b * stride;
  return properties[pa] === properties[pb] && properties[pa + 1] === properties[pb + 1] && properties[pa + 2] === properties[pb + 2];
}

// { vertices: record vertex per written vertex, triangles: record triangle per written triangle,
// triVerts: the written triangles' corners as indices into `vertices` }.
export function closedMesh(mesh, stride) {
  const properties = mesh.vertProperties;
  const triVerts = mesh.triVerts;
  const vertexCount = Math.floor(properties.length / stride);
  const triangleCount = Math.floor(triVerts.length / 3);
  const { find, join } = representatives(vertexCount);

  const from = mesh.mergeFromVert || [];
  const to = mesh.mergeToVert || [];
  for (let i = 0; i < from.length && i < to.length; i++) {
    if (from[i] < vertexCount && to[i] < vertexCount) join(from[i], to[i]);
  }
  for (let t = 0; t < 3 * triangleCount; t += 3) {
    for (let k = 0; k < 3; k++) {
      const a = triVerts[t + k];
      const b = triVerts[t + ((k + 1) % 3)];
      if (samePosition(properties, stride, find(a), find(b))) join(a, b);
    }
  }

  const triangles = [];
  const corners = [];
  for (let t = 0; t < triangleCount; t++) {
    const a = find(triVerts[3 * t]);
    const b = find(triVerts[3 * t + 1]);
    const c = find(triVerts[3 * t + 2]);
    if (a === b || b === c || c === a) continue;
    triangles.push(t);
    corners.push(a, b, c);
  }

  const used = new Uint8Array(vertexCount);
  for (const v of corners) used[v] = 1;
  const written = new Int32Array(vertexCount).fill(-1);
  const vertices = [];
  for (let v = 0; v < vertexCount; v++) {
    if (used[v]) written[v] = vertices.push(v) - 1;
  }
  return { vertices, triangles, triVerts: corners.map((v) => written[v]) };
}
