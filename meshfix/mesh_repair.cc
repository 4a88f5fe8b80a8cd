// Welding, normal fixing and vertex splitting rebuild the mesh from new vertex and face lists
// (rebuildMesh), since they change which vertices a face uses; degenerate removal and hole
// filling edit the mesh in place. Every step leaves the mesh without deleted elements.
#include "mesh_repair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mesh_builder.h"
#include "mesh_topology.h"

namespace meshfix {
namespace {

int vertexCount(const Mesh& mesh) { return static_cast<int>(mesh.n_vertices()); }
int faceCount(const Mesh& mesh) { return static_cast<int>(mesh.n_faces()); }

// Grid coordinates need 64 bits: a position of 10,000 with a tolerance of 1e-6 lies in cell
// 10,000,000,000, beyond a 32-bit integer.
struct Cell {
  int64_t x, y, z;
  bool operator==(const Cell& other) const { return x == other.x && y == other.y && z == other.z; }
};

// The arithmetic is unsigned because its overflow wraps by definition. Two cells with equal hashes
// are still told apart by operator==.
struct CellHash {
  size_t operator()(const Cell& c) const {
    uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
  }
};

Cell cellOf(const Point& p, double scale) {
  return {static_cast<int64_t>(std::floor(p[0] * scale)), static_cast<int64_t>(std::floor(p[1] * scale)),
          static_cast<int64_t>(std::floor(p[2] * scale))};
}

double squaredDistance(const Point& a, const Point& b) {
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  return sum;
}

}  // namespace

// The lowest index of a cluster survives at its own position; nothing is averaged. Merging does
// not chain: with a tolerance of 1 and points at x = 0, 0.8 and 1.6, the second joins the first,
// while the third is 1.6 from the first and survives. A tolerance of zero or less becomes 1e-6.
void weldVertices(Mesh& mesh, float epsilon, WeldResult& result) {
  const double eps = epsilon > 0 ? epsilon : 1e-6;
  const double scale = 1.0 / eps;
  result.verticesBefore = vertexCount(mesh);
  result.facesBefore = faceCount(mesh);

  const std::vector<Point> points = meshPoints(mesh);
  std::unordered_map<Cell, std::vector<int>, CellHash> grid;
  // Cells are as wide as the tolerance, so two points within it are at most one cell apart on each
  // axis, and the 27 cells around a point hold all its candidates.
  for (int v = 0; v < static_cast<int>(points.size()); ++v) grid[cellOf(points[v], scale)].push_back(v);

  // survivor[v]: the vertex v merges into (itself when it survives).
  std::vector<int> survivor(points.size(), -1);
  for (int v = 0; v < static_cast<int>(points.size()); ++v) {
    // A merged vertex attracts no others, so survivor[] leads to a surviving vertex in one step.
    if (survivor[v] >= 0) continue;
    survivor[v] = v;
    const Cell home = cellOf(points[v], scale);
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dz = -1; dz <= 1; ++dz) {
          auto cell = grid.find({home.x + dx, home.y + dy, home.z + dz});
          if (cell == grid.end()) continue;
          for (int other : cell->second) {
            if (other > v && survivor[other] < 0 && squaredDistance(points[v], points[other]) <= eps * eps) {
              survivor[other] = v;
            }
          }
        }
      }
    }
  }

  // Merged vertices keep -1, which is not used because corners go through survivor first. In the
  // example above survivor is 0, 0, 2 and newIndex is 0, -1, 1, so corner 1 becomes 0 and corner 2
  // becomes 1.
  std::vector<int> newIndex(points.size(), -1);
  std::vector<Point> kept;
  for (int v = 0; v < static_cast<int>(points.size()); ++v) {
    if (survivor[v] == v) {
      newIndex[v] = static_cast<int>(kept.size());
      kept.push_back(points[v]);
    }
  }
  std::vector<std::vector<int>> faces;
  faces.reserve(mesh.n_faces());
  for (auto face : mesh.faces()) {
    std::vector<int> corners = faceCorners(mesh, face);
    for (int& corner : corners) corner = newIndex[survivor[corner]];
    // The sorted copy brings equal corners together for the test; the face itself keeps its order,
    // which carries its orientation.
    std::vector<int> distinct = corners;
    std::sort(distinct.begin(), distinct.end());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end()) {
      ++result.degenerateFaces;
    } else {
      faces.push_back(std::move(corners));
    }
  }

  result.skippedFaces = rebuildMesh(mesh, kept, faces);
  result.verticesAfter = vertexCount(mesh);
  result.facesAfter = faceCount(mesh);
  result.verticesMerged = result.verticesBefore - result.verticesAfter;
  result.facesRemoved = result.facesBefore - result.facesAfter;
}

void removeDegenerates(Mesh& mesh, float minimumArea, RemoveDegeneratesResult& result) {
  const double minimum = minimumArea > 0 ? minimumArea : 1e-10;
  result.facesBefore = faceCount(mesh);

  // Flags are looked up by face index. Deleting only marks elements, so the indices hold until
  // garbage_collection() at the end.
  const std::vector<bool> duplicate = findDuplicateFaces(mesh);
  for (auto face : mesh.faces()) {
    if (duplicate[face.idx()]) {
      // The second argument also deletes vertices that lose their last face here; these are not
      // part of isolatedVerticesRemoved.
      mesh.delete_face(face, true);
      ++result.duplicateRemoved;
    }
  }
  for (auto face : mesh.faces()) {
    if (faceArea(mesh, face) < minimum) {
      mesh.delete_face(face, true);
      ++result.degenerateRemoved;
    }
  }
  for (auto vertex : mesh.vertices()) {
    if (mesh.is_isolated(vertex)) {
      mesh.delete_vertex(vertex, false);
      ++result.isolatedVerticesRemoved;
    }
  }
  mesh.garbage_collection();
  result.facesAfter = faceCount(mesh);
}

// Neighbouring faces in a half-edge mesh always run opposite ways along their shared edge, so a
// component is oriented consistently and can only be wrong as a whole.
void fixNormals(Mesh& mesh, FixNormalsResult& result) {
  const Components components = findComponents(mesh);
  result.totalComponents = static_cast<int>(components.list.size());
  std::vector<bool> turn(components.list.size(), false);
  for (size_t c = 0; c < components.list.size(); ++c) {
    const Component& component = components.list[c];
    if (component.open) {
      ++result.skippedOpen;
    } else if (component.signedVolume < 0) {
      turn[c] = true;
      ++result.componentsFlipped;
      result.facesFlipped += component.faceCount;
    }
  }
  if (result.componentsFlipped == 0) return;

  std::vector<std::vector<int>> faces = meshFaces(mesh);
  for (size_t f = 0; f < faces.size(); ++f) {
    // Reversing the corners, (0, 1, 2) to (2, 1, 0), turns the normal. Position f in the list
    // equals the face index because the mesh holds no deleted faces.
    if (turn[components.ofFace[f]]) std::reverse(faces[f].begin(), faces[f].end());
  }
  // meshPoints returns a copy, so the positions outlive the clearing inside rebuildMesh.
  result.skippedFaces = rebuildMesh(mesh, meshPoints(mesh), faces);
}

void fillHoles(Mesh& mesh, int maximumEdges, FillHolesResult& result) {
  const size_t maximum = maximumEdges > 0 ? maximumEdges : 100;
  const int facesBefore = faceCount(mesh);
  const auto loops = findBoundaryLoops(mesh);
  result.holesFound = static_cast<int>(loops.size());

  MeshBuilder builder(mesh);
  for (const auto& loop : loops) {
    // Filling an earlier hole can close part of this one.
    if (!mesh.is_boundary(loop.front())) continue;
    // A loop of exactly the maximum length is still filled; a limit of zero or less means 100.
    if (loop.size() > maximum) {
      ++result.holesSkipped;
      continue;
    }
    std::vector<Mesh::VertexHandle> corners;
    for (auto halfedge : loop) corners.push_back(mesh.from_vertex_handle(halfedge));
    const bool valid = std::all_of(corners.begin(), corners.end(), [&](Mesh::VertexHandle v) { return mesh.is_valid_handle(v); });
    if (!valid || corners.size() < 3) {
      ++result.holesFailed;
      continue;
    }
    int added = 0;
    // A fan from the first corner: 5 corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4). A refused
    // triangle does not stop the others, and one accepted triangle is enough to count the hole as
    // filled.
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
      added += builder.addFace({corners[0], corners[i], corners[i + 1]}).is_valid();
    }
    ++(added > 0 ? result.holesFilled : result.holesFailed);
  }
  result.facesAdded = faceCount(mesh) - facesBefore;
}

void splitVertices(Mesh& mesh, SplitVerticesResult& result) {
  result.verticesBefore = vertexCount(mesh);
  result.facesBefore = faceCount(mesh);

  // Copied at the first non-manifold vertex; the corners of every further fan are renamed in them.
  std::vector<std::vector<int>> faces;
  std::vector<Point> points;
  for (auto vertex : mesh.vertices()) {
    if (!isNonManifoldVertex(mesh, vertex)) continue;
    // Emptiness marks that nothing was copied yet. The mesh itself stays unchanged during the
    // loop, so circulation and face indices remain valid while the copies are edited.
    if (faces.empty()) {
      faces = meshFaces(mesh);
      points = meshPoints(mesh);
    }
    ++result.nonManifoldVerticesFound;

    // Walk the outgoing half-edges in circulation order from a face-less one; every further
    // face-less half-edge starts a new fan.
    std::vector<Mesh::HalfedgeHandle> around;
    for (auto halfedge : mesh.voh_range(vertex)) around.push_back(halfedge);
    const auto gap = std::find_if(around.begin(), around.end(), [&](Mesh::HalfedgeHandle h) { return mesh.is_boundary(h); });
    // Starting at a gap keeps each fan in one piece. With faces f and gaps B, the order f f B f B
    // f would cut one fan in two; rotated to B f B f f f it shows two whole fans.
    std::rotate(around.begin(), gap, around.end());
    int fan = -1;
    int fanVertex = vertex.idx();
    for (auto halfedge : around) {
      if (mesh.is_boundary(halfedge)) {
        // fan goes from -1 to 0 at the first gap, so the first fan keeps the original vertex;
        // three fans add two copies.
        if (++fan > 0) {
          fanVertex = static_cast<int>(points.size());
          points.push_back(mesh.point(vertex));
          ++result.verticesAdded;
        }
        continue;
      }
      for (int& corner : faces[mesh.face_handle(halfedge).idx()]) {
        // Copies get indices past the original ones, so corners renamed for an earlier vertex
        // cannot match here.
        if (corner == vertex.idx()) corner = fanVertex;
      }
    }
  }

  if (result.nonManifoldVerticesFound > 0) result.skippedFaces = rebuildMesh(mesh, points, faces);
  result.verticesAfter = vertexCount(mesh);
  result.facesAfter = faceCount(mesh);
}

}  // namespace meshfix
