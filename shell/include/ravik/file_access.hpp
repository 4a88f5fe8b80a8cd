// Where the shell's file calls may reach. A page never names a file freely: it may read a file that
// the user picked in one of the shell's own open dialogs during this run, write one picked in a save
// dialog, and read and write below the folders that the call's permission scopes allow (values
// {"path": "$APPCACHE/**"} and {"path": "$DOWNLOAD/**"}: anything below the host's cache or download
// folder). Every path is made canonical before it is compared: it must be absolute, may hold no ".."
// component, and symbolic links are resolved, so no name and no link leads out of an allowed place.
//
// The download folder is the user's own and holds the files of every other program too. There a page
// may create new files and then read, replace and remove the files it wrote during this run; a file
// that was there before, or that someone else put there, is never read, replaced nor removed (a
// file picked in a dialog stays reachable as picked). A write of a new file is made as a creation
// that fails when the name is taken by then, so nothing that appears between check and write is
// replaced.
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

enum class Access { Read, Write, Remove };

// The path an operation may use, and whether it may only create it: a write of a new file in the
// download folder must not replace a file that someone else put there meanwhile.
struct CheckedPath {
  std::filesystem::path path;
  bool create_new = false;
  bool operator==(const CheckedPath&) const = default;
};

// The canonical form of an absolute path without ".." components (links resolved as far as the path
// exists), or an error text naming the path.
Result<std::filesystem::path> canonical_path(std::string_view path);
// Whether `path` lies strictly below `root`; both canonical.
bool is_below(const std::filesystem::path& path, const std::filesystem::path& root);

class FileAccess {
 public:
  explicit FileAccess(Host& host) : host_(host) {}

  // Records a path the user chose in a dialog of the shell; a save pick (Write) may also be removed.
  void allow_picked(std::string_view path, Access access);

  // The canonical path to use for the operation, or "path not allowed: <path>".
  Result<CheckedPath> check(std::string_view path, Access access, const CommandScope& scope) const;

  // What the file calls report once their disk work is done (any thread); `path` as checked.
  void note_written(const std::filesystem::path& path);
  void note_removed(const std::filesystem::path& path);

 private:
  bool pattern_matches(const json& value, const std::filesystem::path& canonical) const;
  bool in_download_folder(const std::filesystem::path& canonical) const;

  Host& host_;
  mutable std::mutex mutex_;
  std::set<std::pair<std::filesystem::path, Access>> picked_;
  // Files of the download folder written during this run and not removed since.
  std::set<std::filesystem::path> written_;
};

}  // namespace ravik
