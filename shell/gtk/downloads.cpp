// The engine asks where to put each download ("decide-destination"); the answer is a free path in
// the download folder, and a failed download is reported as a diagnostic line.
#include "downloads.hpp"

#include <system_error>

#include "ravik/file_io.hpp"

namespace ravik::gtk {
namespace fs = std::filesystem;

std::string download_file_name(std::string_view suggested) {
  if (const auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  for (char c : suggested) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name.push_back(c);
  }
  // A name of dots alone would mean the folder itself or its parent.
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

fs::path free_path_in(const fs::path& folder, const std::string& name) {
  const fs::path wanted = folder / name;
  std::error_code ec;
  if (!fs::exists(wanted, ec)) return wanted;
  for (int n = 1;; ++n) {
    fs::path candidate = folder / numbered_file_name(name, n);
    if (!fs::exists(candidate, ec)) return candidate;
  }
}

namespace {

gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  const auto& sink = *static_cast<const DownloadSink*>(data);
  const fs::path target = free_path_in(sink.folder, download_file_name(suggested ? suggested : ""));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, target.c_str());
  return TRUE;
}

void failed(WebKitDownload* download, GError* error, gpointer data) {
  const auto& sink = *static_cast<const DownloadSink*>(data);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  sink.diagnostic(std::string("download of ") + (uri ? uri : "?") + " failed: " + (error ? error->message : "?"));
}

void started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(failed), data);
}

}  // namespace

void save_downloads(WebKitWebContext* context, const DownloadSink& sink) {
  g_signal_connect(context, "download-started", G_CALLBACK(started), const_cast<DownloadSink*>(&sink));
}

}  // namespace ravik::gtk
