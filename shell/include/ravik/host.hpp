// The host interface: everything the display-free shell core needs from the platform layer (the
// windowing toolkit and its web view). A host is a thin adapter; all rules live in the core.
//
// What a host implements (see `Host` below) and what it calls:
//   * Build the application once: `ravik::Builder` with the program's plugins (the shell's own in
//     plugins.hpp and single_instance.hpp), managed state and hooks, then
//     `builder.build(host, ravik::shell_settings(context))` with the program's generated
//     `ravik::Context` (context.hpp); the `App` must be destroyed before the host. The
//     context also gives the windows to open at start (`config.windows`, label "main"), the default
//     window icon, the scripts to inject into every page (`page_scripts`, in order) and the updater's
//     settings (`config.plugins["updater"]`).
//   * Serve every request of the local origin (the secure form for windows with `use_https_scheme`,
//     the plain form otherwise) with `resolve_asset(context.assets, path)`: status, type and body.
//   * Every call of a page (the bridge's `core.invoke(name, args)` and the bridge's own module calls
//     such as "plugin:fs|read_file") goes to `App::invoke(call, resolver)` on the main thread, with
//     the calling window's label and whether the page comes from the shell's own origin. The
//     resolver's send function may run on any thread: the host passes the `Reply` to the page's
//     thread and settles the page's promise: `json_text()` resolves it with that JSON value,
//     `bytes()` with the bytes (a Uint8Array), `error()` rejects it with that plain string.
//   * The shell's module calls that the core answers, with their arguments (JSON object members
//     unless noted) and replies; each passes the permission tables first, and window calls act on
//     the calling window:
//       plugin:window|close, |minimize, |toggle_maximize, |start_dragging   {}  -> null
//                            (close answers at once and closes as the user's close does, below)
//       plugin:window|is_fullscreen                                       {}  -> boolean
//       plugin:window|set_fullscreen                          {value: boolean} -> null
//       plugin:dialog|open   {multiple?, filters?: [{name, extensions: [..]}], defaultPath?, title?}
//                            -> null, a path, or (multiple) an array of paths
//       plugin:dialog|save   {filters?, defaultPath?, title?}  -> null or a path, which carries the
//                            first filter's extension unless it ends in one of theirs (save_name.hpp)
//       plugin:fs|read_file  {path, options?: {baseDir?}}  -> bytes
//       plugin:fs|write_file raw-bytes body; headers "path" (percent-encoded UTF-8) and optionally
//                            "options" (JSON text {baseDir?, freeName?})  -> null; with freeName true
//                            a taken name is never replaced: the first free "name (n).ext" is
//                            written instead, and the answer is the path written
//       plugin:fs|remove     {path, options?: {baseDir?}}  -> null
//       plugin:path|resolve_directory  {directory: number}  -> the directory as text
//     `baseDir` and `directory` take the numbers of `BaseDirectory`: the bridge's `path.cacheDir()`
//     asks for Cache (1), and `path.BaseDirectory.Download` is 2. With a base directory the path is
//     a relative name below it. File calls reach only paths picked in the shell's own dialogs during
//     this run and paths below the cache and download directories (see file_access.hpp).
//   * Events: the core calls `emit`, and the page's bridge dispatches the event to the listeners of
//     its `event.listen`; listening needs no native call.
//   * Closing: when the user closes a window (the window system's close request), the host keeps
//     the window and calls `App::request_close(label)`; the core asks the page to keep what it must
//     keep (see close_request.hpp) and then closes the window with `WindowRequest::Close`.
//   * The hooks: once the windows configured to open at start exist, `App::run_setup_hook()`; for
//     every page-load event of every window (a new page committed, a page finished loading)
//     `App::page_load(label, event)`. The program's hooks (src/lib/hooks.hpp) open a ".zarni"
//     command-line argument, start the update check and deliver files to pages that have loaded.
//     The GTK host (shell/gtk) and the program's start-up (src/app/run.cpp) show the whole order.
//
// Threads: every `Host` function is called on the main thread, except `directory` and
// `resource_dir`, which blocking work calls from pool threads (return fixed values), and
// `post_to_main`, through which work of any thread comes back to the main thread. No `Host`
// function may run page code or call `App::invoke` or a program hook before it returns: `emit` only
// posts the event to the page (the open-file state is locked while it runs). Dialogs answer through
// their callback on the main thread, at once or later.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ravik/json.hpp"
#include "ravik/result.hpp"

namespace ravik {

// `WebData` is where the web view keeps the pages' own data (their local storage among it); the
// program asks about its disk, no page names it.
enum class BaseDirectory : int { Cache = 1, Download = 2, WebData = 3 };

// The base directory that a page names by its number, if it is one.
inline std::optional<BaseDirectory> base_directory_numbered(const nlohmann::json& number) {
  if (number == int(BaseDirectory::Cache)) return BaseDirectory::Cache;
  if (number == int(BaseDirectory::Download)) return BaseDirectory::Download;
  return std::nullopt;
}

// A window created at run time; everything not named keeps the toolkit's default.
struct NewWindow {
  std::string label;
  std::string title;
  // The page, below the shell's local origin (served from the asset table).
  std::string url = "index.html";
  double width = 1440;
  double height = 900;
  bool resizable = true;
  bool decorations = false;
  // The secure (https) or the plain form of the local origin; it decides whose local storage the
  // page shares.
  bool https_scheme = false;
};

// `Close` closes the window at once, without asking its page: the end of `App::request_close`.
enum class WindowRequest { Unminimize, Show, Focus, Close, Minimize, ToggleMaximize, StartDragging };

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogOptions {
  bool multiple = false;
  std::vector<DialogFilter> filters;
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};

struct SaveDialogOptions {
  std::vector<DialogFilter> filters;
  std::optional<std::string> default_path;
  std::optional<std::string> title;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual bool window_exists(std::string_view label) = 0;
  virtual std::optional<std::string> window_title(std::string_view label) = 0;
  virtual Status create_window(const NewWindow& window) = 0;
  virtual Status request_window(std::string_view label, WindowRequest request) = 0;
  virtual Result<bool> is_fullscreen(std::string_view label) = 0;
  virtual Status set_fullscreen(std::string_view label, bool fullscreen) = 0;

  // Posts an event with a JSON payload text to the page of the window with this label.
  virtual Status emit(std::string_view label, std::string_view event, std::string_view payload_json) = 0;
  // Runs a script in the page of the window with this label, without waiting for it; a script that
  // fails in the page is not reported.
  virtual void evaluate_script(std::string_view label, std::string_view script) = 0;

  // Runs `body` as the body of an async function in the page of the window with this label; `done`
  // gets, on the main thread and never before this call has returned, the outcome once the function
  // has returned or its promise has settled: success, or the page's error or the reason it could
  // not run. It may never come (a page that hangs); it may come after the window has gone.
  using PageCallDone = std::function<void(Status)>;
  virtual void call_page_function(std::string_view label, std::string_view body, PageCallDone done) = 0;

  // Runs `work` on the main thread later, never before this call has returned; any thread may call it.
  virtual void post_to_main(std::function<void()> work) = 0;
  // Runs `work` on the main thread once `delay` has passed; called on the main thread.
  virtual void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;

  // A native message dialog with the toolkit's default kind and buttons; returns without waiting.
  virtual void show_message(std::string_view title, std::string_view text) = 0;
  // Native file dialogs, modal to the window; `done` gets the chosen paths, none when cancelled. The
  // save dialog settles the extension (`with_filter_extension`) before it asks whether an existing
  // file may be replaced (not asked for a write-protected one, which no write replaces), and answers
  // with the settled path.
  using OpenDone = std::function<void(Result<std::optional<std::vector<std::string>>>)>;
  virtual void open_dialog(std::string_view label, const OpenDialogOptions& options, OpenDone done) = 0;
  using SaveDone = std::function<void(Result<std::optional<std::string>>)>;
  virtual void save_dialog(std::string_view label, const SaveDialogOptions& options, SaveDone done) = 0;

  // The application's own folders (created by the host), and the folder that holds the program's
  // resources (on Linux the directory of the running executable); none when not known.
  virtual std::optional<std::filesystem::path> directory(BaseDirectory which) = 0;
  virtual std::optional<std::filesystem::path> resource_dir() = 0;
};

}  // namespace ravik
