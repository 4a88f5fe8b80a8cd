// The measures run in double precision so that the area threshold of 1e-10 means the same for
// small and large coordinates; the ordered set of sorted corner lists keeps duplicate detection
// independent of face orientation and start corner.
#include "mesh_topology.h"

#include <algorithm>
#include <queue>
#include <set>

#include "mesh_builder.h"

namespace meshfix {
namespace {

using Vec = OpenMesh::Vec3d;

// Widening comes before any subtraction or product, so the difference of two nearby corners is not
// rounded to float first.
Vec toDouble(const Point& p) { return Vec(p[0], p[1], p[2]); }

// Calls visit once per fan triangle, always with the first corner as apex: corners 0, 1, 2, 3 give
// (0, 1, 2) and (0, 2, 3). The face must have at least three corners, because the first two are
// read without a check.
template <class Visit>
void forFanTriangles(const Mesh& mesh, Mesh::FaceHandle face, Visit visit) {
  auto corner = mesh.cfv_begin(face);
  const Vec first = toDouble(mesh.point(*corner));
  ++corner;
  Vec previous = toDouble(mesh.point(*corner));
  for (++corner; corner.is_valid(); ++corner) {
    const Vec current = toDouble(mesh.point(*corner));
    visit(first, previous, current);
    previous = current;
  }
}

}  // namespace

double faceArea(const Mesh& mesh, Mesh::FaceHandle face) {
  double area = 0;
  // In OpenMesh % is the cross product, whose length is twice the triangle's area.
  forFanTriangles(mesh, face, [&](const Vec& a, const Vec& b, const Vec& c) { area += 0.5 * ((b - a) % (c - a)).norm(); });
  return area;
}

double faceSignedVolume(const Mesh& mesh, Mesh::FaceHandle face) {
  double volume = 0;
  // Signed volume of the tetrahedron between the origin and the triangle; | is the dot product.
  // Corners (1,0,0), (0,1,0), (0,0,1) give 1/6, and the reverse order gives -1/6. Only the sum
  // over a closed surface is independent of where the origin lies.
  forFanTriangles(mesh, face, [&](const Vec& a, const Vec& b, const Vec& c) { volume += (a | (b % c)) / 6.0; });
  return volume;
}

bool isBoundaryEdge(const Mesh& mesh, Mesh::EdgeHandle edge) {
  return mesh.is_boundary(mesh.halfedge_handle(edge, 0)) || mesh.is_boundary(mesh.halfedge_handle(edge, 1));
}

bool hasBoundaryEdge(const Mesh& mesh, Mesh::FaceHandle face) {
  for (auto halfedge : mesh.fh_range(face)) {
    // The face's own half-edges always have a face, so the far side of each edge is what decides.
    if (mesh.is_boundary(mesh.opposite_halfedge_handle(halfedge))) return true;
  }
  return false;
}

int countBoundaryEdges(const Mesh& mesh) {
  int count = 0;
  for (auto edge : mesh.edges()) count += isBoundaryEdge(mesh, edge);
  return count;
}

bool isNonManifoldVertex(const Mesh& mesh, Mesh::VertexHandle vertex) {
  int gaps = 0;
  for (auto halfedge : mesh.voh_range(vertex)) {
    // Each separate fan leaves one face-less outgoing half-edge, so an interior vertex counts 0
    // and an ordinary border vertex 1.
    if (mesh.is_boundary(halfedge) && ++gaps >= 2) return true;
  }
  return false;
}

Components findComponents(const Mesh& mesh) {
  Components components;
  // -1 means not reached yet, so the array doubles as the visited mark of the search.
  components.ofFace.assign(mesh.n_faces(), -1);
  std::queue<Mesh::FaceHandle> queue;
  for (auto seed : mesh.faces()) {
    if (components.ofFace[seed.idx()] >= 0) continue;
    const int index = static_cast<int>(components.list.size());
    components.list.emplace_back();
    Component& component = components.list.back();
    components.ofFace[seed.idx()] = index;
    queue.push(seed);
    while (!queue.empty()) {
      const Mesh::FaceHandle face = queue.front();
      queue.pop();
      ++component.faceCount;
      component.signedVolume += faceSignedVolume(mesh, face);
      for (auto halfedge : mesh.fh_range(face)) {
        const Mesh::FaceHandle neighbour = mesh.opposite_face_handle(halfedge);
        if (!neighbour.is_valid()) {
          component.open = true;
        } else if (components.ofFace[neighbour.idx()] < 0) {
          // Marked when queued, not when popped; otherwise a face reached from two neighbours
          // would be queued and counted twice.
          components.ofFace[neighbour.idx()] = index;
          queue.push(neighbour);
        }
      }
    }
  }
  return components;
}

std::vector<std::vector<Mesh::HalfedgeHandle>> findBoundaryLoops(const Mesh& mesh) {
  std::vector<std::vector<Mesh::HalfedgeHandle>> loops;
  std::vector<bool> visited(mesh.n_halfedges(), false);
  const size_t limit = mesh.n_halfedges();
  for (auto start : mesh.halfedges()) {
    if (visited[start.idx()] || !mesh.is_boundary(start)) continue;
    std::vector<Mesh::HalfedgeHandle> loop;
    Mesh::HalfedgeHandle halfedge = start;
    do {
      visited[halfedge.idx()] = true;
      loop.push_back(halfedge);
      halfedge = mesh.next_halfedge_handle(halfedge);
    } while (halfedge != start && halfedge.is_valid() && loop.size() <= limit);
    // A walk that did not return to its start is dropped, though its half-edges stay visited.
    if (halfedge == start) loops.push_back(std::move(loop));
  }
  return loops;
}

std::vector<bool> findDuplicateFaces(const Mesh& mesh) {
  std::vector<bool> duplicate(mesh.n_faces(), false);
  std::set<std::vector<int>> seen;
  for (auto face : mesh.faces()) {
    std::vector<int> corners = faceCorners(mesh, face);
    std::sort(corners.begin(), corners.end());
    // Insertion fails when the sorted list is already there, so the first of several equal faces
    // stays unflagged. Corners (9, 4, 7) and (7, 4, 9) both become (4, 7, 9).
    duplicate[face.idx()] = !seen.insert(corners).second;
  }
  return duplicate;
}

}  // namespace meshfix
