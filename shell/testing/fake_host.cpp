// The recording host and the reply helpers for tests.
#include "fake_host.hpp"

#include <gtest/gtest.h>

namespace ravik::testing {
namespace {

// Writes each host call into plain containers and answers from state the test has set, so a test
// fills the fields, makes a call and reads the records. Window requests and queries share one map
// of windows, which creation fills and a Close request shrinks. Work for the main thread is queued
// under a mutex and runs when the test calls run_posted, while delayed work and page functions are
// only stored. For replies, invoke_async gives the app a resolver that stores the reply under a
// lock, and wait blocks until it is there.
const char* request_name(WindowRequest r) {
  switch (r) {
    case WindowRequest::Unminimize: return "unminimize";
    case WindowRequest::Show: return "show";
    case WindowRequest::Focus: return "focus";
    case WindowRequest::Close: return "close";
    case WindowRequest::Minimize: return "minimize";
    case WindowRequest::ToggleMaximize: return "toggle_maximize";
    case WindowRequest::StartDragging: return "start_dragging";
  }
  return "?";
}

}  // namespace

bool FakeHost::window_exists(std::string_view label) { return windows.contains(label); }

std::optional<std::string> FakeHost::window_title(std::string_view label) {
  auto it = windows.find(label);
  if (it == windows.end()) return std::nullopt;
  return it->second.title;
}

// A refused label leaves no trace, so `created` holds successes only. Creating an existing label
// replaces its record, which also resets fullscreen to false.
Status FakeHost::create_window(const NewWindow& window) {
  if (failing_create.contains(window.label)) return fail("window system refused " + window.label);
  created.push_back(window);
  windows[window.label] = Window{window.title};
  return {};
}

Status FakeHost::request_window(std::string_view label, WindowRequest request) {
  // Recorded before the lookup, so a request to a missing window still shows in window_calls
  // although it fails.
  window_calls.push_back(std::string(label) + " " + request_name(request));
  auto it = windows.find(label);
  if (it == windows.end()) return fail("no window " + std::string(label));
  // The record goes at once, so a second Close for the same label fails with "no window".
  if (request == WindowRequest::Close) windows.erase(it);
  return {};
}

Result<bool> FakeHost::is_fullscreen(std::string_view label) {
  window_calls.push_back(std::string(label) + " is_fullscreen");
  if (fullscreen_query_error) return fail(*fullscreen_query_error);
  auto it = windows.find(label);
  // An unknown window counts as not full screen and gives no error.
  return it != windows.end() && it->second.fullscreen;
}

Status FakeHost::set_fullscreen(std::string_view label, bool fullscreen) {
  window_calls.push_back(std::string(label) + " set_fullscreen " + (fullscreen ? "true" : "false"));
  if (fullscreen_request_error) return fail(*fullscreen_request_error);
  // An unknown label changes nothing but still succeeds, unlike in request_window.
  if (auto it = windows.find(label); it != windows.end()) it->second.fullscreen = fullscreen;
  return {};
}

Status FakeHost::emit(std::string_view label, std::string_view event, std::string_view payload_json) {
  if (failing_emit.contains(label)) return fail("page of " + std::string(label) + " gone");
  events.push_back(Event{std::string(label), std::string(event), std::string(payload_json)});
  return {};
}

void FakeHost::evaluate_script(std::string_view label, std::string_view script) {
  scripts.push_back(std::string(label) + ": " + std::string(script));
}

void FakeHost::call_page_function(std::string_view label, std::string_view body, PageCallDone done) {
  page_calls.push_back(PageCall{std::string(label), std::string(body), std::move(done)});
}

void FakeHost::post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) {
  delayed.push_back(Delayed{delay, std::move(work)});
}

void FakeHost::post_to_main(std::function<void()> work) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(work));
  }
  posted_arrived_.notify_all();
}

void FakeHost::run_posted(std::size_t count, std::chrono::seconds limit) {
  std::deque<std::function<void()>> due;
  {
    std::unique_lock lock(posted_mutex_);
    // The count is checked before sleeping too, so work posted before this call satisfies it.
    if (!posted_arrived_.wait_for(lock, limit, [&] { return posted_.size() >= count; })) {
      // Marks the test as failed without leaving the function; whatever did arrive still runs
      // below.
      ADD_FAILURE() << "only " << posted_.size() << " of " << count << " pieces of work were posted to the main thread";
    }
    // The whole queue is taken, even beyond `count`: with three pieces waiting and a count of 1,
    // all three run. They run after the lock is released, so a piece may call post_to_main without
    // deadlock; what it posts waits for the next run.
    due.swap(posted_);
  }
  for (auto& work : due) work();
}

void FakeHost::show_message(std::string_view title, std::string_view text) {
  messages.push_back(Message{std::string(title), std::string(text)});
}

void FakeHost::open_dialog(std::string_view, const OpenDialogOptions& options, OpenDone done) {
  open_requests.push_back(options);
  // With no answer queued, the dialog succeeds with an empty optional. `done` runs before
  // open_dialog returns.
  if (open_answers.empty()) return done(std::optional<std::vector<std::string>>());
  auto answer = std::move(open_answers.front());
  // Removed before `done` runs, so a dialog opened from inside it gets the next answer.
  open_answers.pop_front();
  done(std::move(answer));
}

void FakeHost::save_dialog(std::string_view, const SaveDialogOptions& options, SaveDone done) {
  save_requests.push_back(options);
  if (save_answers.empty()) return done(std::optional<std::string>());
  auto answer = std::move(save_answers.front());
  save_answers.pop_front();
  done(std::move(answer));
}

std::optional<std::filesystem::path> FakeHost::directory(BaseDirectory which) {
  switch (which) {
    case BaseDirectory::Cache: return cache_dir;
    case BaseDirectory::Download: return download_dir;
    case BaseDirectory::WebData: return web_data_dir;
  }
  return std::nullopt;
}

Resolver PendingReply::resolver() {
  // The resolver shares ownership, so a late reply still finds its object after the test has
  // dropped its own pointer. shared_from_this needs an object already held by a shared_ptr, as
  // invoke_async makes it.
  return Resolver([self = shared_from_this()](Reply reply) {
    std::lock_guard lock(self->mutex_);
    self->reply_.emplace(std::move(reply));
    self->arrived_.notify_all();
  });
}

Reply PendingReply::wait(std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, limit, [this] { return reply_.has_value(); })) {
    ADD_FAILURE() << "no reply within " << limit.count() << " s";
    return Reply::error("<no reply>");
  }
  // Returns a copy and keeps the stored reply, so wait can be called again.
  return *reply_;
}

bool PendingReply::arrived() {
  std::lock_guard lock(mutex_);
  return reply_.has_value();
}

std::shared_ptr<PendingReply> invoke_async(App& app, Call call) {
  auto pending = std::make_shared<PendingReply>();
  app.invoke(std::move(call), pending->resolver());
  return pending;
}

Reply invoke_and_wait(App& app, Call call) { return invoke_async(app, std::move(call))->wait(); }

Call make_call(std::string command, json body, std::string window) {
  Call call;
  call.command = std::move(command);
  call.window = std::move(window);
  call.payload = std::move(body);
  return call;
}

}  // namespace ravik::testing
