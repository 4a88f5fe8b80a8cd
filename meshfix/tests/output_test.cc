// Output: the binary STL and PLY writers (read back through the loaders) and the render-data
// layout with its face flags.
#include <cstdint>

#include <gtest/gtest.h>

#include "mesh_analyzer.h"
#include "render_data.h"
#include "test_files.h"

namespace meshfix {
namespace {

using namespace meshfix::testing;

// Copies the bytes because many offsets are unaligned for T; the second STL record starts at 134.
// Nothing checks the range, so callers must know that offset + sizeof(T) lies inside the string.
// The value is taken in the host's byte order, which must match the file's little-endian order.
template <class T>
T at(const std::string& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(ExportStl, HeaderCountNormalsAndRoundTrip) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("tetrahedron"));
  const std::string path = tempPath("export.stl");
  ASSERT_TRUE(analyzer.exportMesh(path)) << analyzer.getLastError();
  const std::string bytes = readFile(path);
  // An assertion, not an expectation: the reads below would run past the end of a shorter file.
  ASSERT_EQ(bytes.size(), 84u + 4 * 50);
  // The text has 26 characters and the header is 80 bytes long, hence 54 spaces of padding.
  EXPECT_EQ(bytes.substr(0, 80), "Binary STL export from PMP" + std::string(54, ' '));
  EXPECT_EQ(at<uint32_t>(bytes, 80), 4u);
  // Each record: a unit normal pointing away from the centre, then the corners, then two spaces.
  for (size_t record = 0; record < 4; ++record) {
    // Within a record the normal is at 0, the corners at 12, 24 and 36, and the two attribute
    // bytes at 48.
    const size_t base = 84 + 50 * record;
    const float nx = at<float>(bytes, base), ny = at<float>(bytes, base + 4), nz = at<float>(bytes, base + 8);
    EXPECT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 1e-5f);
    // The sum of the corners is three times the face centre. The tetrahedron surrounds the origin,
    // so a positive dot product with the normal means that the face points outward.
    const float cx = at<float>(bytes, base + 12) + at<float>(bytes, base + 24) + at<float>(bytes, base + 36);
    const float cy = at<float>(bytes, base + 16) + at<float>(bytes, base + 28) + at<float>(bytes, base + 40);
    const float cz = at<float>(bytes, base + 20) + at<float>(bytes, base + 32) + at<float>(bytes, base + 44);
    EXPECT_GT(nx * cx + ny * cy + nz * cz, 0.0f);
    EXPECT_EQ(bytes.substr(base + 48, 2), "  ");
  }
  // STL stores each corner separately, so four vertices after reading show that the written
  // positions match bit for bit where faces meet.
  MeshAnalyzer reread;
  ASSERT_TRUE(reread.loadFromFile(path));
  EXPECT_EQ(reread.getVertexCount(), 4);
  EXPECT_FLOAT_EQ(reread.getStats().volume, analyzer.getStats().volume);
}

// OFF keeps the quad as one face, and the STL writer refuses it instead of splitting it.
TEST(ExportStl, RefusesPolygonFaces) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("quad.off", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n")));
  EXPECT_FALSE(analyzer.exportMesh(tempPath("quad.stl")));
  EXPECT_EQ(analyzer.getLastError(), "write_stl: Not a triangle mesh.");
}

TEST(ExportPly, BinaryLittleEndianRoundTrip) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("torus"));
  const std::string path = tempPath("torus.ply");
  ASSERT_TRUE(analyzer.exportMesh(path));
  EXPECT_EQ(readFile(path).substr(0, 36), "ply\nformat binary_little_endian 1.0\n");
  MeshAnalyzer reread;
  ASSERT_TRUE(reread.loadFromFile(path)) << reread.getLastError();
  EXPECT_EQ(reread.getVertexCount(), 800);
  EXPECT_EQ(reread.getFaceCount(), 1600);
  // Equal counts alone would not notice damaged coordinates; the area does.
  EXPECT_FLOAT_EQ(reread.getStats().surfaceArea, analyzer.getStats().surfaceArea);
}

TEST(ExportOther, OpenMeshWritersAndUnknownFormats) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("icosphere1"));
  // One subdivision gives 20 * 4 = 80 faces. The file extension alone selects the writer and later
  // the reader.
  for (const char* name : {"sphere.obj", "sphere.off", "sphere.om"}) {
    ASSERT_TRUE(analyzer.exportMesh(tempPath(name))) << name << ": " << analyzer.getLastError();
    MeshAnalyzer reread;
    ASSERT_TRUE(reread.loadFromFile(tempPath(name))) << name;
    EXPECT_EQ(reread.getFaceCount(), 80) << name;
  }
  EXPECT_FALSE(analyzer.exportMesh(tempPath("sphere.abc")));
  EXPECT_EQ(analyzer.getLastError(), "Unsupported file format: " + tempPath("sphere.abc"));
}

// The render file taken apart: two counts, three floats per vertex for positions and again for
// normals, the triangle indices, and one flag byte per triangle.
struct RenderData {
  uint32_t vertexCount, indexCount;
  std::vector<float> positions, normals;
  std::vector<uint32_t> indices;
  std::vector<uint8_t> flags;
};

// Reads the blocks in file order with one running offset, so a change in the layout must be
// followed here in the same order. For the bowtie the blocks take 8 + 84 + 84 + 48 + 4 = 228
// bytes.
RenderData readRenderData(MeshAnalyzer& analyzer) {
  const std::string path = tempPath("render.bin");
  EXPECT_TRUE(analyzer.writeRenderData(path)) << analyzer.getLastError();
  const std::string bytes = readFile(path);
  RenderData data;
  data.vertexCount = at<uint32_t>(bytes, 0);
  data.indexCount = at<uint32_t>(bytes, 4);
  size_t offset = 8;
  for (uint32_t i = 0; i < 3 * data.vertexCount; ++i, offset += 4) data.positions.push_back(at<float>(bytes, offset));
  for (uint32_t i = 0; i < 3 * data.vertexCount; ++i, offset += 4) data.normals.push_back(at<float>(bytes, offset));
  for (uint32_t i = 0; i < data.indexCount; ++i, offset += 4) data.indices.push_back(at<uint32_t>(bytes, offset));
  // Everything left over goes into the flags, so the size check below also catches missing or
  // surplus bytes in any earlier block.
  data.flags.assign(bytes.begin() + offset, bytes.end());
  EXPECT_EQ(data.flags.size(), data.indexCount / 3);
  return data;
}

TEST(RenderDataLayout, BowtieFlagsBoundaryAndNonManifoldCorner) {
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadTestShape("bowtie"));
  const RenderData data = readRenderData(analyzer);
  EXPECT_EQ(data.vertexCount, 7u);
  EXPECT_EQ(data.indexCount, 12u);
  // Floats 3 to 5 belong to vertex 1; the writer keeps the mesh's vertex order.
  EXPECT_EQ(std::vector<float>(data.positions.begin() + 3, data.positions.begin() + 6), (std::vector<float>{1, -1, 0}));
  // The bowtie lies in the plane z = 0 and faces +z, so every vertex normal is (0, 0, 1), also at
  // the shared corner.
  for (uint32_t v = 0; v < 7; ++v) EXPECT_FLOAT_EQ(data.normals[3 * v + 2], 1.0f);
  EXPECT_EQ(std::vector<uint32_t>(data.indices.begin(), data.indices.begin() + 6), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  // Every triangle of the bowtie has a boundary edge and touches vertex 0, so all four carry both
  // flags.
  for (uint8_t flag : data.flags) EXPECT_EQ(flag, kFlagBoundary | kFlagNonManifoldCorner);
}

TEST(RenderDataLayout, FlagsFlippedDuplicateAndDegenerateFaces) {
  // An inside-out tetrahedron, then a triangle with its reversed twin, then a sliver fanned from a
  // quad (each of its two triangles carries the quad's flags).
  const std::string obj = "v 1 1 1\nv -1 -1 1\nv -1 1 -1\nv 1 -1 -1\n"
                          "v 5 0 0\nv 6 0 0\nv 5 1 0\n"
                          "v 8 0 0\nv 9 0 0\nv 10 0 0\nv 11 0 0\n"
                          "f 1 4 2\nf 1 2 3\nf 1 3 4\nf 2 4 3\n"
                          "f 5 6 7\nf 5 7 6\n"
                          "f 8 9 10 11\n";
  MeshAnalyzer analyzer;
  ASSERT_TRUE(analyzer.loadFromFile(writeFile("flags.obj", obj)));
  const RenderData data = readRenderData(analyzer);
  // Four tetrahedron faces, two twins and two triangles fanned from the quad make 8 triangles with
  // 24 indices.
  EXPECT_EQ(data.indexCount, 3u * 8);
  // Flags follow face order. Only the later twin is marked as a duplicate, and neither is marked
  // as boundary or flipped, because the pair is closed but encloses no volume.
  const std::vector<uint8_t> expected = {kFlagFlipped, kFlagFlipped, kFlagFlipped, kFlagFlipped,
                                         0, kFlagDuplicate,
                                         kFlagDegenerate | kFlagBoundary, kFlagDegenerate | kFlagBoundary};
  EXPECT_EQ(data.flags, expected);
}

}  // namespace
}  // namespace meshfix
