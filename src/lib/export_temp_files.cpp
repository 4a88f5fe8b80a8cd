// The check of chunk-command paths against the cache folder and the export file names.
#include "export_temp_files.hpp"

#include "ravik/file_access.hpp"

namespace quvo {

ravik::Result<std::filesystem::path> export_temp_file(ravik::App& app, std::string_view path) {
  auto refused = ravik::fail("Zugriff verweigert (" + std::string(path) + "): nur Export-Dateien im Cache-Ordner der App");
  auto cache = app.host().directory(ravik::BaseDirectory::Cache);
  if (!cache) return refused;
  auto root = ravik::canonical_path(cache->string());
  auto target = ravik::canonical_path(path);
  if (!root || !target || !ravik::is_below(*target, *root)) return refused;
  const std::string name = target->filename().string();
  if (!name.starts_with("zarni3d-export-") || !name.ends_with(".tmp")) return refused;
  return target;
}

}  // namespace quvo
