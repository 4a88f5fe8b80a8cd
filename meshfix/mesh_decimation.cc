// OpenMesh's decimater collapses edges of triangle meshes only, so the (triangulated) polygon mesh
// is copied into a triangle mesh for the run and copied back afterwards. The quadric module sets
// the order of collapses; the other modules only veto a collapse that would break their limit.
#include "mesh_decimation.h"

#include <stdexcept>
#include <vector>

#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModAspectRatioT.hh>
#include <OpenMesh/Tools/Decimater/ModHausdorffT.hh>
#include <OpenMesh/Tools/Decimater/ModNormalDeviationT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>

#include "mesh_builder.h"

namespace meshfix {
namespace {

// Vertices are added in index order, so vertex 7 of the copy is vertex 7 of the source and corner
// indices carry over unchanged. This needs a source without deleted elements.
void copyToTriangles(const Mesh& mesh, TriMesh& triangles) {
  triangles.reserve(mesh.n_vertices(), mesh.n_edges(), mesh.n_faces());
  for (auto vertex : mesh.vertices()) triangles.add_vertex(mesh.point(vertex));
  std::vector<TriMesh::VertexHandle> corners;
  for (auto face : mesh.faces()) {
    corners.clear();
    for (auto vertex : mesh.fv_range(face)) corners.push_back(TriMesh::VertexHandle(vertex.idx()));
    triangles.add_face(corners);
  }
}

}  // namespace

void decimateMesh(Mesh& mesh, int targetVertices, const DecimationLimits& limits, DecimateResult& result) {
  // A closed triangle mesh needs at least 4 vertices, the tetrahedron. The check precedes the
  // counts, so a refused target leaves the result at zero.
  if (targetVertices < 4) throw std::invalid_argument("Target vertex count must be at least 4");
  // Taken before triangulation: a cube of 6 quads reports 6 faces here, though 12 triangles enter
  // the decimation.
  result.verticesBefore = static_cast<int>(mesh.n_vertices());
  result.facesBefore = static_cast<int>(mesh.n_faces());

  bool triangles = true;
  for (auto face : mesh.faces()) triangles = triangles && mesh.valence(face) == 3;
  if (!triangles) {
    mesh.triangulate();
    mesh.garbage_collection();
  }

  if (targetVertices < static_cast<int>(mesh.n_vertices())) {
    TriMesh work;
    copyToTriangles(mesh, work);
    {
      using Decimater = OpenMesh::Decimater::DecimaterT<TriMesh>;
      // The inner block destroys the decimater and the data its modules attach to the mesh before
      // the mesh is compacted below.
      Decimater decimater(work);
      OpenMesh::Decimater::ModQuadricT<TriMesh>::Handle quadric;
      decimater.add(quadric);
      // Without a maximum error the quadric module ranks collapses instead of vetoing them.
      // initialize() needs exactly one such ranking module, so the others stay binary, answering
      // only yes or no.
      decimater.module(quadric).unset_max_err();
      OpenMesh::Decimater::ModAspectRatioT<TriMesh>::Handle aspect;
      if (limits.aspectRatio > 0) {
        decimater.add(aspect);
        decimater.module(aspect).set_binary(true);
        decimater.module(aspect).set_aspect_ratio(static_cast<float>(limits.aspectRatio));
      }
      OpenMesh::Decimater::ModNormalDeviationT<TriMesh>::Handle normals;
      if (limits.normalDeviation > 0) {
        decimater.add(normals);
        decimater.module(normals).set_normal_deviation(static_cast<float>(limits.normalDeviation));
      }
      OpenMesh::Decimater::ModHausdorffT<TriMesh>::Handle hausdorff;
      if (limits.hausdorffError > 0) {
        decimater.add(hausdorff);
        decimater.module(hausdorff).set_tolerance(static_cast<float>(limits.hausdorffError));
      }
      if (!decimater.initialize()) throw std::runtime_error("Decimater could not be initialised");
      decimater.decimate_to(static_cast<size_t>(targetVertices));
    }
    // Collapsed elements are only marked as deleted until now. Compacting makes every vertex index
    // equal its place in the list from meshPoints, which rebuildMesh relies on.
    work.garbage_collection();
    rebuildMesh(mesh, meshPoints(work), meshFaces(work));
  }
  result.verticesAfter = static_cast<int>(mesh.n_vertices());
  result.facesAfter = static_cast<int>(mesh.n_faces());
  // Success means the run finished, not that the target was reached: the limits can veto all
  // remaining collapses earlier, so callers compare verticesAfter.
  result.success = true;
}

}  // namespace meshfix
