// Statistics and analysis, the test shapes, scaling, and what every operation does when no mesh
// is loaded.
#include <cfloat>

#include <gtest/gtest.h>

#include "mesh_analyzer.h"
#include "test_files.h"

namespace meshfix {
namespace {

using namespace meshfix::testing;

// The file stores 36 corners for 12 triangles, so 8 vertices prove that equal positions were
// merged. Each edge belongs to two triangles, which gives 12 * 3 / 2 = 18 edges.
TEST(Stats, UnitCube) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("cube.stl", binaryStl(unitCube()))));
  const MeshStats stats = analyzer.getStats();
  EXPECT_EQ(stats.vertexCount, 8);
  EXPECT_EQ(stats.faceCount, 12);
  EXPECT_EQ(stats.edgeCount, 18);
  EXPECT_FLOAT_EQ(stats.surfaceArea, 6.0f);
  EXPECT_FLOAT_EQ(stats.volume, 1.0f);
  EXPECT_EQ(stats.bboxMinX, 0.0f);
  EXPECT_EQ(stats.bboxMaxZ, 1.0f);
  EXPECT_EQ(stats.dimY, 1.0f);
  EXPECT_EQ(stats.boundaryEdges, 0);
  EXPECT_TRUE(stats.isTriangleMesh);

  const MeshAnalysis analysis = analyzer.getAnalysis();
  EXPECT_TRUE(analysis.isManifold);
  EXPECT_TRUE(analysis.isWatertight);
  // V - E + F = 8 - 18 + 12 = 2, and for one closed component the genus is (2 - 2) / 2 = 0.
  EXPECT_EQ(analysis.eulerCharacteristic, 2);
  EXPECT_EQ(analysis.genus, 0);
  EXPECT_EQ(analysis.connectedComponents, 1);
  EXPECT_EQ(analysis.holeCount, 0);
  EXPECT_EQ(analysis.flippedNormalCount, 0);
}

// Puts several faults into one file and checks that each counter picks up its own fault and
// ignores the others. The parts lie apart, so that welding cannot join them.
TEST(Analysis, FaultsOfAnOpenMixedMesh) {
  // A cube with its top missing, an inside-out closed cube beside it, a sliver with zero area, a
  // triangle with its reversed twin (duplicate corners) and an unused vertex.
  std::vector<Triangle> triangles = unitCube();
  // Ten triangles of the first cube remain. With the twelve of the second cube the list holds 22.
  triangles.erase(triangles.begin() + 2, triangles.begin() + 4);
  for (const Triangle& t : reversed(shifted(unitCube(), 3))) triangles.push_back(t);
  std::string obj;
  for (const Triangle& t : triangles) {
    // Every triangle writes its own three corners, so shared positions are repeated in the file.
    // to_string prints six decimals, which is exact for these whole coordinates.
    for (const Corner& c : t) obj += "v " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
  }
  obj += "v 10 0 0\nv 11 0 0\nv 12 0 0\n"   // sliver
         "v 20 0 0\nv 21 0 0\nv 20 1 0\n"   // twin triangles
         "v 99 99 99\n";                     // unused
  for (size_t t = 0; t < triangles.size(); ++t) {
    // OBJ counts vertices from 1, so triangle t owns 3t + 1 to 3t + 3; triangle 0 is "f 1 2 3".
    obj += "f " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + " " + std::to_string(3 * t + 3) + "\n";
  }
  // With 22 triangles base is 66: the sliver uses vertices 67 to 69, the twins 70 to 72, and 73
  // stays unused.
  const int base = static_cast<int>(3 * triangles.size());
  obj += "f " + std::to_string(base + 1) + " " + std::to_string(base + 2) + " " + std::to_string(base + 3) + "\n";
  obj += "f " + std::to_string(base + 4) + " " + std::to_string(base + 5) + " " + std::to_string(base + 6) + "\n";
  obj += "f " + std::to_string(base + 4) + " " + std::to_string(base + 6) + " " + std::to_string(base + 5) + "\n";

  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("mixed.obj", obj)));
  // Without this weld every cube triangle would be a component of its own with three boundary
  // edges, and the counts below would not hold.
  ASSERT_EQ(analyzer.weldVertices(1e-6f).skippedFaces, 0);  // OBJ corners arrive unshared
  const MeshAnalysis analysis = analyzer.getAnalysis();
  EXPECT_FALSE(analysis.isWatertight);
  // A mesh that is not watertight reports genus -1, so that 0 can stand for a closed sphere-like
  // shape.
  EXPECT_EQ(analysis.genus, -1);
  EXPECT_EQ(analysis.connectedComponents, 4);  // open cube, closed cube, sliver, twins
  EXPECT_EQ(analysis.holeCount, 2);            // the cube's top and the sliver's rim
  EXPECT_EQ(analysis.boundaryLoops, 2);
  // Four edges around the missing top and three around the sliver. The twins close each other and
  // add none.
  EXPECT_EQ(analysis.boundaryEdges, 4 + 3);
  EXPECT_EQ(analysis.flippedNormalCount, 12);   // the twins are closed but enclose no volume
  EXPECT_EQ(analysis.degenerateTriangleCount, 1);  // the sliver
  // Of the two twins only the extra one counts.
  EXPECT_EQ(analysis.duplicateFaceCount, 1);
  EXPECT_EQ(analysis.isolatedVertexCount, 1);
  // Boundary edges, slivers and unused vertices do not make a mesh non-manifold.
  EXPECT_TRUE(analysis.isManifold);
}

TEST(Analysis, BowtieHasOneNonManifoldVertex) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("bowtie"));
  const MeshAnalysis analysis = analyzer.getAnalysis();
  EXPECT_EQ(analysis.vertexCount, 7);
  EXPECT_EQ(analysis.faceCount, 4);
  EXPECT_EQ(analysis.nonManifoldVertexCount, 1);
  EXPECT_FALSE(analysis.isManifold);
  // Components are joined through edges, so the fans count as two although they share a vertex.
  EXPECT_EQ(analysis.connectedComponents, 2);
}

TEST(TestShapes, ClosedOutwardMeshes) {
  struct Case {
    const char* name;
    int vertices;
    int faces;
    int genus;
  };
  // An icosphere of n subdivisions has 10 * 4^n + 2 vertices and 20 * 4^n faces: n = 3 gives 642
  // and 1280. "icosphere99" is clamped to 7, hence 163,842 vertices. The torus grid has 20 * 40 =
  // 800 vertices and two triangles for each.
  const Case cases[] = {{"icosphere", 642, 1280, 0},   {"icosphere0", 12, 20, 0},   {"icosphere2", 162, 320, 0},
                        {"icosphere99", 163842, 327680, 0}, {"torus", 800, 1600, 1}, {"tetrahedron", 4, 4, 0}};
  for (const Case& c : cases) {
    MeshAnalyzer analyzer;
    ASSERT_TRUE(analyzer.loadTestShape(c.name)) << c.name;
    const MeshAnalysis analysis = analyzer.getAnalysis();
    EXPECT_EQ(analysis.vertexCount, c.vertices) << c.name;
    EXPECT_EQ(analysis.faceCount, c.faces) << c.name;
    EXPECT_TRUE(analysis.isWatertight) << c.name;
    EXPECT_EQ(analysis.genus, c.genus) << c.name;
    EXPECT_EQ(analysis.flippedNormalCount, 0) << c.name;
    // The signed volume is positive only when the faces point outward, so this checks the winding
    // of the tables independently of the flip counter.
    EXPECT_GT(analysis.volume, 0) << c.name;
  }
}

TEST(TestShapes, UnknownNameEmptiesTheAnalyzer) {
  MeshAnalyzer analyzer;
  // A loaded shape comes first, so the loop shows that a failed load discards it. The last two
  // names have the right prefix but a rest that is not all digits.
  ASSERT_TRUE(analyzer.loadTestShape("torus"));
  for (const char* name : {"cube", "icosphere-1", "icosphereX"}) {
    EXPECT_FALSE(analyzer.loadTestShape(name));
    EXPECT_EQ(analyzer.getLastError(), std::string("Unknown shape: ") + name);
    EXPECT_FALSE(analyzer.isLoaded());
    EXPECT_EQ(analyzer.getVertexCount(), 0);
  }
}

TEST(Scale, MultipliesPositionsAndRefusesNonPositiveFactors) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("cube_scale.stl", binaryStl(unitCube()))));
  EXPECT_TRUE(analyzer.scale(2.0));
  // Volume grows with the cube of the factor: 2^3 = 8.
  EXPECT_FLOAT_EQ(analyzer.getStats().volume, 8.0f);
  // NaN fails every comparison, so a check written as factor <= 0 would let it through.
  for (double factor : {0.0, -1.0, std::nan("")}) {
    EXPECT_FALSE(analyzer.scale(factor));
    EXPECT_EQ(analyzer.getLastError(), "Scale factor must be positive");
  }
  EXPECT_FLOAT_EQ(analyzer.getStats().volume, 8.0f);
}

TEST(NotLoaded, EveryOperationReturnsZeroAndChangesNothing) {
  MeshAnalyzer analyzer;
  EXPECT_FALSE(analyzer.isLoaded());
  EXPECT_EQ(analyzer.getStats().bboxMaxX, 0.0f);
  // Without a mesh the genus stays at 0, not at the -1 of an open mesh.
  EXPECT_EQ(analyzer.getAnalysis().genus, 0);
  EXPECT_EQ(analyzer.weldVertices(1).verticesBefore, 0);
  EXPECT_EQ(analyzer.removeDegenerates(1).facesBefore, 0);
  EXPECT_EQ(analyzer.fixNormals().totalComponents, 0);
  EXPECT_EQ(analyzer.fillHoles(10).holesFound, 0);
  EXPECT_EQ(analyzer.splitVertices().verticesBefore, 0);
  EXPECT_EQ(analyzer.repair(1e-6f, 1e-10f, 100).facesBefore, 0);
  // The calls above return zeroed results without setting an error. The ones below have a success
  // value and do set it.
  EXPECT_EQ(analyzer.getLastError(), "");

  EXPECT_FALSE(analyzer.decimate(100, 0, 0, 0).success);
  EXPECT_EQ(analyzer.getLastError(), "No mesh loaded");
  EXPECT_FALSE(analyzer.scale(2));
  EXPECT_FALSE(analyzer.exportMesh(tempPath("nothing.stl")));
  EXPECT_FALSE(analyzer.writeRenderData(tempPath("nothing.bin")));
  EXPECT_EQ(analyzer.getLastError(), "No mesh loaded");
}

}  // namespace
}  // namespace meshfix
