// The extension rule of save dialogs (see save_name.hpp).
#include "ravik/save_name.hpp"

#include <cctype>

namespace ravik {

// Compares a path's ending with the filters' extensions, ignoring case, and appends the first
// filter's first extension if none fits.
bool ends_with_extension(std::string_view path, std::string_view extension) {
  if (path.size() < extension.size() + 1 || path[path.size() - extension.size() - 1] != '.') return false;
  const std::string_view end = path.substr(path.size() - extension.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(end[i])) != std::tolower(static_cast<unsigned char>(extension[i]))) {
      return false;
    }
  }
  return true;
}

// With the extensions txt and md, "/a/n.md" stays, while "/a/n.doc" becomes "/a/n.doc.txt".
std::string with_filter_extension(std::string_view path, const std::vector<DialogFilter>& filters) {
  std::string result(path);
  if (filters.empty() || filters.front().extensions.empty()) return result;
  for (const DialogFilter& filter : filters) {
    for (const std::string& extension : filter.extensions) {
      // A "*" in whichever filter accepts the name as it is. An empty extension is skipped, or it
      // would match a path ending in a dot.
      if (extension == "*" || (!extension.empty() && ends_with_extension(path, extension))) return result;
    }
  }
  const std::string& first = filters.front().extensions.front();
  if (!first.empty()) result += "." + first;
  return result;
}

}  // namespace ravik
