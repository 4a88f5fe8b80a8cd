// The repair steps and the module's own repair sequence.
#include <gtest/gtest.h>

#include "mesh_analyzer.h"
#include "test_files.h"

namespace meshfix {
namespace {

using namespace meshfix::testing;

// Leaves ten triangles and one square hole with four boundary edges. It depends on unitCube
// listing the top as its third and fourth triangles.
std::vector<Triangle> openCube() {
  std::vector<Triangle> triangles = unitCube();
  triangles.erase(triangles.begin() + 2, triangles.begin() + 4);  // the top
  return triangles;
}

TEST(FillHoles, ClosesTheOpenCubeWithTwoFaces) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("open_cube.stl", binaryStl(openCube()))));
  const FillHolesResult result = analyzer.fillHoles(0);  // 0 means the default of 100 edges
  EXPECT_EQ(result.holesFound, 1);
  EXPECT_EQ(result.holesFilled, 1);
  // A fan over a loop of n edges needs n - 2 triangles, so the four-edge hole takes two and no new
  // vertex.
  EXPECT_EQ(result.facesAdded, 2);
  const MeshAnalysis analysis = analyzer.getAnalysis();
  EXPECT_TRUE(analysis.isWatertight);
  EXPECT_FLOAT_EQ(analysis.volume, 1.0f);
  EXPECT_EQ(analysis.flippedNormalCount, 0);  // the fan follows the hole's own orientation

  // A second run must find nothing, which shows that the new faces share the old boundary edges
  // and do not just lie over them.
  const FillHolesResult again = analyzer.fillHoles(100);
  EXPECT_EQ(again.holesFound, 0);
  EXPECT_EQ(again.facesAdded, 0);
}

TEST(FillHoles, SkipsAHoleOverTheEdgeLimit) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("open_cube_limit.stl", binaryStl(openCube()))));
  // The hole has four edges, one over the limit. It still counts as found, so found equals filled
  // plus skipped here.
  const FillHolesResult result = analyzer.fillHoles(3);
  EXPECT_EQ(result.holesFound, 1);
  EXPECT_EQ(result.holesSkipped, 1);
  EXPECT_EQ(result.holesFilled, 0);
  EXPECT_EQ(result.facesAdded, 0);
  EXPECT_EQ(analyzer.getFaceCount(), 10);
}

// Orientation is decided per component by its enclosed volume, which only a closed one has. The
// open cube is therefore skipped although it is inside out too.
TEST(FixNormals, TurnsAnInsideOutClosedComponentAndLeavesAnOpenOne) {
  std::vector<Triangle> triangles = reversed(unitCube());                        // closed, inside out
  for (const Triangle& t : reversed(shifted(openCube(), 3))) triangles.push_back(t);  // open, inside out
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("inside_out.stl", binaryStl(triangles))));
  // Only the closed cube's faces count as flipped; the ten of the open one are not reported.
  EXPECT_EQ(analyzer.getAnalysis().flippedNormalCount, 12);

  const FixNormalsResult result = analyzer.fixNormals();
  EXPECT_EQ(result.totalComponents, 2);
  EXPECT_EQ(result.componentsFlipped, 1);
  EXPECT_EQ(result.facesFlipped, 12);
  EXPECT_EQ(result.skippedOpen, 1);
  EXPECT_EQ(result.skippedFaces, 0);
  EXPECT_EQ(analyzer.getAnalysis().flippedNormalCount, 0);
  // 12 + 10 faces: turning a component replaces its faces and loses none.
  EXPECT_EQ(analyzer.getFaceCount(), 22);

  // Nothing left to turn: the mesh stays.
  EXPECT_EQ(analyzer.fixNormals().componentsFlipped, 0);
}

// One fan keeps the shared vertex and the other is moved to a copy at the same place, so 7
// vertices become 8 and no face is lost.
TEST(SplitVertices, GivesTheBowtieSecondFanItsOwnVertex) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("bowtie"));
  const SplitVerticesResult result = analyzer.splitVertices();
  EXPECT_EQ(result.nonManifoldVerticesFound, 1);
  EXPECT_EQ(result.verticesAdded, 1);
  EXPECT_EQ(result.verticesBefore, 7);
  EXPECT_EQ(result.verticesAfter, 8);
  EXPECT_EQ(result.facesAfter, 4);
  EXPECT_EQ(result.skippedFaces, 0);
  const MeshAnalysis analysis = analyzer.getAnalysis();
  EXPECT_TRUE(analysis.isManifold);
  // The number of components stays at two, as they were already separate by edges before the
  // split.
  EXPECT_EQ(analysis.connectedComponents, 2);

  EXPECT_EQ(analyzer.splitVertices().nonManifoldVerticesFound, 0);
}

// Two triangles whose shared corner is stored twice, the copies `offset` apart along x and placed
// so that they fall into neighbouring grid cells of size epsilon.
std::vector<Triangle> nearlySharedCorner(float epsilon, float offset) {
  // For epsilon 0.001 the border is at x = 1, and an offset of 0.0005 puts the copies at 0.99975
  // and 1.00025. The other corners are at least 1 from each other and from the copies, far more
  // than either epsilon used.
  const float border = 1000 * epsilon;  // a cell border: 1000 cells from the origin
  const Corner a{border - offset / 2, 0, 0}, b{border + offset / 2, 0, 0};
  return {Triangle{a, Corner{border, 1, 0}, Corner{border - 1, 0, 0}},
          Triangle{b, Corner{border + 1, 0, 0}, Corner{border, -1, 0}}};
}

// A weld that compared only corners within one cell would miss these pairs, so the search has to
// look into neighbouring cells as well.
TEST(Weld, MergesAcrossGridCellBordersWithinEpsilon) {
  struct Case {
    float epsilon;
    float offset;
    int merged;
  };
  // Each epsilon is tried with an offset below it, which must merge, and one above it, which must
  // not.
  const Case cases[] = {{1e-3f, 0.5e-3f, 1}, {1e-3f, 2e-3f, 0}, {0.25f, 0.2f, 1}, {0.25f, 0.3f, 0}};
  for (const Case& c : cases) {
    MeshAnalyzer analyzer;
    ASSERT_TRUE(analyzer.loadFromFile(writeFile("weld.stl", binaryStl(nearlySharedCorner(c.epsilon, c.offset)))));
    // Loading merges only equal positions, so both copies must still be there; otherwise the weld
    // would have nothing to prove.
    ASSERT_EQ(analyzer.getVertexCount(), 6);
    const WeldResult result = analyzer.weldVertices(c.epsilon);
    EXPECT_EQ(result.verticesMerged, c.merged) << c.epsilon << " " << c.offset;
    EXPECT_EQ(result.verticesAfter, 6 - c.merged);
    EXPECT_EQ(result.facesAfter, 2);
  }
}

// Five distinct positions become four when 0.001 joins 0. The first triangle then has two equal
// corners and is dropped, while its third corner (0, 1, 0) stays in the count without a face.
TEST(Weld, DropsFacesThatCollapseAndKeepsTheFirstPosition) {
  // A thin triangle whose two close corners merge at epsilon 0.01.
  const std::vector<Triangle> triangles = {Triangle{Corner{0, 0, 0}, Corner{0.001f, 0, 0}, Corner{0, 1, 0}},
                                           Triangle{Corner{0.001f, 0, 0}, Corner{1, 0, 0}, Corner{1, 1, 0}}};
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("thin.stl", binaryStl(triangles))));
  const WeldResult result = analyzer.weldVertices(0.01f);
  EXPECT_EQ(result.verticesBefore, 5);
  EXPECT_EQ(result.verticesAfter, 4);
  EXPECT_EQ(result.degenerateFaces, 1);
  EXPECT_EQ(result.facesRemoved, 1);
  EXPECT_EQ(analyzer.getStats().bboxMinX, 0.0f);
}

TEST(RemoveDegenerates, DuplicatesSliversAndIsolatedVertices) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\nv 6 0 0\nv 7 0 0\nv 9 9 9\n"
                          "f 1 2 3\nf 1 3 2\nf 4 5 6\n";
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("degenerates.obj", obj)));
  // The second face is the first one reversed and counts as a duplicate despite its opposite
  // winding. The third has corners on one line and area 0, so it goes even with an argument of 0.
  const RemoveDegeneratesResult result = analyzer.removeDegenerates(0);
  EXPECT_EQ(result.facesBefore, 3);
  EXPECT_EQ(result.duplicateRemoved, 1);
  EXPECT_EQ(result.degenerateRemoved, 1);
  EXPECT_EQ(result.isolatedVerticesRemoved, 1);  // the sliver's corners go with it
  EXPECT_EQ(result.facesAfter, 1);
  // Seven vertices less the three of the sliver and the isolated one at (9, 9, 9) leave three.
  EXPECT_EQ(analyzer.getVertexCount(), 3);
}

TEST(Repair, ModuleSequenceOnABrokenMesh) {
  // An inside-out open cube whose triangles store some shared corners 1e-8 apart, as rounding
  // writers produce: welding must join them before the hole and the orientation can be fixed.
  std::vector<Triangle> triangles = reversed(openCube());
  // Only corners at z = 0 really move. Floats near 1 are about 1e-7 apart, so 1 + 1e-8 rounds back
  // to 1 and those corners stay joined on loading.
  for (Triangle& t : triangles) t[0][2] += 1e-8f;
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("broken.stl", binaryStl(triangles))));
  const RepairResult result = analyzer.repair(1e-6f, 1e-10f, 100);
  EXPECT_EQ(result.facesBefore, 10);
  EXPECT_GT(result.weld.verticesMerged, 0);
  EXPECT_EQ(result.fillHoles.holesFilled, 1);
  // Filling has to come before turning: an open component is skipped by the orientation step, and
  // only the closed cube can be recognised as inside out.
  EXPECT_EQ(result.fixNormals.componentsFlipped, 1);
  // Ten faces plus the two that close the top; the weld has brought the vertices back to the
  // cube's eight.
  EXPECT_EQ(result.facesAfter, 12);
  EXPECT_EQ(result.verticesAfter, 8);
  EXPECT_EQ(analyzer.getLastError(), "");
  const MeshAnalysis analysis = analyzer.getAnalysis();
  EXPECT_TRUE(analysis.isWatertight);
  EXPECT_EQ(analysis.flippedNormalCount, 0);
  // The tolerance allows for corners that keep the shifted z of 1e-8 after the weld.
  EXPECT_NEAR(analysis.volume, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace meshfix
