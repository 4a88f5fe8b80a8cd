// The mesh types of the repair module: a polygon mesh for everything the analyzer holds (files may
// bring quads and larger faces) and a triangle mesh with the same traits for the decimater, which
// collapses edges only on triangles. Positions are 32-bit floats, as in the files the module reads.
#pragma once

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

namespace meshfix {

struct MeshTraits : public OpenMesh::DefaultTraits {
  // Deleting faces and collecting garbage need status bits on every element.
  VertexAttributes(OpenMesh::Attributes::Status);
  EdgeAttributes(OpenMesh::Attributes::Status);
  HalfedgeAttributes(OpenMesh::Attributes::Status | OpenMesh::Attributes::PrevHalfedge);
  FaceAttributes(OpenMesh::Attributes::Status);
};

using Mesh = OpenMesh::PolyMesh_ArrayKernelT<MeshTraits>;
using TriMesh = OpenMesh::TriMesh_ArrayKernelT<MeshTraits>;
using Point = Mesh::Point;

}  // namespace meshfix
