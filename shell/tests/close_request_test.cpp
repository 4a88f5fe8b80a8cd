// Closing a window: the page is asked first and the window goes after its answer or after the
// bound, whichever comes first; a failed question closes at once; the page's own close call and a
// second close while one is under way take the same road.
#include <gtest/gtest.h>

#include "fake_host.hpp"
#include "ravik/app.hpp"

namespace ravik {
namespace {
using testing::FakeHost;
using testing::invoke_and_wait;
using testing::make_call;

// Drives request_close on a fake host that keeps page questions, delayed work and window calls in
// plain containers. A request leaves a question in page_calls and a timed entry in delayed; a test
// then plays either one with answer() or run_delayed() and reads the resulting closes from
// window_calls. No real time passes, so the order of answer and bound is the order of the calls in
// the test.
class CloseRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.windows["main"] = {"ZARNI3D tuvel"};
    host.windows["doc-0"] = {"ZARNI3D tuvel"};
    ShellSettings settings;
    settings.permissions.allowed["plugin:window|close"] = {Grant{std::nullopt, {"*"}, {}}};
    settings.diagnostics = [this](std::string_view line) { diagnostics.emplace_back(line); };
    app = Builder().build(host, std::move(settings));
  }
  // Answers the oldest open question of the page of `label`.
  void answer(const std::string& label, Status outcome) {
    for (auto it = host.page_calls.begin(); it != host.page_calls.end(); ++it) {
      if (it->label != label) continue;
      // The callback is moved out and its entry erased before it runs, because it calls into the
      // app, and a change to page_calls from there would invalidate the iterator.
      auto done = std::move(it->done);
      host.page_calls.erase(it);
      return done(std::move(outcome));
    }
    ADD_FAILURE() << "no question to the page of " << label;
  }
  void run_delayed() {
    // The list is taken out first, so work that schedules more work adds to an empty host.delayed
    // and not to the vector being walked.
    auto due = std::move(host.delayed);
    host.delayed.clear();
    for (auto& later : due) later.work();
  }

  FakeHost host;
  std::vector<std::string> diagnostics;
  // Declared last and so destroyed first: the app is built on host and its diagnostics callback
  // writes into diagnostics.
  std::unique_ptr<App> app;
};

TEST_F(CloseRequest, ThePageAnswersFirstThenTheWindowCloses) {
  app->request_close("main");
  ASSERT_EQ(host.page_calls.size(), 1u);
  EXPECT_EQ(host.page_calls[0].label, "main");
  EXPECT_EQ(host.page_calls[0].body, close_request_body);
  ASSERT_EQ(host.delayed.size(), 1u);
  EXPECT_EQ(host.delayed[0].delay, close_answer_bound);
  EXPECT_TRUE(host.window_calls.empty()) << "the window waits for its page";

  answer("main", {});
  EXPECT_EQ(host.window_calls, std::vector<std::string>{"main close"});
  run_delayed();
  EXPECT_EQ(host.window_calls, std::vector<std::string>{"main close"}) << "the bound finds nothing left to do";
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(CloseRequest, APageThatDoesNotAnswerIsClosedAtTheBound) {
  app->request_close("main");
  run_delayed();
  EXPECT_EQ(host.window_calls, std::vector<std::string>{"main close"});
  EXPECT_EQ(diagnostics, std::vector<std::string>{"window main closes without its page's answer: no answer within 1500 ms"});
  // The question outlives the bound in page_calls, so its callback can still be called after the
  // close.
  answer("main", {});
  EXPECT_EQ(host.window_calls, std::vector<std::string>{"main close"}) << "a late answer closes nothing";
}

TEST_F(CloseRequest, AFailedQuestionClosesAtOnce) {
  app->request_close("doc-0");
  answer("doc-0", fail("TypeError: the handler failed"));
  EXPECT_EQ(host.window_calls, std::vector<std::string>{"doc-0 close"});
  EXPECT_EQ(diagnostics,
            std::vector<std::string>{"window doc-0 closes without its page's answer: TypeError: the handler failed"});
  EXPECT_TRUE(host.windows.contains("main"));
}

TEST_F(CloseRequest, ThePagesOwnCloseAndASecondCloseTakeTheSameRoad) {
  // The command gives its result while the page's question is still open.
  EXPECT_EQ(invoke_and_wait(*app, make_call("plugin:window|close", json::object(), "doc-0")).json_text(), "null");
  app->request_close("doc-0");
  app->request_close("main");
  ASSERT_EQ(host.page_calls.size(), 2u) << "one question per window";
  EXPECT_EQ(host.page_calls[0].label, "doc-0");
  EXPECT_EQ(host.page_calls[1].label, "main");
  // Answered in the reverse order of asking: each window waits for its own page only.
  answer("main", {});
  answer("doc-0", {});
  EXPECT_EQ(host.window_calls, (std::vector<std::string>{"main close", "doc-0 close"}));
  EXPECT_TRUE(host.windows.empty());
}

}  // namespace
}  // namespace ravik
