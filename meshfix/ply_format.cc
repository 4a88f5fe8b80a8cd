// A small PLY reader and writer. The header names elements with counts and typed properties
// (scalars, or lists with a count type and an item type); the body holds the elements in header
// order. The reader walks every element, so elements it does not use (edges, materials) are
// skipped correctly in binary files too, and it never trusts a count beyond the bytes present:
// running out of data is an error, not a read past the end.
#include "ply_format.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "little_endian.h"
#include "mesh_builder.h"

namespace meshfix {
namespace {

enum class Encoding { Ascii, LittleEndian, BigEndian };
enum class Type { Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };

// For a list, type is the type of the items and countType that of the length before them; a scalar
// leaves countType unused.
struct Property {
  std::string name;
  Type type = Type::Float32;
  bool isList = false;
  Type countType = Type::Uint8;
};

struct Element {
  std::string name;
  uint64_t count = 0;
  // Kept in header order, which is also the order of the values within each item of the body.
  std::vector<Property> properties;
};

// Accepts both the classic names and the sized ones, so "uchar" and "uint8" give the same type.
// Any other name ends the reading, since without a size the following data could not be located.
Type parseType(const std::string& name) {
  static const std::pair<const char*, Type> kTypes[] = {
      {"char", Type::Int8},     {"int8", Type::Int8},       {"uchar", Type::Uint8},   {"uint8", Type::Uint8},
      {"short", Type::Int16},   {"int16", Type::Int16},     {"ushort", Type::Uint16}, {"uint16", Type::Uint16},
      {"int", Type::Int32},     {"int32", Type::Int32},     {"uint", Type::Uint32},   {"uint32", Type::Uint32},
      {"float", Type::Float32}, {"float32", Type::Float32}, {"double", Type::Float64}, {"float64", Type::Float64}};
  for (const auto& [text, type] : kTypes) {
    if (name == text) return type;
  }
  throw PlyReadError("unknown property type '" + name + "'");
}

// Size in a binary body; ASCII numbers are read as words and never need it.
size_t typeSize(Type type) {
  switch (type) {
    case Type::Int8: case Type::Uint8: return 1;
    case Type::Int16: case Type::Uint16: return 2;
    case Type::Int32: case Type::Uint32: case Type::Float32: return 4;
    case Type::Float64: return 8;
  }
  return 0;
}

bool isColorProperty(const std::string& name) {
  static const char* const kNames[] = {"red", "green", "blue", "diffuse_red", "diffuse_green", "diffuse_blue", "r", "g", "b"};
  return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* colour) { return name == colour; });
}

// Hands out the body one number at a time, whatever the encoding. It never seeks, so the caller
// must ask for every value in file order with its declared type. It keeps a reference to the
// stream, which must outlive it.
class PlyBody {
 public:
  PlyBody(std::istream& in, Encoding encoding) : in_(in), encoding_(encoding) {}

  // A double holds every 32-bit integer and every float exactly, so one return type serves all
  // property types.
  double read(Type type) {
    if (encoding_ == Encoding::Ascii) {
      double value;
      // A failed extraction at the end of the stream is reported as missing data, any other as a
      // malformed number.
      if (!(in_ >> value)) throw PlyReadError(in_.eof() ? "unexpected end of file" : "malformed number");
      return value;
    }
    unsigned char bytes[8];
    const size_t size = typeSize(type);
    if (!in_.read(reinterpret_cast<char*>(bytes), size)) throw PlyReadError("unexpected end of file");
    // Reversing the bytes lets one little-endian decoder serve both orders: a big-endian uint16 01
    // 02 becomes 02 01 and reads as 258.
    if (encoding_ == Encoding::BigEndian) std::reverse(bytes, bytes + size);
    switch (type) {
      case Type::Int8: return readLittleEndian<int8_t>(bytes);
      case Type::Uint8: return readLittleEndian<uint8_t>(bytes);
      case Type::Int16: return readLittleEndian<int16_t>(bytes);
      case Type::Uint16: return readLittleEndian<uint16_t>(bytes);
      case Type::Int32: return readLittleEndian<int32_t>(bytes);
      case Type::Uint32: return readLittleEndian<uint32_t>(bytes);
      case Type::Float32: return readLittleEndian<float>(bytes);
      case Type::Float64: return readLittleEndian<double>(bytes);
    }
    return 0;
  }

 private:
  std::istream& in_;
  Encoding encoding_;
};

struct Header {
  Encoding encoding = Encoding::Ascii;
  std::vector<Element> elements;
};

// Leaves the stream just behind the newline of end_header, which is where a binary body starts;
// the caller must go on reading from the same stream.
Header readHeader(std::istream& in) {
  std::string line;
  // Only three characters are compared, so a carriage return after the magic word does no harm.
  if (!std::getline(in, line) || line.substr(0, 3) != "ply") throw PlyReadError("not a PLY file");
  Header header;
  bool formatSeen = false;
  while (std::getline(in, line)) {
    // With Windows line ends the carriage return would otherwise count as an unknown keyword on an
    // otherwise empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "end_header") {
      // Without a format line the default ASCII would be applied to a body that may be binary.
      if (!formatSeen) throw PlyReadError("missing format line");
      return header;
    }
    if (keyword == "format") {
      std::string encoding;
      words >> encoding;
      if (encoding == "ascii") header.encoding = Encoding::Ascii;
      else if (encoding == "binary_little_endian") header.encoding = Encoding::LittleEndian;
      else if (encoding == "binary_big_endian") header.encoding = Encoding::BigEndian;
      else throw PlyReadError("unknown format '" + encoding + "'");
      formatSeen = true;
    } else if (keyword == "element") {
      Element element;
      if (!(words >> element.name >> element.count)) throw PlyReadError("malformed element line");
      header.elements.push_back(element);
    } else if (keyword == "property") {
      // A property belongs to the latest element line, so there must be one already.
      if (header.elements.empty()) throw PlyReadError("property before any element");
      Property property;
      std::string type;
      words >> type;
      if (type == "list") {
        std::string countType, itemType;
        words >> countType >> itemType;
        property.isList = true;
        property.countType = parseType(countType);
        property.type = parseType(itemType);
      } else {
        property.type = parseType(type);
      }
      // The name comes last in both forms, after one type for a scalar or after "list" and two
      // types, so this one check catches a line that ends too early.
      if (!(words >> property.name)) throw PlyReadError("malformed property line");
      header.elements.back().properties.push_back(property);
    } else if (keyword != "comment" && keyword != "obj_info" && !keyword.empty()) {
      throw PlyReadError("unknown header line '" + line + "'");
    }
  }
  throw PlyReadError("missing end_header");
}

// Returns the position among the element's properties, which readPly also uses to index the values
// of an item, or -1 when the name is absent.
int findProperty(const Element& element, const char* name) {
  for (size_t i = 0; i < element.properties.size(); ++i) {
    if (element.properties[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Vertices enter the mesh while the body is being read, so an exception later in the file leaves
// the mesh partly filled.
PlyLoad readPly(const std::string& path, Mesh& mesh) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PlyReadError("Failed to open file: " + path);
  const Header header = readHeader(in);
  PlyBody body(in, header.encoding);

  PlyLoad load;
  std::vector<std::vector<int>> faces;
  std::vector<double> values;
  std::vector<int> corners;
  for (const Element& element : header.elements) {
    const bool isVertex = element.name == "vertex";
    const bool isFace = element.name == "face";
    int axes[3] = {-1, -1, -1};
    int indices = -1;
    if (isVertex) {
      // Builds the names "x", "y" and "z" in turn; the properties may stand in any order and among
      // others.
      for (int i = 0; i < 3; ++i) axes[i] = findProperty(element, std::string(1, char('x' + i)).c_str());
      if (axes[0] < 0 || axes[1] < 0 || axes[2] < 0) throw PlyReadError("vertex element without x, y and z");
      for (const Property& property : element.properties) load.colorsDropped |= isColorProperty(property.name);
    }
    if (isFace) {
      indices = findProperty(element, "vertex_indices");
      // Both spellings of the list name are in common use.
      if (indices < 0) indices = findProperty(element, "vertex_index");
      if (indices < 0 || !element.properties[indices].isList) throw PlyReadError("face element without vertex_indices");
    }
    values.resize(element.properties.size());
    for (uint64_t item = 0; item < element.count; ++item) {
      for (size_t p = 0; p < element.properties.size(); ++p) {
        const Property& property = element.properties[p];
        if (!property.isList) {
          values[p] = body.read(property.type);
          continue;
        }
        const double length = body.read(property.countType);
        if (length < 0) throw PlyReadError("negative list length");
        // For elements other than faces indices stays -1, so their lists are read to move the
        // stream on, but not stored.
        const bool keep = static_cast<int>(p) == indices;
        if (keep) corners.clear();
        for (uint64_t i = 0; i < static_cast<uint64_t>(length); ++i) {
          const double index = body.read(property.type);
          // An index that does not fit an int becomes -1, which is no vertex, instead of going
          // through an undefined conversion.
          if (keep) corners.push_back(index >= 0 && index <= INT32_MAX ? static_cast<int>(index) : -1);
        }
      }
      // Vertices are appended in file order, so in a mesh that was empty their handles equal the
      // indices the faces use.
      if (isVertex) mesh.add_vertex(Point(float(values[axes[0]]), float(values[axes[1]]), float(values[axes[2]])));
      if (isFace) faces.push_back(corners);
    }
  }

  // Faces may come before vertices in the file, so they join the mesh once all vertices exist.
  MeshBuilder builder(mesh);
  for (const auto& face : faces) builder.addFace(face);
  load.refusedFaces = builder.refusedFaces();
  return load;
}

// Expects a mesh without deleted elements: the header counts must equal the records written, and
// corners are written as plain vertex indices.
void writePly(const std::string& path, const Mesh& mesh) {
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("Failed to open file for writing: " + path);
  size_t largestFace = 0;
  for (auto face : mesh.faces()) largestFace = std::max<size_t>(largestFace, mesh.valence(face));
  // One count size applies to the whole file, so the largest face decides. With byte counts a
  // triangle takes 1 + 3 * 4 = 13 bytes, otherwise 16.
  const bool byteCounts = largestFace <= 255;

  out << "ply\nformat binary_little_endian 1.0\n"
      << "element vertex " << mesh.n_vertices() << "\n"
      << "property float x\nproperty float y\nproperty float z\n"
      << "element face " << mesh.n_faces() << "\n"
      << "property list " << (byteCounts ? "uchar" : "uint") << " int vertex_indices\n"
      << "end_header\n";

  // The argument's type sets the number of bytes written, so the casts below must match the types
  // the header declares.
  auto put = [&](auto value) { writeLittleEndian(out, value); };
  for (auto vertex : mesh.vertices()) {
    const Point& p = mesh.point(vertex);
    put(p[0]);
    put(p[1]);
    put(p[2]);
  }
  for (auto face : mesh.faces()) {
    const std::vector<int> corners = faceCorners(mesh, face);
    if (byteCounts) put(static_cast<uint8_t>(corners.size()));
    else put(static_cast<uint32_t>(corners.size()));
    for (int corner : corners) put(static_cast<int32_t>(corner));
  }
  // Flushing first brings out errors of data still in the buffer, such as a full disk.
  if (!out.flush()) throw std::runtime_error("Failed to write file: " + path);
}

}  // namespace meshfix
