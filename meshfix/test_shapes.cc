// All shapes are closed (except the bowtie), outward-facing triangle meshes around the origin.
// The icosphere splits every triangle of an icosahedron into four per subdivision, each new
// vertex pushed onto the unit sphere, so subdivision n has 20 * 4^n faces (7 gives 327,680).
#include "test_shapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "mesh_builder.h"

namespace meshfix {
namespace {

using Faces = std::vector<std::vector<int>>;

// A refused face here can only come from the tables or loops below, so it raises logic_error,
// distinct from the runtime_error that buildTestShape throws for an unknown name.
void fill(Mesh& mesh, const std::vector<Point>& points, const Faces& faces) {
  if (rebuildMesh(mesh, points, faces) != 0) throw std::logic_error("test shape with a refused face");
}

void icosphere(int subdivisions, Mesh& mesh) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  // The corners are (±1, ±t, 0) and its two cyclic shifts, with t the golden ratio. They share one
  // length, so normalizing keeps the icosahedron regular.
  std::vector<Point> points = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  for (Point& p : points) p.normalize();
  Faces faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int level = 0; level < subdivisions; ++level) {
    // Both triangles on an edge must receive the same midpoint index, or the surface would tear
    // open along that edge. The map starts empty at each level because the split replaces every
    // old edge.
    std::map<std::pair<int, int>, int> midpoints;
    auto midpoint = [&](int a, int b) {
      // The neighbouring face walks the edge the other way, so the pair is ordered: (5, 0) and (0,
      // 5) find one entry. minmax returns references to a and b, which live until the lambda
      // returns, and the map stores copies.
      const auto key = std::minmax(a, b);
      auto found = midpoints.find(key);
      if (found != midpoints.end()) return found->second;
      points.push_back((points[a] + points[b]).normalized());
      const int index = static_cast<int>(points.size()) - 1;
      midpoints.emplace(key, index);
      return index;
    };
    Faces finer;
    finer.reserve(faces.size() * 4);
    for (const auto& f : faces) {
      // One level turns 12 vertices, 30 edges and 20 faces into 12 + 30 = 42 vertices and 80
      // faces. The three corner triangles and the middle one keep the winding of f, so outward
      // faces stay outward.
      const int ab = midpoint(f[0], f[1]), bc = midpoint(f[1], f[2]), ca = midpoint(f[2], f[0]);
      finer.push_back({f[0], ab, ca});
      finer.push_back({f[1], bc, ab});
      finer.push_back({f[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    faces = std::move(finer);
  }
  fill(mesh, points, faces);
}

void torus(Mesh& mesh) {
  constexpr int kRadial = 20, kTubular = 40;
  constexpr float kRadius = 1.0f, kTube = 0.4f;
  const float pi = std::acos(-1.0f);
  std::vector<Point> points;
  for (int i = 0; i < kRadial; ++i) {
    const float u = 2 * pi * i / kRadial;
    for (int j = 0; j < kTubular; ++j) {
      const float v = 2 * pi * j / kTubular;
      const float ring = kRadius + kTube * std::cos(v);
      points.emplace_back(ring * std::cos(u), ring * std::sin(u), kTube * std::sin(v));
    }
  }
  Faces faces;
  // Both indices wrap, which closes the grid in both directions without doubled vertices: at(20,
  // 5) is 5 and at(3, 40) is 120, the same as at(3, 0).
  auto at = [&](int i, int j) { return (i % kRadial) * kTubular + (j % kTubular); };
  for (int i = 0; i < kRadial; ++i) {
    for (int j = 0; j < kTubular; ++j) {
      // Each quad of the parameter grid as two triangles, so the shape stays a triangle mesh.
      faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  fill(mesh, points, faces);
}

void tetrahedron(Mesh& mesh) {
  const float s = 1.0f / std::sqrt(3.0f);
  // The four corners are alternating corners of a cube, scaled by 1/sqrt(3) to lie on the unit
  // sphere.
  fill(mesh, {{s, s, s}, {-s, -s, s}, {-s, s, -s}, {s, -s, -s}}, {{0, 1, 3}, {0, 2, 1}, {0, 3, 2}, {1, 2, 3}});
}

void bowtie(Mesh& mesh) {
  // Vertex 0 is the only one the two fans share, and no edge joins them. All four triangles run
  // counter-clockwise seen from +z.
  fill(mesh, {{0, 0, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}},
       {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 6}});
}

}  // namespace

void buildTestShape(const std::string& name, Mesh& mesh) {
  const std::string prefix = "icosphere";
  if (name.compare(0, prefix.size(), prefix) == 0) {
    const std::string digits = name.substr(prefix.size());
    // An empty rest passes this test and selects the default. Any other character falls through to
    // the throw at the end. The unsigned char parameter matters because isdigit is undefined for
    // negative values.
    if (std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
      // Only the digits' value matters; long digit runs are clamped without overflowing.
      int subdivisions = digits.empty() ? 3 : 0;
      // Clamping after each digit keeps the intermediate value at 79 or less: for "99" it goes 9,
      // 7, then 79, 7.
      for (char c : digits) subdivisions = std::min(7, subdivisions * 10 + (c - '0'));
      icosphere(subdivisions, mesh);
      return;
    }
  } else if (name == "torus") {
    return torus(mesh);
  } else if (name == "tetrahedron") {
    return tetrahedron(mesh);
  } else if (name == "bowtie") {
    return bowtie(mesh);
  }
  throw std::runtime_error("Unknown shape: " + name);
}

}  // namespace meshfix
