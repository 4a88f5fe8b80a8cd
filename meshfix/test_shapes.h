// Built-in shapes for trying the worker without a file: icospheres, a torus, a tetrahedron and a
// bowtie (two fans that meet at one vertex, the smallest non-manifold case).
#pragma once

#include <string>

#include "mesh_types.h"

namespace meshfix {

// Fills the (empty) mesh with the named shape: "icosphere" (3 subdivisions), "icosphere" followed
// by digits (that many subdivisions, clamped to 0..7), "torus", "tetrahedron" or "bowtie".
// Throws std::runtime_error "Unknown shape: NAME" for any other name.
void buildTestShape(const std::string& name, Mesh& mesh);

}  // namespace meshfix
