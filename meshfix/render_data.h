// The compact buffer the page draws a mesh from, with per-face flags that mark the faults the
// analysis counts.
#pragma once

#include <cstdint>
#include <string>

#include "mesh_types.h"

namespace meshfix {

enum RenderFlag : uint8_t {
  kFlagDegenerate = 1 << 0,      // area below 1e-10
  kFlagDuplicate = 1 << 1,       // same corners as an earlier face
  kFlagFlipped = 1 << 2,         // in a closed component with negative signed volume
  kFlagBoundary = 1 << 3,        // has a boundary edge
  kFlagNonManifoldCorner = 1 << 4,
};

// Layout, all little-endian: vertex count (uint32), index count (uint32), positions (3 floats per
// vertex), vertex normals (3 floats per vertex), corner indices (uint32), one flag byte per
// triangle. A face with more than three corners is drawn as its fan of triangles, each carrying
// the face's flags, so the buffer stays a plain triangle list.
void writeRenderData(const std::string& path, Mesh& mesh);

}  // namespace meshfix
