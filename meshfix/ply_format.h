// PLY files, read in all three encodings (ASCII, binary little- and big-endian) and written as
// binary little-endian. Only positions and faces are kept; vertex colours are noted and dropped.
#pragma once

#include <stdexcept>
#include <string>

#include "mesh_types.h"

namespace meshfix {

struct PlyReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PlyLoad {
  int refusedFaces = 0;
  bool colorsDropped = false;
};

// Fills the (empty) mesh. Throws PlyReadError for a file that cannot be opened or parsed.
PlyLoad readPly(const std::string& path, Mesh& mesh);

// Throws std::runtime_error when the file cannot be written.
void writePly(const std::string& path, const Mesh& mesh);

}  // namespace meshfix
