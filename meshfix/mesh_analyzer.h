// MeshAnalyzer holds one mesh and offers loading, statistics, analysis, the repair steps,
// decimation, scaling, export and render data. No operation throws: each one catches its own
// failure, keeps the text in getLastError() and returns what it computed up to that point.
#pragma once

#include <optional>
#include <string>

#include "mesh_records.h"
#include "mesh_types.h"

namespace meshfix {

class MeshAnalyzer {
 public:
  MeshAnalyzer();

  bool loadFromFile(const std::string& path);
  bool loadTestShape(const std::string& name);

  MeshStats getStats();
  MeshAnalysis getAnalysis();

  WeldResult weldVertices(float epsilon);
  RemoveDegeneratesResult removeDegenerates(float minimumArea);
  FixNormalsResult fixNormals();
  FillHolesResult fillHoles(int maximumEdges);
  SplitVerticesResult splitVertices();
  // The module's own sequence: weld, remove degenerates, split vertices, fill holes, fix normals.
  RepairResult repair(float weldEpsilon, float minimumArea, int maximumHoleEdges);

  DecimateResult decimate(int targetVertices, double aspectRatio, double normalDeviation, double hausdorffError);
  bool scale(double factor);
  bool exportMesh(const std::string& path);
  bool writeRenderData(const std::string& path);

  int getVertexCount() const;
  int getFaceCount() const;
  bool isLoaded() const { return loaded_; }
  bool colorsDropped() const { return colorsDropped_; }
  std::string getLastError() const { return lastError_; }

 private:
  // Runs body(result); an exception becomes the last error (prefix + message, or the fixed text)
  // and the result keeps what body filled in before it. The bare message stays in failure_ until
  // the next guarded call, for the error list of repair().
  template <class Result, class Body>
  Result guarded(const char* prefix, const char* fixedText, Body body);
  // As guarded(), but first refuses with "No mesh loaded" when nothing is loaded.
  template <class Result, class Body>
  Result guardedOnMesh(const char* prefix, const char* fixedText, Body body);

  void fillStats(MeshStats& stats) const;
  void startLoad();
  bool finishLoad(int skippedFaces);

  Mesh mesh_;
  std::optional<std::string> failure_;
  bool loaded_ = false;
  bool colorsDropped_ = false;
  int skippedFaces_ = 0;
  std::string lastError_;
};

}  // namespace meshfix
