// The repair steps. Each fills its result record as it goes, so that a step interrupted by an
// exception still reports what it did; the analyzer turns the exception into its error text.
#pragma once

#include "mesh_records.h"
#include "mesh_types.h"

namespace meshfix {

// Merges vertices closer than epsilon (0 or below: 1e-6) into the earliest one.
void weldVertices(Mesh& mesh, float epsilon, WeldResult& result);

// Deletes duplicate faces, then faces with an area below the minimum (0 or below: 1e-10), then
// isolated vertices.
void removeDegenerates(Mesh& mesh, float minimumArea, RemoveDegeneratesResult& result);

// Reverses every closed component with a negative signed volume; open ones stay as they are.
void fixNormals(Mesh& mesh, FixNormalsResult& result);

// Closes every hole of at most maximumEdges boundary edges (0 or below: 100) with a fan.
void fillHoles(Mesh& mesh, int maximumEdges, FillHolesResult& result);

// Gives every fan of faces around a non-manifold vertex but the first its own copy of the vertex.
void splitVertices(Mesh& mesh, SplitVerticesResult& result);

}  // namespace meshfix
