// Measures shared by the analysis, the repair steps and the render data: face areas and volumes
// over fan triangles, boundary tests, non-manifold vertices, connected components, boundary loops
// and duplicate faces. All of them expect a mesh without deleted elements.
#pragma once

#include <vector>

#include "mesh_types.h"

namespace meshfix {

// Sums over the fan triangles (first corner with each pair of following corners).
double faceArea(const Mesh& mesh, Mesh::FaceHandle face);
double faceSignedVolume(const Mesh& mesh, Mesh::FaceHandle face);

// An edge is a boundary edge when a half-edge on either side has no face.
bool isBoundaryEdge(const Mesh& mesh, Mesh::EdgeHandle edge);
bool hasBoundaryEdge(const Mesh& mesh, Mesh::FaceHandle face);
int countBoundaryEdges(const Mesh& mesh);

// Two or more face-less outgoing half-edges: the faces around the vertex form separate fans.
bool isNonManifoldVertex(const Mesh& mesh, Mesh::VertexHandle vertex);

struct Component {
  int faceCount = 0;
  double signedVolume = 0;
  bool open = false;  // some face of it has a boundary edge
};

struct Components {
  std::vector<int> ofFace;  // component index of every face
  std::vector<Component> list;
};

// Components by breadth-first search over faces across shared edges.
Components findComponents(const Mesh& mesh);

// Each loop lists its boundary half-edges in walking order. A walk longer than the number of
// half-edges (broken connectivity) is abandoned rather than followed for ever.
std::vector<std::vector<Mesh::HalfedgeHandle>> findBoundaryLoops(const Mesh& mesh);

// For every face: whether its sorted corner list equals that of an earlier face.
std::vector<bool> findDuplicateFaces(const Mesh& mesh);

}  // namespace meshfix
