// A host for tests: windows are records, every window request, event and message is written down,
// dialogs answer from queues the test fills, and failures can be switched on per window. Beside it,
// helpers that make a call and wait for its reply.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ravik/app.hpp"
#include "ravik/host.hpp"

namespace ravik::testing {

class FakeHost : public Host {
 public:
  struct Window {
    std::string title;
    bool fullscreen = false;
  };
  struct Event {
    std::string label;
    std::string event;
    std::string payload;
    bool operator==(const Event&) const = default;
  };
  struct Message {
    std::string title;
    std::string text;
  };

  std::map<std::string, Window, std::less<>> windows;
  // Window requests and full-screen calls in order, e.g. "main set_fullscreen false", "main focus".
  std::vector<std::string> window_calls;
  std::vector<NewWindow> created;
  std::vector<Event> events;
  std::vector<Message> messages;
  // Scripts run in pages, as "label: script".
  std::vector<std::string> scripts;
  // Page functions called and not yet answered; the test answers them with `done`.
  struct PageCall {
    std::string label;
    std::string body;
    PageCallDone done;
  };
  std::vector<PageCall> page_calls;
  // Work posted for later, with its delay; the test runs it when it likes.
  struct Delayed {
    std::chrono::milliseconds delay;
    std::function<void()> work;
  };
  std::vector<Delayed> delayed;

  std::set<std::string, std::less<>> failing_create;
  std::set<std::string, std::less<>> failing_emit;
  std::optional<std::string> fullscreen_query_error;
  std::optional<std::string> fullscreen_request_error;

  std::deque<Result<std::optional<std::vector<std::string>>>> open_answers;
  std::deque<Result<std::optional<std::string>>> save_answers;
  std::vector<OpenDialogOptions> open_requests;
  std::vector<SaveDialogOptions> save_requests;

  std::optional<std::filesystem::path> cache_dir;
  std::optional<std::filesystem::path> download_dir;
  std::optional<std::filesystem::path> web_data_dir;
  std::optional<std::filesystem::path> resources;

  bool window_exists(std::string_view label) override;
  std::optional<std::string> window_title(std::string_view label) override;
  Status create_window(const NewWindow& window) override;
  Status request_window(std::string_view label, WindowRequest request) override;
  Result<bool> is_fullscreen(std::string_view label) override;
  Status set_fullscreen(std::string_view label, bool fullscreen) override;
  Status emit(std::string_view label, std::string_view event, std::string_view payload_json) override;
  void evaluate_script(std::string_view label, std::string_view script) override;
  void call_page_function(std::string_view label, std::string_view body, PageCallDone done) override;
  // Work posted to the main thread waits until the test runs it with `run_posted`.
  void post_to_main(std::function<void()> work) override;
  void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) override;
  void show_message(std::string_view title, std::string_view text) override;
  void open_dialog(std::string_view label, const OpenDialogOptions& options, OpenDone done) override;
  void save_dialog(std::string_view label, const SaveDialogOptions& options, SaveDone done) override;
  std::optional<std::filesystem::path> directory(BaseDirectory which) override;
  std::optional<std::filesystem::path> resource_dir() override { return resources; }

  // Runs the posted work in order on the calling thread (the test's main thread), once at least
  // `count` pieces have been posted since the last run; too few within `limit` fail the test.
  void run_posted(std::size_t count = 1, std::chrono::seconds limit = std::chrono::seconds(20));

 private:
  std::mutex posted_mutex_;
  std::condition_variable posted_arrived_;
  std::deque<std::function<void()>> posted_;
};

// A reply that may arrive later, from any thread.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  Resolver resolver();
  // Waits up to `limit` for the reply; a missing reply fails the calling test.
  Reply wait(std::chrono::seconds limit = std::chrono::seconds(20));
  bool arrived();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Reply> reply_;
};

std::shared_ptr<PendingReply> invoke_async(App& app, Call call);
Reply invoke_and_wait(App& app, Call call);
// A call of `command` from `window` with a JSON body.
Call make_call(std::string command, json body = json::object(), std::string window = "main");

}  // namespace ravik::testing
