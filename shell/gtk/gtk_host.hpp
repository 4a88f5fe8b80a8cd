// The shell's host on GTK 3 and WebKitGTK 4.1 (see ravik/host.hpp for what a host does). It is made
// before the application and started after it has been built: `start` opens the window system and
// the web engine, `run` opens the configured windows, calls the set-up hook and runs the event loop
// until the last window has been closed.
//
// A session that ends, Ctrl+C in a terminal or the updater's end of the program (SIGTERM, SIGHUP,
// SIGINT) closes every window as the user's close does: each page is asked first and stores what it
// must keep, and its window goes once it has answered or the close bound has passed, so the program
// ends within that bound. A second signal while the windows close ends the loop at once. The host
// takes these signals from its construction until its loop has ended, so one that comes while the
// program is still starting does the same once the loop runs; one that comes while the program is
// ending after its loop ends it at once, as it would any program.
//
// All pages share one web context, whose data (local storage among it) lives in the application's
// data folder, so it persists between runs; each form of the local origin keeps its own.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_directories.hpp"
#include "downloads.hpp"
#include "ravik/asset_server.hpp"
#include "ravik/context.hpp"
#include "ravik/host.hpp"
#include "web_window.hpp"

namespace ravik::gtk {

class GtkHost final : public Host {
 public:
  // `context` must outlive the host. Takes the quit signals (see above).
  explicit GtkHost(const Context& context);
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;
  ~GtkHost() override;

  // Fails when the window system cannot be reached (no display).
  Status start();
  void run(App& app);

  bool window_exists(std::string_view label) override;
  std::optional<std::string> window_title(std::string_view label) override;
  Status create_window(const NewWindow& window) override;
  Status request_window(std::string_view label, WindowRequest request) override;
  Result<bool> is_fullscreen(std::string_view label) override;
  Status set_fullscreen(std::string_view label, bool fullscreen) override;
  Status emit(std::string_view label, std::string_view event, std::string_view payload_json) override;
  void evaluate_script(std::string_view label, std::string_view script) override;
  void call_page_function(std::string_view label, std::string_view body, PageCallDone done) override;
  void post_to_main(std::function<void()> work) override;
  void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) override;
  void show_message(std::string_view title, std::string_view text) override;
  void open_dialog(std::string_view label, const OpenDialogOptions& options, OpenDone done) override;
  void save_dialog(std::string_view label, const SaveDialogOptions& options, SaveDone done) override;
  std::optional<std::filesystem::path> directory(BaseDirectory which) override;
  std::optional<std::filesystem::path> resource_dir() override;

 private:
  WebWindow* find(std::string_view label);
  Result<WebWindow*> window_of(std::string_view label);
  void open_window(const WindowSpec& spec);
  void window_closed(std::string_view label);
  void end_on_signal();
  void stop_taking_quit_signals();

  const Context& context_;
  const AppDirectories directories_;
  App* app_ = nullptr;
  std::optional<AssetServer> assets_;
  WebKitWebContext* web_context_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  DownloadSink downloads_;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  std::vector<guint> quit_signal_sources_;
  // A quit signal has asked every window to close.
  bool ending_ = false;
  // Whether `run` is running its loop: posted work that comes due after the loop, when the
  // application is gone, is dropped. Shared with the posted work, which may outlive the host.
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace ravik::gtk
