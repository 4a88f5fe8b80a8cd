// Mesh files by extension (the text after the last ".", lower-cased): STL and PLY through the
// module's own code, OBJ, OFF and OpenMesh's own format (.om) through OpenMesh's readers and writers; any other
// extension is refused.
#pragma once

#include <string>

#include "mesh_types.h"

namespace meshfix {

std::string fileExtension(const std::string& path);

struct MeshLoad {
  int refusedFaces = 0;
  bool colorsDropped = false;
};

// Fills the (empty) mesh. Throws std::runtime_error with the text the analyzer reports.
MeshLoad loadMesh(const std::string& path, Mesh& mesh);

// Throws std::runtime_error with the text the analyzer reports.
void saveMesh(const std::string& path, Mesh& mesh);

}  // namespace meshfix
