// OpenMesh's own importer keeps a face that the half-edge structure refuses by giving it copies of
// its corners, which would hide the fault and change the vertex count; the importer below refuses
// such a face and counts it, as the STL and PLY readers do.
#include "mesh_files.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <OpenMesh/Core/IO/MeshIO.hh>

#include "mesh_builder.h"
#include "ply_format.h"
#include "stl_format.h"

namespace meshfix {
namespace {

class RefusingImporter : public OpenMesh::IO::ImporterT<Mesh> {
 public:
  explicit RefusingImporter(Mesh& mesh) : ImporterT<Mesh>(mesh), builder_(mesh) {}

  OpenMesh::FaceHandle add_face(const VHandles& corners) override { return builder_.addFace(corners); }

  int refusedFaces() const { return builder_.refusedFaces(); }

 private:
  MeshBuilder builder_;
};

// The formats left to OpenMesh. Its own "can read" test opens the file for some formats, so the
// extension is checked here instead.
bool isOpenMeshFormat(const std::string& extension) {
  return extension == "obj" || extension == "off" || extension == "om";
}

}  // namespace

std::string fileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

MeshLoad loadMesh(const std::string& path, Mesh& mesh) {
  const std::string extension = fileExtension(path);
  MeshLoad load;
  if (extension == "stl") {
    load.refusedFaces = readStl(path, mesh);
  } else if (extension == "ply") {
    try {
      const PlyLoad ply = readPly(path, mesh);
      load.refusedFaces = ply.refusedFaces;
      load.colorsDropped = ply.colorsDropped;
    } catch (const PlyReadError& error) {
      throw std::runtime_error(std::string("PLY read error: ") + error.what());
    }
  } else {
    if (!isOpenMeshFormat(extension)) throw std::runtime_error("Unsupported file format: " + path);
    RefusingImporter importer(mesh);
    OpenMesh::IO::Options options;
    if (!OpenMesh::IO::IOManager().read(path, importer, options)) throw std::runtime_error("Failed to read file: " + path);
    load.refusedFaces = importer.refusedFaces();
  }
  return load;
}

void saveMesh(const std::string& path, Mesh& mesh) {
  const std::string extension = fileExtension(path);
  if (extension == "stl") {
    writeStl(path, mesh);
  } else if (extension == "ply") {
    writePly(path, mesh);
  } else {
    if (!isOpenMeshFormat(extension)) throw std::runtime_error("Unsupported file format: " + path);
    if (!OpenMesh::IO::write_mesh(mesh, path)) throw std::runtime_error("Failed to write file: " + path);
  }
}

}  // namespace meshfix
