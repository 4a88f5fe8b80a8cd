// The folders from GLib's view of the XDG base and user directories.
#include "app_directories.hpp"

#include <glib.h>

#include <system_error>

namespace ravik::gtk {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> made(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::nullopt;
  return dir;
}

fs::path download_folder() {
  if (const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return configured;
  return fs::path(g_get_home_dir()) / "Downloads";
}

}  // namespace

AppDirectories app_directories(std::string_view identifier) {
  const fs::path user_cache = g_get_user_cache_dir();
  // The web engine's cache is not below the application's cache, which pages may write into.
  return {made(user_cache / identifier), made(download_folder()), made(fs::path(g_get_user_data_dir()) / identifier),
          made(user_cache / (std::string(identifier) + "-web"))};
}

}  // namespace ravik::gtk
