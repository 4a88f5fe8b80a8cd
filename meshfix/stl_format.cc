// Binary STL: 80-byte header, a 32-bit record count, 50-byte records (normal, three corners, two
// attribute bytes). The count is never trusted beyond the bytes actually present, since a corrupt
// header can announce four billion records. ASCII STL: a facet starts at a line whose first word
// begins with "outer"; each of the next three lines carries a corner after the word "vertex".
// Lines of any length are read.
#include "stl_format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "little_endian.h"
#include "mesh_builder.h"

namespace meshfix {
namespace {

constexpr size_t kHeaderSize = 80;
constexpr size_t kRecordSize = 50;

// Positions closer than the smallest normal float in every coordinate are one vertex. The fuzzy
// order is consistent for such exact duplicates, which is what STL files repeat.
struct PositionOrder {
  bool operator()(const Point& a, const Point& b) const {
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(a[i] - b[i]) > FLT_MIN) return a[i] < b[i];
    }
    return false;
  }
};

class TriangleCollector {
 public:
  explicit TriangleCollector(Mesh& mesh) : mesh_(mesh), builder_(mesh) {}

  void add(const Point corners[3]) {
    for (int i = 0; i < 3; ++i) handles_[i] = vertexAt(corners[i]);
    // A triangle whose corners collapse onto fewer than three vertices carries no surface.
    if (handles_[0] == handles_[1] || handles_[1] == handles_[2] || handles_[0] == handles_[2]) return;
    builder_.addFace(handles_);
  }

  int refused() const { return builder_.refusedFaces(); }

 private:
  Mesh::VertexHandle vertexAt(const Point& position) {
    auto found = vertices_.find(position);
    if (found != vertices_.end()) return found->second;
    Mesh::VertexHandle vertex = mesh_.add_vertex(position);
    vertices_.emplace(position, vertex);
    return vertex;
  }

  Mesh& mesh_;
  MeshBuilder builder_;
  std::map<Point, Mesh::VertexHandle, PositionOrder> vertices_;
  std::vector<Mesh::VertexHandle> handles_ = std::vector<Mesh::VertexHandle>(3);
};

void readBinary(std::ifstream& in, uint64_t fileSize, TriangleCollector& triangles) {
  in.seekg(0);
  unsigned char header[kHeaderSize + 4];
  if (fileSize < sizeof header || !in.read(reinterpret_cast<char*>(header), sizeof header)) return;
  const uint64_t present = (fileSize - sizeof header) / kRecordSize;
  const uint64_t count = std::min<uint64_t>(readLittleEndian<uint32_t>(header + kHeaderSize), present);
  unsigned char record[kRecordSize];
  Point corners[3];
  for (uint64_t i = 0; i < count && in.read(reinterpret_cast<char*>(record), kRecordSize); ++i) {
    for (int c = 0; c < 3; ++c) {
      const unsigned char* at = record + 12 + 12 * c;
      corners[c] = Point(readLittleEndian<float>(at), readLittleEndian<float>(at + 4), readLittleEndian<float>(at + 8));
    }
    triangles.add(corners);
  }
}

const char* skipSpace(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
  return text;
}

// A corner line: after white space, six characters ("vertex"), then three numbers.
bool parseCorner(const std::string& line, Point& corner) {
  const char* text = skipSpace(line.c_str());
  if (std::strlen(text) < 6) return false;
  text += 6;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    corner[i] = std::strtof(text, &end);
    if (end == text) return false;
    text = end;
  }
  return true;
}

void readAscii(std::ifstream& in, TriangleCollector& triangles) {
  in.clear();
  in.seekg(0);
  std::string line;
  Point corners[3];
  while (std::getline(in, line)) {
    const char* word = skipSpace(line.c_str());
    if (std::strncmp(word, "outer", 5) != 0 && std::strncmp(word, "OUTER", 5) != 0) continue;
    bool complete = true;
    for (int c = 0; c < 3; ++c) {
      complete = std::getline(in, line) && parseCorner(line, corners[c]) && complete;
    }
    // A facet with an unreadable corner is left out; the rest of the file still counts.
    if (complete) triangles.add(corners);
  }
}

}  // namespace

int readStl(const std::string& path, Mesh& mesh) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Failed to open file: " + path);
  in.seekg(0, std::ios::end);
  const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
  in.seekg(0);

  char start[5] = {};
  in.read(start, 5);
  const bool solidHeader = in.gcount() == 5 && (std::memcmp(start, "solid", 5) == 0 || std::memcmp(start, "SOLID", 5) == 0);
  bool binary = !solidHeader;
  if (solidHeader && fileSize >= kHeaderSize + 4) {
    // Binary files from some writers also begin with "solid"; their size gives them away.
    unsigned char count[4];
    in.seekg(kHeaderSize);
    in.read(reinterpret_cast<char*>(count), 4);
    binary = fileSize == kHeaderSize + 4 + kRecordSize * uint64_t(readLittleEndian<uint32_t>(count));
  }

  TriangleCollector triangles(mesh);
  if (binary) {
    readBinary(in, fileSize, triangles);
  } else {
    readAscii(in, triangles);
  }
  return triangles.refused();
}

void writeStl(const std::string& path, Mesh& mesh) {
  for (auto face : mesh.faces()) {
    if (mesh.valence(face) != 3) throw std::runtime_error("write_stl: Not a triangle mesh.");
  }
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("Failed to open file for writing: " + path);

  mesh.request_face_normals();
  mesh.update_face_normals();
  std::string header = "Binary STL export from PMP";
  header.resize(kHeaderSize, ' ');
  out.write(header.data(), kHeaderSize);
  writeLittleEndian(out, static_cast<uint32_t>(mesh.n_faces()));
  for (auto face : mesh.faces()) {
    const Mesh::Normal& normal = mesh.normal(face);
    for (int i = 0; i < 3; ++i) writeLittleEndian(out, normal[i]);
    for (auto vertex : mesh.fv_range(face)) {
      const Point& p = mesh.point(vertex);
      for (int i = 0; i < 3; ++i) writeLittleEndian(out, p[i]);
    }
    out.write("  ", 2);
  }
  mesh.release_face_normals();
  if (!out.flush()) throw std::runtime_error("Failed to write file: " + path);
}

}  // namespace meshfix
