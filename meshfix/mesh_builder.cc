// Face insertion with refusal counting and the rebuild that welding, normal fixing and vertex
// splitting share. OpenMesh reports refused faces on its error stream; the module silences that
// stream (see mesh_analyzer.cc) and counts them instead.
#include "mesh_builder.h"

#include <algorithm>

namespace meshfix {

Mesh::FaceHandle MeshBuilder::addFace(const std::vector<Mesh::VertexHandle>& corners) {
  bool usable = corners.size() >= 3;
  for (size_t i = 0; usable && i < corners.size(); ++i) {
    usable = mesh_.is_valid_handle(corners[i]) && !mesh_.status(corners[i]).deleted() &&
             std::find(corners.begin() + i + 1, corners.end(), corners[i]) == corners.end();
  }
  const Mesh::FaceHandle face = usable ? mesh_.add_face(corners) : Mesh::FaceHandle();
  if (!face.is_valid()) ++refused_;
  return face;
}

Mesh::FaceHandle MeshBuilder::addFace(const std::vector<int>& corners) {
  handles_.clear();
  const int vertexCount = static_cast<int>(mesh_.n_vertices());
  for (int index : corners) {
    // An index outside the mesh becomes an invalid handle, which addFace refuses.
    handles_.push_back(index >= 0 && index < vertexCount ? Mesh::VertexHandle(index) : Mesh::VertexHandle());
  }
  return addFace(handles_);
}

int rebuildMesh(Mesh& mesh, const std::vector<Point>& points, const std::vector<std::vector<int>>& faces) {
  mesh.clean();
  mesh.reserve(points.size(), points.size() * 3, faces.size());
  for (const Point& point : points) mesh.add_vertex(point);
  MeshBuilder builder(mesh);
  for (const auto& face : faces) builder.addFace(face);
  return builder.refusedFaces();
}

}  // namespace meshfix
