// Decimation: the target checks, triangulation of polygon faces, and the limits.
#include <gtest/gtest.h>

#include "mesh_analyzer.h"
#include "test_files.h"

namespace meshfix {
namespace {

using namespace meshfix::testing;

TEST(Decimate, RefusesTargetsBelowFour) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("icosphere2"));
  for (int target : {3, 0, -5}) {
    EXPECT_FALSE(analyzer.decimate(target, 0, 0, 0).success);
    EXPECT_EQ(analyzer.getLastError(), "Target vertex count must be at least 4");
  }
  EXPECT_EQ(analyzer.getVertexCount(), 162);
  EXPECT_TRUE(analyzer.isLoaded());
}

TEST(Decimate, ATargetNotBelowTheVertexCountLeavesTheMesh) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("icosphere2"));
  const DecimateResult result = analyzer.decimate(162, 0, 0, 0);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.verticesAfter, 162);
  EXPECT_EQ(result.facesAfter, 320);
}

TEST(Decimate, ReachesTheTargetOnAClosedMesh) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("icosphere4"));
  const DecimateResult result = analyzer.decimate(500, 0, 0, 0);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.verticesBefore, 2562);
  EXPECT_EQ(result.facesBefore, 5120);
  EXPECT_EQ(result.verticesAfter, 500);
  EXPECT_EQ(result.facesAfter, 2 * 500 - 4);
  const MeshAnalysis analysis = analyzer.getAnalysis();
  EXPECT_TRUE(analysis.isWatertight);
  EXPECT_TRUE(analysis.isManifold);
  EXPECT_EQ(analysis.flippedNormalCount, 0);
  EXPECT_NEAR(analysis.volume, 4.18879f, 0.1f);  // a 500-vertex polyhedron inside the unit sphere
}

TEST(Decimate, LimitsVetoCollapses) {
  struct Case {
    double aspectRatio, normalDeviation, hausdorffError;
    int fewest, most;  // range of the vertices left of icosphere4's 2562, aiming at 100
  };
  const Case cases[] = {
      {0, 0, 0, 100, 100},
      // A tight distance limit keeps the sphere round.
      {0, 0, 0.001, 1000, 2562},
      // The aspect ratio (longest edge over its height) limits only collapses that make the worst
      // triangle around them worse: every collapse on this even sphere does, so a limit below the
      // ratios present stops all of them, while a loose one lets the decimation run.
      {0.1, 0, 0, 2562, 2562},
      {10, 0, 0, 100, 100},
  };
  for (const Case& c : cases) {
    MeshAnalyzer analyzer;
    ASSERT_TRUE(analyzer.loadTestShape("icosphere4"));
    const DecimateResult result = analyzer.decimate(100, c.aspectRatio, c.normalDeviation, c.hausdorffError);
    EXPECT_TRUE(result.success);
    EXPECT_GE(result.verticesAfter, c.fewest) << c.aspectRatio << " " << c.hausdorffError;
    EXPECT_LE(result.verticesAfter, c.most) << c.aspectRatio << " " << c.hausdorffError;
  }
}

TEST(Decimate, TriangulatesPolygonFacesFirst) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("quad_cube.obj", obj)));
  ASSERT_FALSE(analyzer.getStats().isTriangleMesh);
  const DecimateResult result = analyzer.decimate(8, 0, 0, 0);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.facesBefore, 6);
  EXPECT_EQ(result.facesAfter, 12);
  EXPECT_TRUE(analyzer.getStats().isTriangleMesh);
  EXPECT_FLOAT_EQ(analyzer.getStats().volume, 1.0f);
}

}  // namespace
}  // namespace meshfix
