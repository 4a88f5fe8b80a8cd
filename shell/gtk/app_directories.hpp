// The per-user folders of the application, named by its identifier as the desktop's conventions
// ask: its cache below the user's cache folder, its web data (local storage and the like) below the
// user's data folder, the web engine's cache beside the application's cache, and the user's
// download folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace ravik::gtk {

struct AppDirectories {
  // Each is created when it is found; none when it cannot be made.
  std::optional<std::filesystem::path> cache;
  std::optional<std::filesystem::path> download;
  std::optional<std::filesystem::path> web_data;
  std::optional<std::filesystem::path> web_cache;
};

AppDirectories app_directories(std::string_view identifier);

}  // namespace ravik::gtk
