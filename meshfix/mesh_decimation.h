// Incremental decimation by quadric error, limited by triangle aspect ratio, normal deviation and
// distance to the original surface; each limit is off at 0.
#pragma once

#include "mesh_records.h"
#include "mesh_types.h"

namespace meshfix {

struct DecimationLimits {
  double aspectRatio = 0;      // longest edge over its height that a collapse may not make worse
  double normalDeviation = 0;  // degrees
  double hausdorffError = 0;   // model units
};

// Triangulates faces with more than three corners, then collapses edges until the mesh has at
// most targetVertices vertices or no collapse is allowed. Fills the counts of the result; throws
// std::invalid_argument for a target below 4.
void decimateMesh(Mesh& mesh, int targetVertices, const DecimationLimits& limits, DecimateResult& result);

}  // namespace meshfix
