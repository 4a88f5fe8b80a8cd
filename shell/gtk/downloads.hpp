// Downloads that reach the web engine itself (a page's plain download that nothing of the page took
// over) are saved into the user's download folder under the name the page gave, never over an
// existing file and never outside that folder.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ravik::gtk {

// A file name from a name a page suggests: its last component, without control characters; "download"
// when nothing usable is left.
std::string download_file_name(std::string_view suggested);
// `name` in `folder`, or "stem (N).ext" with the first N from 1 that is free.
std::filesystem::path free_path_in(const std::filesystem::path& folder, const std::string& name);

struct DownloadSink {
  std::filesystem::path folder;
  // Receives one line per failed download.
  std::function<void(std::string_view)> diagnostic;
};

// `sink` must outlive the web context.
void save_downloads(WebKitWebContext* context, const DownloadSink& sink);

}  // namespace ravik::gtk
