// Reads a 3MF package with lib3mf, a reader of the format made apart from this program, in its
// strict mode (where a warning fails the read), and prints what it found as one JSON object: the
// reader's warnings and, per mesh object, its name, vertices and triangles with the colour of each
// triangle ("#rrggbbaa", or null for none). The page's 3MF writer tests compare this with what they
// wrote. Exit status 1 with the reader's error text on standard error when the package is refused.
#include <Model/COM/NMR_DLLInterfaces.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace NMR;

namespace {

bool check(LIB3MFRESULT result, PLib3MFBase *instance, const char *what) {
  if (result == LIB3MF_OK) return true;
  DWORD code = 0;
  LPCSTR message = nullptr;
  if (instance) lib3mf_getlasterror(instance, &code, &message);
  std::fprintf(stderr, "%s failed (%u): %s\n", what, static_cast<unsigned>(code), message ? message : "no message");
  return false;
}

std::string jsonText(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string colorText(const MODELMESHCOLOR_SRGB &color) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\"#%02x%02x%02x%02x\"", color.m_Red, color.m_Green, color.m_Blue, color.m_Alpha);
  return buffer;
}

bool printMesh(PLib3MFModelMeshObject *mesh) {
  ULONG needed = 0;
  lib3mf_object_getnameutf8(mesh, nullptr, 0, &needed);
  std::vector<char> name(needed + 1, '\0');
  if (!check(lib3mf_object_getnameutf8(mesh, name.data(), needed + 1, &needed), mesh, "name")) return false;
  DWORD vertexCount = 0, triangleCount = 0;
  if (!check(lib3mf_meshobject_getvertexcount(mesh, &vertexCount), mesh, "vertex count")) return false;
  if (!check(lib3mf_meshobject_gettrianglecount(mesh, &triangleCount), mesh, "triangle count")) return false;
  PLib3MFPropertyHandler *properties = nullptr;
  if (!check(lib3mf_meshobject_createpropertyhandler(mesh, &properties), mesh, "property handler")) return false;

  std::printf("{\"name\":%s,\"vertices\":[", jsonText(name.data()).c_str());
  for (DWORD i = 0; i < vertexCount; i++) {
    MODELMESHVERTEX vertex;
    if (!check(lib3mf_meshobject_getvertex(mesh, i, &vertex), mesh, "vertex")) return false;
    std::printf("%s[%.9g,%.9g,%.9g]", i ? "," : "", vertex.m_fPosition[0], vertex.m_fPosition[1], vertex.m_fPosition[2]);
  }
  std::printf("],\"triangles\":[");
  for (DWORD i = 0; i < triangleCount; i++) {
    MODELMESHTRIANGLE triangle;
    if (!check(lib3mf_meshobject_gettriangle(mesh, i, &triangle), mesh, "triangle")) return false;
    eModelPropertyType type = MODELPROPERTYTYPE_NONE;
    lib3mf_propertyhandler_getpropertytype(properties, i, &type);
    std::string color = "null";
    if (type == MODELPROPERTYTYPE_COLOR) {
      MODELMESH_TRIANGLECOLOR_SRGB colors;
      if (check(lib3mf_propertyhandler_getcolor(properties, i, &colors), properties, "colour")) color = colorText(colors.m_Colors[0]);
    }
    std::printf("%s{\"v\":[%u,%u,%u],\"color\":%s}", i ? "," : "", static_cast<unsigned>(triangle.m_nIndices[0]),
                static_cast<unsigned>(triangle.m_nIndices[1]), static_cast<unsigned>(triangle.m_nIndices[2]), color.c_str());
  }
  std::printf("]}");
  lib3mf_release(properties);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read3mf FILE.3mf\n");
    return 2;
  }
  PLib3MFModel *model = nullptr;
  PLib3MFModelReader *reader = nullptr;
  if (!check(lib3mf_createmodel(&model), nullptr, "model")) return 1;
  if (!check(lib3mf_model_queryreader(model, "3mf", &reader), model, "reader")) return 1;
  lib3mf_reader_setstrictmodeactive(reader, true);
  if (!check(lib3mf_reader_readfromfileutf8(reader, argv[1]), reader, "read")) return 1;
  DWORD warnings = 0;
  lib3mf_reader_getwarningcount(reader, &warnings);

  std::printf("{\"warnings\":%u,\"objects\":[", static_cast<unsigned>(warnings));
  PLib3MFModelResourceIterator *meshes = nullptr;
  if (!check(lib3mf_model_getmeshobjects(model, &meshes), model, "mesh objects")) return 1;
  BOOL more = false;
  bool first = true;
  while (lib3mf_resourceiterator_movenext(meshes, &more) == LIB3MF_OK && more) {
    PLib3MFModelResource *mesh = nullptr;
    if (!check(lib3mf_resourceiterator_getcurrent(meshes, &mesh), meshes, "current mesh")) return 1;
    if (!first) std::printf(",");
    first = false;
    if (!printMesh(mesh)) return 1;
    lib3mf_release(mesh);
  }
  std::printf("]}\n");
  lib3mf_release(meshes);
  lib3mf_release(reader);
  lib3mf_release(model);
  return 0;
}
