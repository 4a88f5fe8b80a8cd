// Benchmark: decimating the 327,680-face icosphere to 100,000 faces (50,002 vertices, the target
// the repair worker derives from a face count), natively. Prints, per set of limits, the median
// time of a few runs (loading the shape is not timed) and what the decimation reached.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "mesh_analyzer.h"

namespace {

struct Limits {
  const char* name;
  double aspectRatio, normalDeviation, hausdorffError;
};

constexpr int kRuns = 3;
constexpr int kTargetVertices = 50002;

}  // namespace

int main() {
  const Limits settings[] = {
      {"quadric only", 0, 0, 0},
      {"normal deviation 15, Hausdorff 0.1", 0, 15, 0.1},
      {"import limits (aspect 0.1, normal 15, Hausdorff 0.1)", 0.1, 15, 0.1},
  };
  for (const Limits& limits : settings) {
    std::vector<double> times;
    meshfix::DecimateResult result;
    for (int run = 0; run < kRuns; ++run) {
      meshfix::MeshAnalyzer analyzer;
      analyzer.loadTestShape("icosphere7");
      const auto start = std::chrono::steady_clock::now();
      result = analyzer.decimate(kTargetVertices, limits.aspectRatio, limits.normalDeviation, limits.hausdorffError);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("native decimate icosphere7 327680 faces -> target 100000 faces, %s: median %.0f ms (%d runs), "
                "reached %d vertices, %d faces\n",
                limits.name, times[kRuns / 2], kRuns, result.verticesAfter, result.facesAfter);
  }
  return 0;
}
