// Loading: the STL binary/ASCII rule, the reader's limits on corrupt files, position merging,
// refused faces, the PLY reader's encodings and colours, OpenMesh's readers for OBJ and OFF, and
// the load error texts.
#include <gtest/gtest.h>

#include "mesh_analyzer.h"
#include "test_files.h"

namespace meshfix {
namespace {

using namespace meshfix::testing;

// The unit square cut along the diagonal (1,0,0)-(0,1,0). Six stored corners become four vertices,
// because the diagonal's ends occur twice.
const std::vector<Triangle> kTwoTriangles = {
    Triangle{Corner{0, 0, 0}, Corner{1, 0, 0}, Corner{0, 1, 0}},
    Triangle{Corner{1, 0, 0}, Corner{1, 1, 0}, Corner{0, 1, 0}}};

// One input and the counts expected after merging. The name serves as file name and as test name,
// so it must be unique and consist of letters, digits and underscores.
struct StlCase {
  const char* name;
  std::string bytes;
  int vertices;
  int faces;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of StlCase.
// Without it a case would be printed as a dump of its raw object bytes.
void PrintTo(const StlCase& c, std::ostream* out) { *out << c.name; }

class StlLoading : public ::testing::TestWithParam<StlCase> {};

TEST_P(StlLoading, ReadsTheExpectedMesh) {
  const StlCase& c = GetParam();
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile(std::string(c.name) + ".stl", c.bytes))) << analyzer.getLastError();
  EXPECT_EQ(analyzer.getVertexCount(), c.vertices);
  EXPECT_EQ(analyzer.getFaceCount(), c.faces);
  // A successful load leaves no message, even when a triangle with a repeated corner was dropped,
  // as in the signed_zero case.
  EXPECT_EQ(analyzer.getLastError(), "");
}

std::string asciiWithLongLines() {
  // Corner lines far beyond any fixed line buffer: padding and long digit strings.
  std::string text = "solid long\nfacet normal 0 0 1\n outer loop\n";
  // With 300 spaces in front, the numbers lie beyond a 256-byte line buffer; a reader that cut
  // lines there would lose coordinates or the keyword itself.
  const std::string pad(300, ' ');
  // The x value is far below the smallest float, so the corner ends up at or next to the origin
  // and stays distinct from the other two.
  text += "vertex" + pad + "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001 0 0\n";
  text += "vertex 1" + pad + "0 0\n";
  text += pad + "vertex 0 1 0" + pad + "\n";
  return text + " endloop\nendfacet\nendsolid long\n";
}

// A binary file takes 80 header bytes, a 4-byte count and 50 bytes per triangle, so two triangles
// make 184 bytes. The number of records read is the smaller of the count announced and the whole
// records present: the truncated case keeps 164 bytes, one record and 30 bytes of the next, and
// yields one face. The last argument builds the test names from the case names.
INSTANTIATE_TEST_SUITE_P(
    Rule, StlLoading,
    ::testing::Values(
        StlCase{"binary", binaryStl(kTwoTriangles), 4, 2},
        // A binary file whose header begins with "solid": its size decides.
        StlCase{"solid_header_binary", binaryStl(kTwoTriangles, "solid from a careless writer"), 4, 2},
        StlCase{"ascii", asciiStl(kTwoTriangles), 4, 2},
        StlCase{"ascii_upper", asciiStl(kTwoTriangles, "SOLID"), 4, 2},
        StlCase{"ascii_unit_cube", asciiStl(unitCube()), 8, 12},
        StlCase{"ascii_long_lines", asciiWithLongLines(), 3, 1},
        // The header announces 4,294,967,295 records; only the two present are read.
        StlCase{"corrupt_count", binaryStl(kTwoTriangles, "broken", 0xFFFFFFFFll), 4, 2},
        StlCase{"short_count", binaryStl(kTwoTriangles, "short", 1), 3, 1},
        // A truncated last record is not a record.
        StlCase{"truncated", binaryStl(kTwoTriangles).substr(0, 84 + 50 + 30), 3, 1},
        // -0 and +0 are one position; a triangle with a repeated corner is dropped silently.
        StlCase{"signed_zero", binaryStl({Triangle{Corner{-0.0f, 0, 0}, Corner{1, 0, 0}, Corner{0, 1, 0}},
                                          Triangle{Corner{1, 0, 0}, Corner{1, 1, 0}, Corner{0.0f, 1, 0}},
                                          Triangle{Corner{0, 0, 0}, Corner{0, 0, 0}, Corner{1, 1, 0}}}),
                4, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The first two triangles run along the shared edge in opposite directions and fill both of its
// sides, so the third has no free side left.
TEST(StlLoading, RefusedFacesAreSkippedAndReported) {
  // Three triangles on the edge (0,0,0)-(1,0,0): the third would give it a third face.
  const std::vector<Triangle> fins = {Triangle{Corner{0, 0, 0}, Corner{1, 0, 0}, Corner{0, 1, 0}},
                                      Triangle{Corner{1, 0, 0}, Corner{0, 0, 0}, Corner{0, -1, 0}},
                                      Triangle{Corner{0, 0, 0}, Corner{1, 0, 0}, Corner{0, 0, 1}}};
  MeshAnalyzer analyzer;
  // A refused face does not fail the load. The message is set although the result is true, so
  // callers must not take a non-empty error text for a failure.
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("fins.stl", binaryStl(fins))));
  EXPECT_EQ(analyzer.getFaceCount(), 2);
  EXPECT_EQ(analyzer.getLastError(), "1 non-manifold face(s) skipped during import");
  EXPECT_EQ(analyzer.getStats().skippedFaces, 1);
  // The loaded mesh has only two faces on that edge, so this count can only come from the import,
  // not from the mesh's present connectivity.
  EXPECT_EQ(analyzer.getAnalysis().nonManifoldEdgeCount, 1);

  // The next load starts afresh.
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("plain.stl", binaryStl(kTwoTriangles))));
  EXPECT_EQ(analyzer.getLastError(), "");
  EXPECT_EQ(analyzer.getStats().skippedFaces, 0);
}

// Each case pairs a path with the exact error text. The files are written while the array is
// built, before the first load.
TEST(Loading, FailuresLeaveTheAnalyzerEmpty) {
  struct Case {
    std::string path;
    std::string error;
  };
  // Nothing writes this file. The test relies on the name staying unused in the temporary
  // directory.
  const std::string missing = tempPath("does-not-exist.stl");
  const Case cases[] = {
      {missing, "Failed to open file: " + missing},
      {writeFile("empty.stl", ""), "File read produced empty mesh"},
      {writeFile("no_facets.stl", "solid nothing\nendsolid nothing\n"), "File read produced empty mesh"},
      {writeFile("bad.ply", "ply\nformat binary_middle_endian 1.0\nend_header\n"), "PLY read error: unknown format 'binary_middle_endian'"},
      {writeFile("cut.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nend_header\n0 0 0\n1 0\n"),
       "PLY read error: unexpected end of file"},
      {writeFile("mesh.xyz", "1 2 3\n"), "Unsupported file format: " + tempPath("mesh.xyz")},
  };
  for (const Case& c : cases) {
    MeshAnalyzer analyzer;
    // A good mesh is loaded first, so that the checks below show the failed load clearing it and
    // not merely an analyzer that was never filled.
    ASSERT_TRUE(analyzer.loadFromFile(writeFile("good.stl", binaryStl(kTwoTriangles))));
    EXPECT_FALSE(analyzer.loadFromFile(c.path)) << c.path;
    EXPECT_EQ(analyzer.getLastError(), c.error);
    EXPECT_FALSE(analyzer.isLoaded());
    EXPECT_EQ(analyzer.getVertexCount(), 0);
  }
}

// Leaves out the format line and end_header, so that a test can choose the encoding and append
// further elements. The counts of 5 vertices and 3 faces bind the data that follows.
const char* const kPlyHeader =
    "element vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
    "property uchar red\nproperty uchar green\nproperty uchar blue\n"
    "element face 3\nproperty list uchar int vertex_indices\n";

// Also covers an upper-case extension, a comment line, and an edge element after the faces, whose
// row "0 1" must not be taken for a face.
TEST(PlyLoading, AsciiWithColoursAndAQuad) {
  const std::string text = std::string("ply\nformat ascii 1.0\ncomment made by hand\n") + kPlyHeader +
                           "element edge 1\nproperty int vertex1\nproperty int vertex2\nend_header\n"
                           "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 1 1 1\n5 5 5 0 0 0\n"
                           "4 0 1 2 3\n3 0 1 4\n3 0 1 9\n0 1\n";
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("colours.PLY", text))) << analyzer.getLastError();
  EXPECT_TRUE(analyzer.colorsDropped());
  // Vertex 4 is used only by refused faces and still counts, since refusing a face does not remove
  // its corners.
  EXPECT_EQ(analyzer.getVertexCount(), 5);
  // The second face reuses the edge 0-1 in the same direction and the third names vertex 9.
  EXPECT_EQ(analyzer.getFaceCount(), 1);
  EXPECT_EQ(analyzer.getLastError(), "2 non-manifold face(s) skipped during import");
  // The surviving face is the quad, which is kept as one polygon and not split on loading.
  EXPECT_FALSE(analyzer.getStats().isTriangleMesh);
}

TEST(PlyLoading, BigEndianBinary) {
  std::string bytes = "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty double x\nproperty double y\n"
                      "property double z\nelement face 1\nproperty list uchar uint vertex_index\nend_header\n";
  // Reversing the bytes turns little-endian values into big-endian ones. The argument's type sets
  // the width written, so it must match the property type in the header: double for the
  // coordinates, uint32_t for the indices.
  auto big = [&](auto value) {
    std::string raw;
    append(raw, value);
    bytes.append(raw.rbegin(), raw.rend());
  };
  const double corners[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  for (const auto& corner : corners) {
    for (double c : corner) big(c);
  }
  // The list length is a uchar, a single byte, so it needs no reversal.
  bytes.push_back(3);
  for (uint32_t index : {0u, 1u, 2u}) big(index);

  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("big.ply", bytes))) << analyzer.getLastError();
  EXPECT_FALSE(analyzer.colorsDropped());
  EXPECT_EQ(analyzer.getFaceCount(), 1);
  // A right triangle with legs of 2 has area 2 * 2 / 2 = 2. Coordinates read in the wrong byte
  // order would not give this.
  EXPECT_FLOAT_EQ(analyzer.getStats().surfaceArea, 2.0f);
}

// Faces from these formats follow the same refusal rule as STL and PLY: two faces may not use an
// edge in the same direction.
TEST(OpenMeshFormats, ObjAndOffThroughTheRefusingImporter) {
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n"
                          "f 1 2 3 4\nf 1 2 5\n";  // the triangle reuses the edge 1-2 in the same direction
  const std::string off = "OFF\n4 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n";
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("quad.obj", obj))) << analyzer.getLastError();
  // Vertex 5 belongs only to the refused triangle but stays in the mesh.
  EXPECT_EQ(analyzer.getVertexCount(), 5);
  EXPECT_EQ(analyzer.getFaceCount(), 1);
  EXPECT_EQ(analyzer.getLastError(), "1 non-manifold face(s) skipped during import");

  // The same analyzer is used again, so the second load must replace the first mesh. Two halves of
  // the unit square give area 1.
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("square.off", off))) << analyzer.getLastError();
  EXPECT_EQ(analyzer.getFaceCount(), 2);
  EXPECT_FLOAT_EQ(analyzer.getStats().surfaceArea, 1.0f);
}

}  // namespace
}  // namespace meshfix
