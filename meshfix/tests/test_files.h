// Small helpers for the analyzer's tests: temporary files with given contents (in a folder removed
// when the test process ends), binary and ASCII
// STL files made from triangle lists, and OBJ texts, so each test shows its mesh in a few lines.
#pragma once

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace meshfix::testing {

using Corner = std::array<float, 3>;
using Triangle = std::array<Corner, 3>;

// A folder of this test process's own in the system's temporary folder, made on first use and
// removed with everything in it when the process ends, so no run leaves files behind.
class ProcessTempFolder {
 public:
  ProcessTempFolder() {
    std::string pattern = ::testing::TempDir() + "meshfix-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder: " + pattern);
    path_ = pattern;
  }
  ProcessTempFolder(const ProcessTempFolder&) = delete;
  ProcessTempFolder& operator=(const ProcessTempFolder&) = delete;
  ~ProcessTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Unique per test inside the process's folder (CTest runs every test in its own process, many at
// once).
inline std::string tempPath(const std::string& name) {
  static const ProcessTempFolder folder;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string tag = test ? std::string(test->test_suite_name()) + "." + test->name() : "global";
  for (char& c : tag) c = std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '_';
  return folder.path() + "/" + tag + "_" + name;
}

inline std::string writeFile(const std::string& name, const std::string& bytes) {
  const std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

template <class T>
void append(std::string& bytes, T value) {
  char raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes.append(raw, sizeof value);
}

// A binary STL; `count` overrides the record count written in the header.
inline std::string binaryStl(const std::vector<Triangle>& triangles, const std::string& header = "test",
                             int64_t count = -1) {
  std::string bytes = header;
  bytes.resize(80, '\0');
  append<uint32_t>(bytes, static_cast<uint32_t>(count >= 0 ? count : triangles.size()));
  for (const Triangle& triangle : triangles) {
    for (int i = 0; i < 3; ++i) append<float>(bytes, 0);
    for (const Corner& corner : triangle) {
      for (float coordinate : corner) append<float>(bytes, coordinate);
    }
    append<uint16_t>(bytes, 0);
  }
  return bytes;
}

inline std::string asciiStl(const std::vector<Triangle>& triangles, const std::string& keyword = "solid") {
  std::ostringstream text;
  text << keyword << " test\n";
  for (const Triangle& triangle : triangles) {
    text << "  facet normal 0 0 0\n    outer loop\n";
    for (const Corner& c : triangle) text << "      vertex " << c[0] << " " << c[1] << " " << c[2] << "\n";
    text << "    endloop\n  endfacet\n";
  }
  text << "endsolid test\n";
  return text.str();
}

// A unit cube [0,1]^3 as 12 outward triangles.
inline std::vector<Triangle> unitCube() {
  const Corner p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::vector<Triangle> triangles;
  for (const auto& f : faces) triangles.push_back({p[f[0]], p[f[1]], p[f[2]]});
  return triangles;
}

inline std::vector<Triangle> reversed(std::vector<Triangle> triangles) {
  for (Triangle& triangle : triangles) std::swap(triangle[1], triangle[2]);
  return triangles;
}

inline std::vector<Triangle> shifted(std::vector<Triangle> triangles, float dx) {
  for (Triangle& triangle : triangles) {
    for (Corner& corner : triangle) corner[0] += dx;
  }
  return triangles;
}

}  // namespace meshfix::testing
