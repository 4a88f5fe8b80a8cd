// Canonical paths and the check of file calls against dialog picks and scope patterns. A scope
// pattern is a path that may start with "$APPCACHE" or "$DOWNLOAD" and may end in "/**" (anything
// strictly below); other patterns name one path exactly.
#include "ravik/file_access.hpp"

#include <algorithm>
#include <system_error>

namespace ravik {
namespace fs = std::filesystem;

Result<fs::path> canonical_path(std::string_view text) {
  const fs::path path(text);
  if (text.empty() || !path.is_absolute()) return fail("not an absolute path: " + std::string(text));
  for (const auto& part : path) {
    if (part == "..") return fail("path with \"..\": " + std::string(text));
  }
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(path, ec);
  if (ec) return fail("path not resolvable: " + std::string(text) + ": " + ec.message());
  // A final separator leaves an empty last element; the path means the same without it.
  if (!canonical.has_filename() && canonical != canonical.root_path()) canonical = canonical.parent_path();
  return canonical;
}

bool is_below(const fs::path& path, const fs::path& root) {
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end() && p != path.end();
}

void FileAccess::allow_picked(std::string_view path, Access access) {
  auto canonical = canonical_path(path);
  if (!canonical) return;
  std::lock_guard lock(mutex_);
  picked_.emplace(std::move(canonical).value(), access);
}

bool FileAccess::pattern_matches(const json& value, const fs::path& canonical) const {
  if (!value.is_object() || !value.contains("path") || !value["path"].is_string()) return false;
  std::string pattern = value["path"].get<std::string>();
  const bool recursive = pattern.ends_with("/**");
  if (recursive) pattern.resize(pattern.size() - 3);

  static const std::pair<std::string_view, BaseDirectory> variables[] = {
      {"$APPCACHE", BaseDirectory::Cache}, {"$DOWNLOAD", BaseDirectory::Download}};
  for (const auto& [name, which] : variables) {
    if (pattern.starts_with(name)) {
      auto dir = host_.directory(which);
      if (!dir) return false;
      pattern = dir->string() + pattern.substr(name.size());
      break;
    }
  }
  if (pattern.starts_with('$')) return false;
  auto root = canonical_path(pattern);
  if (!root) return false;
  return recursive ? is_below(canonical, *root) : canonical == *root;
}

bool FileAccess::in_download_folder(const fs::path& canonical) const {
  auto dir = host_.directory(BaseDirectory::Download);
  if (!dir) return false;
  auto root = canonical_path(dir->string());
  return root && is_below(canonical, *root);
}

Result<CheckedPath> FileAccess::check(std::string_view path, Access access, const CommandScope& scope) const {
  auto refused = [&] { return fail("path not allowed: " + std::string(path)); };
  auto canonical = canonical_path(path);
  if (!canonical) return refused();
  auto matches = [&](const json& v) { return pattern_matches(v, *canonical); };
  if (std::any_of(scope.deny.begin(), scope.deny.end(), matches)) return refused();
  bool own = false;
  {
    std::lock_guard lock(mutex_);
    const Access picked_as = access == Access::Remove ? Access::Write : access;
    if (picked_.contains({*canonical, picked_as})) return CheckedPath{*canonical};
    own = written_.contains(*canonical);
  }
  if (!std::any_of(scope.allow.begin(), scope.allow.end(), matches)) return refused();
  if (own || !in_download_folder(*canonical)) return CheckedPath{*canonical};
  // Someone else's file, or a name that is free: only a write may go on, and only as a creation.
  std::error_code ec;
  if (access != Access::Write || fs::symlink_status(*canonical, ec).type() != fs::file_type::not_found) return refused();
  return CheckedPath{*canonical, true};
}

void FileAccess::note_written(const fs::path& path) {
  if (!in_download_folder(path)) return;
  std::lock_guard lock(mutex_);
  written_.insert(path);
}

void FileAccess::note_removed(const fs::path& path) {
  std::lock_guard lock(mutex_);
  written_.erase(path);
}

}  // namespace ravik
