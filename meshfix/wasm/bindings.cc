// The script interface of the WebAssembly module: the MeshAnalyzer class and its result records,
// which reach scripts as plain objects.
#include <emscripten/bind.h>

#include "mesh_analyzer.h"

using namespace emscripten;
using namespace meshfix;

namespace {

// Describes C++ records and one class to embind, so that scripts can create an analyzer, call it
// and read what it returns. The registrations run with the module's static constructors, before a
// script can use them. Records cross by value: embind builds a new script object from the listed
// fields, so writing to that object leaves the C++ record as it was. The class crosses as a handle
// to a living C++ object instead. The template holds the fields two of the records have in common
// and adds them to a registration its caller has opened.
template <class Record>
void statsFields(value_object<Record>& record) {
  // The member pointers are looked up in Record at each instantiation, so a record that lacks one
  // of these names fails to compile instead of reaching scripts with a key missing. A field added
  // here appears in both records.
  record.field("vertexCount", &Record::vertexCount)
      .field("faceCount", &Record::faceCount)
      .field("edgeCount", &Record::edgeCount)
      .field("bboxMinX", &Record::bboxMinX)
      .field("bboxMinY", &Record::bboxMinY)
      .field("bboxMinZ", &Record::bboxMinZ)
      .field("bboxMaxX", &Record::bboxMaxX)
      .field("bboxMaxY", &Record::bboxMaxY)
      .field("bboxMaxZ", &Record::bboxMaxZ)
      .field("dimX", &Record::dimX)
      .field("dimY", &Record::dimY)
      .field("dimZ", &Record::dimZ)
      .field("surfaceArea", &Record::surfaceArea)
      .field("volume", &Record::volume)
      .field("boundaryEdges", &Record::boundaryEdges)
      .field("isTriangleMesh", &Record::isTriangleMesh)
      .field("skippedFaces", &Record::skippedFaces);
}

}  // namespace

EMSCRIPTEN_BINDINGS(meshfix) {
  // A named local, because statsFields takes the registration by reference. embind completes a
  // value_object in its destructor, here at the end of the block, so fields may be added until
  // then.
  value_object<MeshStats> stats("MeshStats");
  statsFields(stats);

  // The shared fields and the ones below end up side by side in one flat object: scripts read
  // analysis.faceCount and analysis.genus, with no nested stats object between.
  value_object<MeshAnalysis> analysis("MeshAnalysis");
  statsFields(analysis);
  analysis.field("isManifold", &MeshAnalysis::isManifold)
      .field("isWatertight", &MeshAnalysis::isWatertight)
      .field("eulerCharacteristic", &MeshAnalysis::eulerCharacteristic)
      .field("genus", &MeshAnalysis::genus)
      .field("connectedComponents", &MeshAnalysis::connectedComponents)
      .field("boundaryLoops", &MeshAnalysis::boundaryLoops)
      .field("nonManifoldVertexCount", &MeshAnalysis::nonManifoldVertexCount)
      .field("nonManifoldEdgeCount", &MeshAnalysis::nonManifoldEdgeCount)
      .field("flippedNormalCount", &MeshAnalysis::flippedNormalCount)
      .field("degenerateTriangleCount", &MeshAnalysis::degenerateTriangleCount)
      .field("holeCount", &MeshAnalysis::holeCount)
      .field("duplicateFaceCount", &MeshAnalysis::duplicateFaceCount)
      .field("isolatedVertexCount", &MeshAnalysis::isolatedVertexCount);

  // A temporary is enough where one chain names every field: it is destroyed at the semicolon,
  // which completes the record. The strings are the keys scripts read, the member pointers are
  // checked by the compiler. Renaming a member therefore breaks the build, while changing a string
  // breaks only the scripts.
  value_object<WeldResult>("WeldResult")
      .field("verticesBefore", &WeldResult::verticesBefore)
      .field("verticesAfter", &WeldResult::verticesAfter)
      .field("verticesMerged", &WeldResult::verticesMerged)
      .field("facesBefore", &WeldResult::facesBefore)
      .field("facesAfter", &WeldResult::facesAfter)
      .field("facesRemoved", &WeldResult::facesRemoved)
      .field("degenerateFaces", &WeldResult::degenerateFaces)
      .field("skippedFaces", &WeldResult::skippedFaces);

  value_object<RemoveDegeneratesResult>("RemoveDegeneratesResult")
      .field("facesBefore", &RemoveDegeneratesResult::facesBefore)
      .field("facesAfter", &RemoveDegeneratesResult::facesAfter)
      .field("degenerateRemoved", &RemoveDegeneratesResult::degenerateRemoved)
      .field("duplicateRemoved", &RemoveDegeneratesResult::duplicateRemoved)
      .field("isolatedVerticesRemoved", &RemoveDegeneratesResult::isolatedVerticesRemoved);

  value_object<FixNormalsResult>("FixNormalsResult")
      .field("totalComponents", &FixNormalsResult::totalComponents)
      .field("componentsFlipped", &FixNormalsResult::componentsFlipped)
      .field("facesFlipped", &FixNormalsResult::facesFlipped)
      .field("skippedOpen", &FixNormalsResult::skippedOpen)
      .field("skippedFaces", &FixNormalsResult::skippedFaces);

  value_object<FillHolesResult>("FillHolesResult")
      .field("holesFound", &FillHolesResult::holesFound)
      .field("holesFilled", &FillHolesResult::holesFilled)
      .field("holesFailed", &FillHolesResult::holesFailed)
      .field("holesSkipped", &FillHolesResult::holesSkipped)
      .field("facesAdded", &FillHolesResult::facesAdded);

  value_object<SplitVerticesResult>("SplitVerticesResult")
      .field("verticesBefore", &SplitVerticesResult::verticesBefore)
      .field("verticesAfter", &SplitVerticesResult::verticesAfter)
      .field("nonManifoldVerticesFound", &SplitVerticesResult::nonManifoldVerticesFound)
      .field("verticesAdded", &SplitVerticesResult::verticesAdded)
      .field("facesBefore", &SplitVerticesResult::facesBefore)
      .field("facesAfter", &SplitVerticesResult::facesAfter)
      .field("skippedFaces", &SplitVerticesResult::skippedFaces);

  value_object<DecimateResult>("DecimateResult")
      .field("success", &DecimateResult::success)
      .field("verticesBefore", &DecimateResult::verticesBefore)
      .field("verticesAfter", &DecimateResult::verticesAfter)
      .field("facesBefore", &DecimateResult::facesBefore)
      .field("facesAfter", &DecimateResult::facesAfter);

  // The first five fields are records themselves and arrive as nested objects, as in
  // result.weld.verticesMerged. embind needs a registration for each of their types, or calls that
  // use this record throw an unbound type error; the order of the registrations does not matter.
  // Keys such as verticesBefore exist both here and inside weld, so a script must pick the level
  // it means.
  value_object<RepairResult>("RepairResult")
      .field("weld", &RepairResult::weld)
      .field("removeDegenerates", &RepairResult::removeDegenerates)
      .field("splitVertices", &RepairResult::splitVertices)
      .field("fixNormals", &RepairResult::fixNormals)
      .field("fillHoles", &RepairResult::fillHoles)
      .field("verticesBefore", &RepairResult::verticesBefore)
      .field("verticesAfter", &RepairResult::verticesAfter)
      .field("facesBefore", &RepairResult::facesBefore)
      .field("facesAfter", &RepairResult::facesAfter);

  // Scripts own what they construct: the C++ object lives until they call delete() on the handle,
  // since garbage collection is not a dependable way to free it. embind deduces arguments and
  // results from the member pointers, so a method that starts to use a new record or a vector
  // needs that type registered here too, and an overloaded method needs select_overload to name
  // the one meant.
  class_<MeshAnalyzer>("MeshAnalyzer")
      .constructor<>()
      .function("loadFromFile", &MeshAnalyzer::loadFromFile)
      .function("loadTestShape", &MeshAnalyzer::loadTestShape)
      .function("getStats", &MeshAnalyzer::getStats)
      .function("getAnalysis", &MeshAnalyzer::getAnalysis)
      .function("weldVertices", &MeshAnalyzer::weldVertices)
      .function("removeDegenerates", &MeshAnalyzer::removeDegenerates)
      .function("fixNormals", &MeshAnalyzer::fixNormals)
      .function("fillHoles", &MeshAnalyzer::fillHoles)
      .function("splitVertices", &MeshAnalyzer::splitVertices)
      .function("repair", &MeshAnalyzer::repair)
      .function("getVertexCount", &MeshAnalyzer::getVertexCount)
      .function("getFaceCount", &MeshAnalyzer::getFaceCount)
      .function("isLoaded", &MeshAnalyzer::isLoaded)
      .function("colorsDropped", &MeshAnalyzer::colorsDropped)
      .function("getLastError", &MeshAnalyzer::getLastError)
      .function("exportMesh", &MeshAnalyzer::exportMesh)
      .function("scale", &MeshAnalyzer::scale)
      .function("decimate", &MeshAnalyzer::decimate)
      .function("writeRenderData", &MeshAnalyzer::writeRenderData);
}
