// Vertex normals come from OpenMesh (the average of the face normals around each vertex).
#include "render_data.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include "little_endian.h"
#include "mesh_builder.h"
#include "mesh_topology.h"

namespace meshfix {
namespace {

// One byte per face, indexed by face; several flags can be set at once. The mesh-wide results are
// computed once before the loop, since faces share vertices and components.
std::vector<uint8_t> faceFlags(const Mesh& mesh) {
  std::vector<uint8_t> flags(mesh.n_faces(), 0);
  const std::vector<bool> duplicate = findDuplicateFaces(mesh);
  const Components components = findComponents(mesh);
  std::vector<bool> nonManifold(mesh.n_vertices(), false);
  for (auto vertex : mesh.vertices()) nonManifold[vertex.idx()] = isNonManifoldVertex(mesh, vertex);
  for (auto face : mesh.faces()) {
    uint8_t& flag = flags[face.idx()];
    if (faceArea(mesh, face) < 1e-10) flag |= kFlagDegenerate;
    if (duplicate[face.idx()]) flag |= kFlagDuplicate;
    const Component& component = components.list[components.ofFace[face.idx()]];
    // An open component has no enclosed volume, so the sign of its sum says nothing about
    // orientation.
    if (!component.open && component.signedVolume < 0) flag |= kFlagFlipped;
    if (hasBoundaryEdge(mesh, face)) flag |= kFlagBoundary;
    for (auto vertex : mesh.fv_range(face)) {
      if (nonManifold[vertex.idx()]) flag |= kFlagNonManifoldCorner;
    }
  }
  return flags;
}

}  // namespace

// The mesh is not const because normals are attached to it for the time of writing.
void writeRenderData(const std::string& path, Mesh& mesh) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("Failed to open file for writing: " + path);

  const std::vector<uint8_t> flags = faceFlags(mesh);
  std::vector<uint32_t> indices;
  std::vector<uint8_t> triangleFlags;
  indices.reserve(mesh.n_faces() * 3);
  for (auto face : mesh.faces()) {
    const std::vector<int> corners = faceCorners(mesh, face);
    // A face with five corners gives three triangles, for i = 1 to 3. Writing i + 1 on the left
    // avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
      indices.insert(indices.end(), {uint32_t(corners[0]), uint32_t(corners[i]), uint32_t(corners[i + 1])});
      // Pushed once per triangle, so the flags stay in step with each group of three indices.
      triangleFlags.push_back(flags[face.idx()]);
    }
  }

  // Vertex normals are averaged from face normals, so both must be present before the update.
  mesh.request_face_normals();
  mesh.request_vertex_normals();
  mesh.update_normals();
  writeLittleEndian(out, static_cast<uint32_t>(mesh.n_vertices()));
  // This counts indices, not triangles: 12 triangles are announced as 36.
  writeLittleEndian(out, static_cast<uint32_t>(indices.size()));
  for (auto vertex : mesh.vertices()) {
    for (float coordinate : mesh.point(vertex)) writeLittleEndian(out, coordinate);
  }
  for (auto vertex : mesh.vertices()) {
    for (float coordinate : mesh.normal(vertex)) writeLittleEndian(out, coordinate);
  }
  // Released only after the loop above has read the normals.
  mesh.release_vertex_normals();
  mesh.release_face_normals();
  for (uint32_t index : indices) writeLittleEndian(out, index);
  // Single bytes have no byte order, so the array goes out in one piece.
  out.write(reinterpret_cast<const char*>(triangleFlags.data()), static_cast<std::streamsize>(triangleFlags.size()));
  if (!out.flush()) throw std::runtime_error("Failed to write file: " + path);
}

}  // namespace meshfix
