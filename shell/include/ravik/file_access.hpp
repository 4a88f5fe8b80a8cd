// Where the shell's file calls may reach. A page never names a file freely: it may read a file that
// the user picked in one of the shell's own open dialogs during this run, write one picked in a save
// dialog, and read and write below the folders that the call's permission scopes allow (values
// {"path": "$APPCACHE/**"} and {"path": "$DOWNLOAD/**"}: anything below the host's cache or download
// folder). Every path is made canonical before it is compared: it must be absolute, may hold no ".."
// component, and symbolic links are resolved, so no name and no link leads out of an allowed place.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "ravik/acl.hpp"
#include "ravik/host.hpp"
#include "ravik/result.hpp"

namespace ravik {

enum class Access { Read, Write };

// The canonical form of an absolute path without ".." components (links resolved as far as the path
// exists), or an error text naming the path.
Result<std::filesystem::path> canonical_path(std::string_view path);
// Whether `path` lies strictly below `root`; both canonical.
bool is_below(const std::filesystem::path& path, const std::filesystem::path& root);

class FileAccess {
 public:
  explicit FileAccess(Host& host) : host_(host) {}

  // Records a path the user chose in a dialog of the shell.
  void allow_picked(std::string_view path, Access access);

  // The canonical path to use for the operation, or "path not allowed: <path>".
  Result<std::filesystem::path> check(std::string_view path, Access access, const CommandScope& scope) const;

 private:
  bool pattern_matches(const json& value, const std::filesystem::path& canonical) const;

  Host& host_;
  mutable std::mutex mutex_;
  std::set<std::pair<std::filesystem::path, Access>> picked_;
};

}  // namespace ravik
