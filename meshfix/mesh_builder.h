// Adds faces to a mesh the way every loader and every rebuild of the module does: a face that the
// half-edge structure refuses (it would give an edge a third face, or join the fans at a vertex
// inconsistently), that names a missing vertex or that repeats a corner is left out and counted.
#pragma once

#include <vector>

#include "mesh_types.h"

namespace meshfix {

class MeshBuilder {
 public:
  explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

  // Adds the face, or counts it as refused and returns an invalid handle.
  Mesh::FaceHandle addFace(const std::vector<Mesh::VertexHandle>& corners);
  Mesh::FaceHandle addFace(const std::vector<int>& corners);

  int refusedFaces() const { return refused_; }

 private:
  Mesh& mesh_;
  std::vector<Mesh::VertexHandle> handles_;
  int refused_ = 0;
};

// Replaces the mesh by the given vertices and faces (corner indices into `points`), adding the
// faces in order; returns the number of faces refused.
int rebuildMesh(Mesh& mesh, const std::vector<Point>& points, const std::vector<std::vector<int>>& faces);

// The corners of a face as vertex indices, in the face's own order.
template <class AnyMesh>
std::vector<int> faceCorners(const AnyMesh& mesh, OpenMesh::FaceHandle face) {
  std::vector<int> corners;
  for (auto vertex : mesh.fv_range(face)) corners.push_back(vertex.idx());
  return corners;
}

// The corner lists of all faces, in face order.
template <class AnyMesh>
std::vector<std::vector<int>> meshFaces(const AnyMesh& mesh) {
  std::vector<std::vector<int>> faces;
  faces.reserve(mesh.n_faces());
  for (auto face : mesh.faces()) faces.push_back(faceCorners(mesh, face));
  return faces;
}

// Every vertex position, in index order.
template <class AnyMesh>
std::vector<Point> meshPoints(const AnyMesh& mesh) {
  std::vector<Point> points;
  points.reserve(mesh.n_vertices());
  for (auto vertex : mesh.vertices()) points.push_back(mesh.point(vertex));
  return points;
}

}  // namespace meshfix
