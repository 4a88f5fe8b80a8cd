// STL files: the reader decides binary or ASCII by the first five characters and the file size,
// merges equal positions into one vertex and adds each triangle through the MeshBuilder; the
// writer produces binary STL with face normals.
#pragma once

#include <string>

#include "mesh_types.h"

namespace meshfix {

// Fills the (empty) mesh; returns the number of refused faces. Throws std::runtime_error with a
// message for a file that cannot be opened.
int readStl(const std::string& path, Mesh& mesh);

// Throws std::runtime_error when the mesh has a face other than a triangle or the file cannot be
// written.
void writeStl(const std::string& path, Mesh& mesh);

}  // namespace meshfix
