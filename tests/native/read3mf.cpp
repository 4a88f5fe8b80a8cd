// Test helper: opens a 3MF package with lib3mf, an independent reader of the format, and prints what
// it understood as one JSON object, so script tests can check the packages the program writes.
//
//   read3mf FILE [--strict]
//
// Output: {"ok":true,"warnings":[...],"objects":[{"id","name","objectColor","vertices":[[x,y,z]...],
// "triangles":[[a,b,c]...],"triangleColors":["#RRGGBBAA" or null, ...]}...],"build":[ids]}, or
// {"ok":false,"error":code,"message":"..."} when the reader refuses the file. In strict mode lib3mf
// turns every warning into an error.
#include <Model/COM/NMR_DLLInterfaces.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace NMR;

namespace {

std::string jsonText(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The text carries its own JSON quotes, so callers append it as it is: 255, 128, 0, 255 gives
// "#FF8000FF" with quotes, eleven characters in a buffer of sixteen.
std::string colorText(const MODELMESHCOLOR_SRGB &color) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\"#%02X%02X%02X%02X\"", color.m_Red, color.m_Green, color.m_Blue, color.m_Alpha);
  return buffer;
}

std::string lastError(PLib3MFBase *instance, DWORD result) {
  // Starts as the failed call's own result, which is still reported if the library sets no code.
  DWORD code = result;
  LPCSTR message = nullptr;
  lib3mf_getlasterror(instance, &code, &message);
  return "{\"ok\":false,\"error\":" + std::to_string(code) + ",\"message\":" + jsonText(message ? message : "") + "}";
}

// Asks twice: the first call has no buffer and only learns the length, the second fills one. The
// buffer is zeroed and one byte longer, so the name is terminated, and it reads as empty if
// nothing was written.
std::string objectName(PLib3MFModelObjectResource *object) {
  ULONG needed = 0;
  lib3mf_object_getnameutf8(object, nullptr, 0, &needed);
  std::vector<char> buffer(needed + 1, 0);
  lib3mf_object_getnameutf8(object, buffer.data(), needed + 1, &needed);
  return std::string(buffer.data());
}

// Gives a quoted colour, or the bare word null when the object's default property is missing or is
// not a colour. The early return comes before there is a handler to release; both later outcomes
// pass the release below.
std::string objectColor(PLib3MFModelObjectResource *object) {
  PLib3MFDefaultPropertyHandler *handler = nullptr;
  if (lib3mf_object_createdefaultpropertyhandler(object, &handler) != 0) return "null";
  eModelPropertyType type = MODELPROPERTYTYPE_NONE;
  std::string result = "null";
  MODELMESHCOLOR_SRGB color{};
  if (lib3mf_defaultpropertyhandler_getpropertytype(handler, &type) == 0 && type == MODELPROPERTYTYPE_COLOR &&
      lib3mf_defaultpropertyhandler_getcolor(handler, 0, &color) == 0) {
    result = colorText(color);
  }
  lib3mf_release(handler);
  return result;
}

// Builds one entry of "objects". The counts start at 0, so a count that is not delivered leaves an
// empty array rather than a read of unset memory.
std::string meshJson(PLib3MFModelMeshObject *mesh) {
  DWORD resourceId = 0;
  lib3mf_resource_getresourceid(mesh, &resourceId);
  DWORD vertexCount = 0;
  DWORD triangleCount = 0;
  lib3mf_meshobject_getvertexcount(mesh, &vertexCount);
  lib3mf_meshobject_gettrianglecount(mesh, &triangleCount);
  std::vector<MODELMESHVERTEX> vertices(vertexCount);
  std::vector<MODELMESHTRIANGLE> triangles(triangleCount);
  // An empty vector's data() may be null, so an empty mesh skips the call.
  if (vertexCount) lib3mf_meshobject_getvertices(mesh, vertices.data(), vertexCount, nullptr);
  if (triangleCount) lib3mf_meshobject_gettriangleindices(mesh, triangles.data(), triangleCount, nullptr);

  std::string out = "{\"id\":" + std::to_string(resourceId) + ",\"name\":" + jsonText(objectName(mesh)) +
                    ",\"objectColor\":" + objectColor(mesh) + ",\"vertices\":[";
  for (DWORD i = 0; i < vertexCount; i++) {
    char buffer[96];
    // Nine significant digits bring back the same 32-bit float when parsed. The longest such
    // number takes 15 characters, so three with brackets and commas stay well under 96.
    std::snprintf(buffer, sizeof buffer, "%s[%.9g,%.9g,%.9g]", i ? "," : "", vertices[i].m_fPosition[0],
                  vertices[i].m_fPosition[1], vertices[i].m_fPosition[2]);
    out += buffer;
  }
  out += "],\"triangles\":[";
  for (DWORD i = 0; i < triangleCount; i++) {
    out += (i ? ",[" : "[") + std::to_string(triangles[i].m_nIndices[0]) + "," +
           std::to_string(triangles[i].m_nIndices[1]) + "," + std::to_string(triangles[i].m_nIndices[2]) + "]";
  }
  out += "],\"triangleColors\":[";
  PLib3MFPropertyHandler *handler = nullptr;
  bool haveHandler = lib3mf_meshobject_createpropertyhandler(mesh, &handler) == 0;
  for (DWORD i = 0; i < triangleCount; i++) {
    eModelPropertyType type = MODELPROPERTYTYPE_NONE;
    MODELMESH_TRIANGLECOLOR_SRGB colors{};
    // A triangle without a readable colour still adds null, so entry i of "triangleColors" belongs
    // to entry i of "triangles".
    std::string entry = "null";
    if (haveHandler && lib3mf_propertyhandler_getpropertytype(handler, i, &type) == 0 &&
        type == MODELPROPERTYTYPE_COLOR && lib3mf_propertyhandler_getcolor(handler, i, &colors) == 0) {
      // Only the first corner's colour is reported; a triangle whose corners differ shows corner
      // 0.
      entry = colorText(colors.m_Colors[0]);
    }
    out += (i ? "," : "") + entry;
  }
  if (haveHandler) lib3mf_release(handler);
  return out + "]}";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read3mf FILE [--strict]\n");
    return 2;
  }
  // Seen only directly after the file name; any other text there leaves strict mode off.
  const bool strict = argc > 2 && std::string(argv[2]) == "--strict";

  PLib3MFModel *model = nullptr;
  if (lib3mf_createmodel(&model) != 0) return 1;
  PLib3MFModelReader *reader = nullptr;
  if (lib3mf_model_queryreader(model, "3mf", &reader) != 0) return 1;
  // Set before the read, which is what the mode governs.
  lib3mf_reader_setstrictmodeactive(reader, strict);
  HRESULT result = lib3mf_reader_readfromfileutf8(reader, argv[1]);
  if (result != 0) {
    std::printf("%s\n", lastError(reader, result).c_str());
    // A refused package also ends with 0, since the refusal is told in the JSON. Callers must look
    // at "ok"; status 1 means that the library's model or reader could not be made.
    return 0;
  }

  std::string out = "{\"ok\":true,\"warnings\":[";
  DWORD warningCount = 0;
  lib3mf_reader_getwarningcount(reader, &warningCount);
  for (DWORD i = 0; i < warningCount; i++) {
    DWORD code = 0;
    ULONG needed = 0;
    // The same two steps as for a name: length first, then text. The code is put before the text,
    // as in "12: text".
    lib3mf_reader_getwarningutf8(reader, i, &code, nullptr, 0, &needed);
    std::vector<char> buffer(needed + 1, 0);
    lib3mf_reader_getwarningutf8(reader, i, &code, buffer.data(), needed + 1, &needed);
    out += (i ? "," : "") + jsonText(std::to_string(code) + ": " + buffer.data());
  }
  out += "],\"objects\":[";

  PLib3MFModelResourceIterator *meshes = nullptr;
  lib3mf_model_getmeshobjects(model, &meshes);
  BOOL hasNext = false;
  bool first = true;
  // The iterator starts before the first mesh, so it must be moved before the current one is
  // taken. Each object taken is released within its own turn.
  while (lib3mf_resourceiterator_movenext(meshes, &hasNext) == 0 && hasNext) {
    PLib3MFModelResource *mesh = nullptr;
    lib3mf_resourceiterator_getcurrent(meshes, &mesh);
    out += (first ? "" : ",") + meshJson(mesh);
    first = false;
    lib3mf_release(mesh);
  }
  lib3mf_release(meshes);

  out += "],\"build\":[";
  PLib3MFModelBuildItemIterator *items = nullptr;
  lib3mf_model_getbuilditems(model, &items);
  // Reset after the mesh loop, or the build list would begin with a comma.
  first = true;
  while (lib3mf_builditemiterator_movenext(items, &hasNext) == 0 && hasNext) {
    PLib3MFModelBuildItem *item = nullptr;
    lib3mf_builditemiterator_getcurrent(items, &item);
    DWORD objectId = 0;
    // This is the number printed as "id" for a mesh. Items are listed one by one, so an object
    // placed twice appears twice.
    lib3mf_builditem_getobjectresourceid(item, &objectId);
    out += (first ? "" : ",") + std::to_string(objectId);
    first = false;
    lib3mf_release(item);
  }
  lib3mf_release(items);
  std::printf("%s]}\n", out.c_str());

  lib3mf_release(reader);
  lib3mf_release(model);
  return 0;
}
