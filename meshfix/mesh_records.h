// The plain result records of the analyzer's operations. Script code receives them as plain
// objects with these field names, so the names and their order are part of the module's interface.
#pragma once

namespace meshfix {

// The zero defaults are also what callers receive when no mesh is loaded.
struct MeshStats {
  int vertexCount = 0;
  int faceCount = 0;
  int edgeCount = 0;
  float bboxMinX = 0, bboxMinY = 0, bboxMinZ = 0;
  float bboxMaxX = 0, bboxMaxY = 0, bboxMaxZ = 0;
  float dimX = 0, dimY = 0, dimZ = 0;
  float surfaceArea = 0;
  // Absolute value of the summed signed volumes.
  float volume = 0;
  int boundaryEdges = 0;
  bool isTriangleMesh = false;
  // Faces refused by the last load or rebuild; removing degenerates sets it back to 0.
  int skippedFaces = 0;
};

struct MeshAnalysis : MeshStats {
  bool isManifold = false;
  bool isWatertight = false;
  int eulerCharacteristic = 0;
  // -1 when the mesh has boundary edges.
  int genus = 0;
  int connectedComponents = 0;
  int boundaryLoops = 0;
  int nonManifoldVertexCount = 0;
  int nonManifoldEdgeCount = 0;
  int flippedNormalCount = 0;
  int degenerateTriangleCount = 0;
  int holeCount = 0;
  int duplicateFaceCount = 0;
  int isolatedVertexCount = 0;
};

struct WeldResult {
  int verticesBefore = 0;
  int verticesAfter = 0;
  int verticesMerged = 0;
  int facesBefore = 0;
  int facesAfter = 0;
  int facesRemoved = 0;
  // Faces dropped because two of their corners merged; skippedFaces counts those the rebuild
  // refused, and facesRemoved covers both. With 6 dropped and 1 refused it is 7.
  int degenerateFaces = 0;
  int skippedFaces = 0;
};

struct RemoveDegeneratesResult {
  int facesBefore = 0;
  int facesAfter = 0;
  int degenerateRemoved = 0;
  int duplicateRemoved = 0;
  int isolatedVerticesRemoved = 0;
};

struct FixNormalsResult {
  int totalComponents = 0;
  int componentsFlipped = 0;
  int facesFlipped = 0;
  // Open components, whose orientation is left as it is.
  int skippedOpen = 0;
  int skippedFaces = 0;
};

struct FillHolesResult {
  int holesFound = 0;
  int holesFilled = 0;
  int holesFailed = 0;
  // Holes with more edges than the limit. A hole closed by filling an earlier one is in holesFound
  // but in none of the other three counts.
  int holesSkipped = 0;
  int facesAdded = 0;
};

struct SplitVerticesResult {
  int verticesBefore = 0;
  int verticesAfter = 0;
  int nonManifoldVerticesFound = 0;
  // One for each fan beyond the first at a split vertex.
  int verticesAdded = 0;
  int facesBefore = 0;
  int facesAfter = 0;
  int skippedFaces = 0;
};

struct DecimateResult {
  bool success = false;
  int verticesBefore = 0;
  int verticesAfter = 0;
  int facesBefore = 0;
  int facesAfter = 0;
};

struct RepairResult {
  WeldResult weld;
  RemoveDegeneratesResult removeDegenerates;
  SplitVerticesResult splitVertices;
  FixNormalsResult fixNormals;
  FillHolesResult fillHoles;
  int verticesBefore = 0;
  int verticesAfter = 0;
  int facesBefore = 0;
  int facesAfter = 0;
};

}  // namespace meshfix
