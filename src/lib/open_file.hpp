// Files that the operating system asks the program to open (a ".zarni" argument of the first or of a
// later launch): reading them, choosing the window that gets each one, keeping it pending until that
// window's page can take it, and handing it over exactly once, either as the event "quvo:open-file"
// or as the answer of the page's command "quvo_take_opened_file".
//
// `OpenFileState` is the pure state machine; the time it reads is passed in. The functions below it
// run the steps around the state (reading and checking, windows, events, diagnostics) and reach the state only
// through `lock_open_file_state`, never twice at once and never while a window is created or a
// dialog shown. All of them run on the main thread, except the reading itself: a path handed to
// the program may name anything, also a FIFO that waits for a writer or a device that never ends,
// so it is read on the blocking pool, only when it is a regular file, and without waiting on the
// open. Reads may end in any order; their files are routed in the order they were asked for. A file
// that cannot be opened as a project (handed_project.hpp) is refused before it is routed: no window
// is made for it and none is given it, and the message is shown over "main".
//
// Window choice: a file goes to "main" while no file has been routed yet and "main" exists; while
// "main" is absent and has not been seen, it goes there only within 4 whole seconds (elapsed time
// truncated) of the first open request that found it absent; otherwise a new window "doc-N" opens,
// N counting from 0 and never reused. A document window's page comes from the same (secure) form of
// the local origin as the page of "main", so that all windows share one local storage: the
// remembered project and the history that every window's "Letzte Dateien" lists, and the language
// the user chose.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ravik/app.hpp"
#include "ravik/guarded.hpp"
#include "handed_project.hpp"

namespace quvo {

inline constexpr std::string_view open_file_event = "quvo:open-file";

// A path as it was handed over and what reading and checking it gave.
struct FileRead {
  std::string path;
  HandedProject project;
};

struct OpenedFile {
  // The last component of the opened path ("zarni3d.zarni" when it has none).
  std::string name;
  // The whole file, valid UTF-8.
  std::string text;
  bool operator==(const OpenedFile&) const = default;
};

// {"name":...,"text":...}: exactly these members in this order, compact.
std::string serialize_opened_file(const OpenedFile& file);
// The serialized file, or null when there is none.
std::string opened_file_to_json(const std::optional<OpenedFile>& file);

// Whether the last component of `path` has the extension "zarni" in any letter case (the text after
// its last "."; a name whose only "." is its first character has none).
bool has_zarni_extension(std::string_view path);

// The first argument after the executable that has the extension "zarni": the file a launch hands
// to the program.
std::optional<std::string> launch_file_argument(const std::vector<std::string>& args);

// The script the shell gives the pages of the window `label` as it makes it (App::window_script):
// for "main" of a launch that names no file it sets `window.QUVO3D_noHandedFile` to true, so that
// the page's start-up need not wait for the answer of its first "quvo_take_opened_file" to learn
// that nothing waits for it; empty for "main" of a launch with a file (the file is still being read)
// and for a document window (made for a file). A file that a later launch hands to "main" while its
// page starts reaches it as any later file does and replaces the project it started with.
std::string window_start_script(const std::vector<std::string>& launch_args, std::string_view label);

// Whether at most 4 whole seconds (the elapsed time truncated) lie between `start` and `now`.
bool within_open_grace(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);

class OpenFileState {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The number of a new open request, counting from 0.
  std::uint64_t take_ticket() { return next_ticket_++; }
  // Keeps the finished read of request `ticket` and returns the reads now due, in request order:
  // none while an earlier request is still being read.
  std::vector<FileRead> arrive(std::uint64_t ticket, FileRead read);

  // Chooses the window for a file opened now and counts it as routed.
  std::string route(bool main_exists, TimePoint now);
  // The file waiting for `label`; a later one replaces an earlier one.
  void store(const std::string& label, OpenedFile file);
  void drop(std::string_view label);
  void mark_ready(std::string_view label);
  void mark_main_seen() { main_ready_ = true; }
  // What the page's own request gets: marks the window ready and hands out its file, if any.
  std::optional<OpenedFile> take(std::string_view label);
  // The file of a ready window, handed out; none while the window is not ready.
  std::optional<OpenedFile> take_if_ready(std::string_view label);

  const std::unordered_map<std::string, OpenedFile>& pending() const { return pending_; }
  const std::unordered_set<std::string>& ready_labels() const { return ready_labels_; }
  std::uint64_t next_doc() const { return next_doc_; }
  bool main_claimed() const { return main_claimed_; }
  bool main_ready() const { return main_ready_; }

 private:
  std::string new_doc_label();

  std::unordered_map<std::string, OpenedFile> pending_;
  std::unordered_set<std::string> ready_labels_;
  std::uint64_t next_doc_ = 0;
  bool main_claimed_ = false;
  bool main_ready_ = false;
  std::optional<TimePoint> grace_start_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t next_due_ = 0;
  std::map<std::uint64_t, FileRead> arrived_;
};

using GuardedOpenFileState = ravik::Guarded<OpenFileState>;

GuardedOpenFileState::Lock lock_open_file_state(ravik::App& app);

// Opens `path` if it qualifies: reads it on the blocking pool and, back on the main thread, routes
// it, opens a document window when needed and delivers it when that window is ready.
void open_file_request(ravik::App& app, std::string_view path);
// Sends the pending file of `label` as the event, if its page is ready. A file whose event cannot be
// sent stays pending for the page's own request.
void deliver_pending_file(ravik::App& app, std::string_view label);
std::optional<OpenedFile> take_opened_file(ravik::App& app, std::string_view label);
// A second launch: opens its first qualifying argument (a relative one below the launch's working
// directory), or else brings "main" forward.
void on_second_instance(ravik::App& app, const std::vector<std::string>& args, std::string_view working_dir);
// A window's page has finished loading: the window is ready for files, and gets its pending one.
void page_finished_loading(ravik::App& app, std::string_view label);
// At set-up: records that "main" exists, if it does.
void note_main_window_present(ravik::App& app);

}  // namespace quvo
