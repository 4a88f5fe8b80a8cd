// The analyzer keeps its mesh free of deleted elements between operations, so vertex and face
// indices are positions in the mesh's arrays everywhere (files, render data, rebuilds).
#include "mesh_analyzer.h"

#include <cfloat>
#include <cmath>
#include <exception>
#include <mutex>

#include <OpenMesh/Core/System/omstream.hh>

#include "mesh_decimation.h"
#include "mesh_files.h"
#include "mesh_repair.h"
#include "mesh_topology.h"
#include "render_data.h"
#include "test_shapes.h"

namespace meshfix {
namespace {

constexpr const char* kNoMesh = "No mesh loaded";

// OpenMesh writes refused faces and reader complaints to its own streams; the analyzer reports
// them through its counts and error texts instead.
void silenceOpenMesh() {
  // The streams belong to the whole process, so one switch-off covers every analyzer built later,
  // and call_once makes constructors running at the same time wait until it is done.
  static std::once_flag once;
  std::call_once(once, [] {
    omerr().disable();
    omout().disable();
    omlog().disable();
  });
}

}  // namespace

MeshAnalyzer::MeshAnalyzer() { silenceOpenMesh(); }

// Result{} starts as zeros, or false for bool, so a bool body reports success by setting ok as its
// last step. A successful call resets failure_ but leaves lastError_ alone, so the import note
// about skipped faces stays readable until a later failure or load replaces it.
template <class Result, class Body>
Result MeshAnalyzer::guarded(const char* prefix, const char* fixedText, Body body) {
  Result result{};
  failure_.reset();
  try {
    body(result);
  } catch (const std::exception& error) {
    failure_ = error.what();
    lastError_ = prefix + *failure_;
  } catch (...) {
    failure_ = "unknown error";
    lastError_ = fixedText;
  }
  return result;
}

// A refusal also fills failure_ and never runs the body. Operations that return early on !loaded_
// by themselves leave both error texts as they were.
template <class Result, class Body>
Result MeshAnalyzer::guardedOnMesh(const char* prefix, const char* fixedText, Body body) {
  if (!loaded_) {
    failure_ = kNoMesh;
    lastError_ = kNoMesh;
    return Result{};
  }
  return guarded<Result>(prefix, fixedText, body);
}

// Everything tied to the previous mesh goes before reading starts, so a load that throws leaves
// the analyzer empty and unloaded, not holding the old mesh.
void MeshAnalyzer::startLoad() {
  mesh_.clear();
  loaded_ = false;
  colorsDropped_ = false;
  skippedFaces_ = 0;
  lastError_.clear();
}

// Success depends on vertices, not faces, so a file holding only points counts as loaded. With 3
// refused faces the load still returns true while lastError_ says that 3 were skipped; for an
// empty mesh the second text replaces the first.
bool MeshAnalyzer::finishLoad(int skippedFaces) {
  skippedFaces_ = skippedFaces;
  if (skippedFaces > 0) lastError_ = std::to_string(skippedFaces) + " non-manifold face(s) skipped during import";
  loaded_ = mesh_.n_vertices() > 0;
  if (!loaded_) lastError_ = "File read produced empty mesh";
  return loaded_;
}

bool MeshAnalyzer::loadFromFile(const std::string& path) {
  startLoad();
  const bool loaded = guarded<bool>("", "Unknown error reading file", [&](bool& ok) {
    const MeshLoad load = loadMesh(path, mesh_);
    colorsDropped_ = load.colorsDropped;
    ok = finishLoad(load.refusedFaces);
  });
  // A reader that threw halfway may have added vertices already; they are dropped so that mesh_
  // matches loaded_ == false.
  if (!loaded) mesh_.clear();
  return loaded;
}

bool MeshAnalyzer::loadTestShape(const std::string& name) {
  startLoad();
  const bool loaded = guarded<bool>("", "", [&](bool& ok) {
    buildTestShape(name, mesh_);
    ok = finishLoad(0);
  });
  if (!loaded) mesh_.clear();
  return loaded;
}

void MeshAnalyzer::fillStats(MeshStats& stats) const {
  stats.vertexCount = static_cast<int>(mesh_.n_vertices());
  stats.faceCount = static_cast<int>(mesh_.n_faces());
  stats.edgeCount = static_cast<int>(mesh_.n_edges());
  // The box starts inverted, so the first vertex sets both corners whatever its coordinates.
  Point low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (auto vertex : mesh_.vertices()) {
    low.minimize(mesh_.point(vertex));
    high.maximize(mesh_.point(vertex));
  }
  stats.bboxMinX = low[0], stats.bboxMinY = low[1], stats.bboxMinZ = low[2];
  stats.bboxMaxX = high[0], stats.bboxMaxY = high[1], stats.bboxMaxZ = high[2];
  stats.dimX = high[0] - low[0], stats.dimY = high[1] - low[1], stats.dimZ = high[2] - low[2];
  // Summed in double, because adding many tiny faces to a large float total would lose them to
  // rounding.
  double area = 0, volume = 0;
  bool triangles = true;
  for (auto face : mesh_.faces()) {
    area += faceArea(mesh_, face);
    volume += faceSignedVolume(mesh_, face);
    triangles = triangles && mesh_.valence(face) == 3;
  }
  stats.surfaceArea = static_cast<float>(area);
  // The sign only tells the orientation, so it is dropped after summing. Components of opposite
  // orientation still cancel: +8 and -1 give 7, not 9.
  stats.volume = static_cast<float>(std::fabs(volume));
  stats.boundaryEdges = countBoundaryEdges(mesh_);
  stats.isTriangleMesh = triangles;
  stats.skippedFaces = skippedFaces_;
}

MeshStats MeshAnalyzer::getStats() {
  if (!loaded_) return MeshStats{};
  return guarded<MeshStats>("Error computing stats: ", "Unknown error computing stats", [&](MeshStats& stats) { fillStats(stats); });
}

// fillStats must run first, as the Euler characteristic and the watertight test use its counts. It
// can take the analysis directly because MeshAnalysis derives from MeshStats.
MeshAnalysis MeshAnalyzer::getAnalysis() {
  if (!loaded_) return MeshAnalysis{};
  return guarded<MeshAnalysis>("Error computing analysis: ", "Unknown error computing analysis", [&](MeshAnalysis& analysis) {
    fillStats(analysis);
    for (auto vertex : mesh_.vertices()) {
      analysis.nonManifoldVertexCount += isNonManifoldVertex(mesh_, vertex);
      analysis.isolatedVertexCount += mesh_.is_isolated(vertex);
    }
    analysis.isManifold = analysis.nonManifoldVertexCount == 0;
    // The half-edge structure cannot hold an edge with three faces, so such edges show up only as
    // refused faces, and that count stands in for them. isManifold looks at the stored vertices
    // alone.
    analysis.nonManifoldEdgeCount = skippedFaces_;
    analysis.eulerCharacteristic = analysis.vertexCount - analysis.edgeCount + analysis.faceCount;
    analysis.isWatertight = analysis.boundaryEdges == 0;

    const Components components = findComponents(mesh_);
    analysis.connectedComponents = static_cast<int>(components.list.size());
    for (const Component& component : components.list) {
      // The sign of the volume tells inside from outside only for a closed surface, so open
      // components are not judged. The count is in faces, not components.
      if (!component.open && component.signedVolume < 0) analysis.flippedNormalCount += component.faceCount;
    }
    // For closed surfaces V - E + F = 2C - 2g, solved here for g. One torus has characteristic 0,
    // giving (2 - 0) / 2 = 1; two separate tetrahedra have 4, giving (4 - 4) / 2 = 0. With a
    // boundary the formula does not hold, and -1 marks that.
    analysis.genus = analysis.isWatertight ? (2 * analysis.connectedComponents - analysis.eulerCharacteristic) / 2 : -1;
    analysis.boundaryLoops = analysis.holeCount = static_cast<int>(findBoundaryLoops(mesh_).size());

    const std::vector<bool> duplicate = findDuplicateFaces(mesh_);
    for (auto face : mesh_.faces()) {
      // The same bound removeDegenerates() falls back to when its minimum area is not positive.
      analysis.degenerateTriangleCount += faceArea(mesh_, face) < 1e-10;
      analysis.duplicateFaceCount += duplicate[face.idx()];
    }
  });
}

WeldResult MeshAnalyzer::weldVertices(float epsilon) {
  if (!loaded_) return WeldResult{};
  return guarded<WeldResult>("Error welding vertices: ", "Unknown error welding vertices", [&](WeldResult& result) {
    // The namespace is needed: inside the class the plain name finds the member function, which
    // hides the free one.
    meshfix::weldVertices(mesh_, epsilon, result);
    // The rebuild replaces all faces, so the refusals of the earlier import no longer describe
    // this mesh.
    skippedFaces_ = result.skippedFaces;
  });
}

RemoveDegeneratesResult MeshAnalyzer::removeDegenerates(float minimumArea) {
  if (!loaded_) return RemoveDegeneratesResult{};
  return guarded<RemoveDegeneratesResult>("Error removing degenerates: ", "Unknown error removing degenerates",
                                          [&](RemoveDegeneratesResult& result) {
                                            meshfix::removeDegenerates(mesh_, minimumArea, result);
                                            // Removal edits in place and refuses nothing, so the
                                            // count restarts at 0. In repair() the refusals of the
                                            // weld step therefore remain only in result.weld.
                                            skippedFaces_ = 0;
                                          });
}

FixNormalsResult MeshAnalyzer::fixNormals() {
  if (!loaded_) return FixNormalsResult{};
  return guarded<FixNormalsResult>("Error fixing normals: ", "Unknown error fixing normals", [&](FixNormalsResult& result) {
    meshfix::fixNormals(mesh_, result);
    // Without a flip there was no rebuild and result.skippedFaces is just its default 0; copying
    // it would wipe a count that still applies.
    if (result.componentsFlipped > 0) skippedFaces_ = result.skippedFaces;
  });
}

FillHolesResult MeshAnalyzer::fillHoles(int maximumEdges) {
  if (!loaded_) return FillHolesResult{};
  return guarded<FillHolesResult>("Error filling holes: ", "Unknown error filling holes",
                                  [&](FillHolesResult& result) { meshfix::fillHoles(mesh_, maximumEdges, result); });
}

SplitVerticesResult MeshAnalyzer::splitVertices() {
  if (!loaded_) return SplitVerticesResult{};
  return guarded<SplitVerticesResult>("Error splitting vertices: ", "Unknown error splitting vertices", [&](SplitVerticesResult& result) {
    meshfix::splitVertices(mesh_, result);
    if (result.nonManifoldVerticesFound > 0) skippedFaces_ = result.skippedFaces;
  });
}

// A failed step does not stop the later ones. Each step resets failure_, so note() has to follow
// its step directly. Holes are filled before normals are fixed because fixNormals() passes over
// open components, and filling can close them.
RepairResult MeshAnalyzer::repair(float weldEpsilon, float minimumArea, int maximumHoleEdges) {
  RepairResult result;
  if (!loaded_) return result;
  result.verticesBefore = getVertexCount();
  result.facesBefore = getFaceCount();
  std::string errors;
  auto note = [&](const char* step) {
    if (failure_) errors += std::string(step) + ": " + *failure_ + "; ";
  };
  result.weld = weldVertices(weldEpsilon);
  note("weld");
  result.removeDegenerates = removeDegenerates(minimumArea);
  note("removeDegenerates");
  result.splitVertices = splitVertices();
  note("splitVertices");
  result.fillHoles = fillHoles(maximumHoleEdges);
  note("fillHoles");
  result.fixNormals = fixNormals();
  note("fixNormals");
  if (!errors.empty()) lastError_ = "Repair completed with errors: " + errors;
  result.verticesAfter = getVertexCount();
  result.facesAfter = getFaceCount();
  return result;
}

DecimateResult MeshAnalyzer::decimate(int targetVertices, double aspectRatio, double normalDeviation, double hausdorffError) {
  return guardedOnMesh<DecimateResult>("", "Unknown error during decimation", [&](DecimateResult& result) {
    decimateMesh(mesh_, targetVertices, {aspectRatio, normalDeviation, hausdorffError}, result);
  });
}

// The test is written as !(factor > 0) because every comparison with NaN is false, so NaN is
// refused too. It comes before the first point is moved, so a refused factor leaves the mesh
// unchanged.
bool MeshAnalyzer::scale(double factor) {
  return guardedOnMesh<bool>("", "Failed to scale mesh", [&](bool& ok) {
    // NaN and infinity would silently destroy every position.
    if (!(factor > 0) || !std::isfinite(factor)) throw std::invalid_argument("Scale factor must be positive");
    for (auto vertex : mesh_.vertices()) mesh_.set_point(vertex, mesh_.point(vertex) * static_cast<float>(factor));
    ok = true;
  });
}

bool MeshAnalyzer::exportMesh(const std::string& path) {
  return guardedOnMesh<bool>("", "Unknown error exporting mesh", [&](bool& ok) {
    saveMesh(path, mesh_);
    // Reached only when saveMesh returned normally, since it reports failure by throwing.
    ok = true;
  });
}

bool MeshAnalyzer::writeRenderData(const std::string& path) {
  return guardedOnMesh<bool>("Error writing render data: ", "Unknown error writing render data", [&](bool& ok) {
    meshfix::writeRenderData(path, mesh_);
    ok = true;
  });
}

int MeshAnalyzer::getVertexCount() const { return loaded_ ? static_cast<int>(mesh_.n_vertices()) : 0; }
int MeshAnalyzer::getFaceCount() const { return loaded_ ? static_cast<int>(mesh_.n_faces()) : 0; }

}  // namespace meshfix
