// The async frame: task failures and their texts, cancellation at shutdown, and how a command's
// outcome becomes the reply.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <regex>

#include "fake_host.hpp"
#include "ravik/async_command.hpp"

namespace ravik {
namespace {

using testing::FakeHost;
using testing::invoke_and_wait;
using testing::make_call;

// Runs the body on the pool and blocks until its outcome is there. An exception in the body comes
// back as an error in the Result and is not thrown from here.
template <class F>
Result<std::invoke_result_t<F>> run_in_pool(BlockingPool& pool, F body) {
  std::promise<Result<std::invoke_result_t<F>>> done;
  auto future = done.get_future();
  pool.spawn(std::move(body), [&done](auto outcome) { done.set_value(std::move(outcome)); });
  return future.get();
}

// Task numbers count from 1 within a pool, so the three runs are tasks 1, 2 and 3, and a run added
// in between would shift the expected texts. A std::exception gives its message, quoted and
// escaped; a thrown int has none to give.
TEST(BlockingPool, TaskFailuresNameTheTask) {
  BlockingPool pool(4);
  auto ok = run_in_pool(pool, [] { return 7; });
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 7);
  auto with_text = run_in_pool(pool, []() -> int { throw std::runtime_error("kaputt \"x\""); });
  EXPECT_EQ(with_text.error(), "task 2 panicked with message \"kaputt \\\"x\\\"\"");
  auto without_text = run_in_pool(pool, []() -> int { throw 42; });
  EXPECT_EQ(without_text.error(), "task 3 panicked");
}

// With a single thread the first task holds the worker and the second waits in the queue. When the
// pool ends, the queued task is cancelled while the first is still running, which is why its
// outcome comes first in the list.
TEST(BlockingPool, QueuedTasksAreCancelledAtShutdown) {
  std::vector<std::string> outcomes;
  std::mutex m;
  std::promise<void> started, release;
  auto released = release.get_future().share();
  {
    BlockingPool pool(1);
    pool.spawn([&] { started.set_value(); released.wait(); return 1; }, [&](Result<int> r) {
      // The two callbacks may come from different threads, so the list is guarded.
      std::lock_guard lock(m);
      outcomes.push_back(r ? "ran" : r.error());
    });
    // Without this wait the second task could be queued before the worker has taken up the first.
    started.get_future().wait();
    pool.spawn([] { return 2; }, [&](Result<int> r) {
      std::lock_guard lock(m);
      outcomes.push_back(r ? "ran" : r.error());
    });
    // The pool's end at the closing brace waits for the running task, so the release has to come
    // from another thread. The 50 ms let the pool cancel the queue first; released earlier, the
    // worker could go on to run the second task.
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release.set_value();
    });
    opener.detach();
  }
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0], "task 2 was cancelled");
  EXPECT_EQ(outcomes[1], "ran");
}

// The first task stays blocked until the second has returned its value. A pool that ran its tasks
// one at a time would hang in this test.
TEST(BlockingPool, LongTasksDoNotHoldUpOthers) {
  BlockingPool pool(4);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<Result<int>> slow;
  pool.spawn([released] { released.wait(); return 1; }, [&](Result<int> r) { slow.set_value(std::move(r)); });
  EXPECT_EQ(*run_in_pool(pool, [] { return 2; }), 2);
  release.set_value();
  EXPECT_EQ(*slow.get_future().get(), 1);
}

// A command whose body answers with what its argument asks for.
bool test_command(Invoke& invoke) {
  // The name is checked before the call is moved away. False leaves the call to others; true says
  // that this hook has taken it and that a reply will follow.
  if (invoke.call.command != "echo") return false;
  // The key list pairs with the template's types by position, and the body receives the value
  // after the application.
  spawn_command<std::string>(std::move(invoke), {"what"}, [](App&, std::string what) -> Result<std::string> {
    if (what == "throw") throw std::runtime_error("boom");
    if (what == "fail") return fail("Datei nicht lesbar");
    return what;
  });
  return true;
}

TEST(AsyncCommand, OutcomesBecomeReplies) {
  FakeHost host;
  auto app = Builder().on_command(test_command).build(host, ShellSettings{});
  // The calls share one pool, so the row that throws is task 4 because three bodies ran before it;
  // reordering the rows changes that number. An error that the body returns reaches the page
  // unchanged, while an exception is wrapped as a task error. A wrong argument is refused with the
  // reader's text.
  const std::tuple<json, bool, std::string> cases[] = {
      {json{{"what", ""}}, false, "\"\""},
      {json{{"what", "x"}}, false, "\"x\""},
      {json{{"what", "fail"}}, true, "Datei nicht lesbar"},
      {json{{"what", "throw"}}, true, "Task-Fehler: task 4 panicked with message \"boom\""},
      {json{{"what", 3}}, true, "invalid args `what` for command `echo`: invalid type: integer `3`, expected a string"},
  };
  for (const auto& [body, rejected, expected] : cases) {
    Reply reply = invoke_and_wait(*app, make_call("echo", body));
    ASSERT_EQ(reply.is_error(), rejected) << body;
    EXPECT_EQ(rejected ? reply.error() : reply.value().dump(), expected);
  }
}

// The first call can't end until the second has been answered, so handling them in turn would
// never finish.
TEST(AsyncCommand, CallsRunSideBySide) {
  FakeHost host;
  std::promise<void> second_done;
  auto second = second_done.get_future().share();
  auto hook = [second](Invoke& invoke) {
    // Read here because the call is moved away in the next statement.
    const bool waits = invoke.call.command == "first";
    spawn_command<>(std::move(invoke), {}, [waits, second](App&) -> Result<std::string> {
      if (waits) second.wait();
      return waits ? "first" : "second";
    });
    return true;
  };
  auto app = Builder().on_command(hook).build(host, ShellSettings{});
  auto first = testing::invoke_async(*app, make_call("first"));
  EXPECT_EQ(invoke_and_wait(*app, make_call("second")).value(), "second");
  // Holds for certain, since the promise that the first body waits for is not set until the next
  // line.
  EXPECT_FALSE(first->arrived());
  second_done.set_value();
  EXPECT_EQ(first->wait().value(), "first");
}

// The end of the application while calls are under way: a running body is asked to stop and
// answers, a queued task is cancelled, and a future that reaches its task only once the pool has
// ended gets it cancelled too. Every call is answered exactly once, from a runtime still alive.
TEST(AsyncCommand, EveryCallIsAnsweredWhenTheApplicationEnds) {
  FakeHost host;
  std::promise<void> running;
  auto hook = [&running](Invoke& invoke) {
    if (invoke.call.command == "late") {
      // A future that the runtime resumes only after the pool has begun to shut down.
      auto shared = std::make_shared<Invoke>(std::move(invoke));
      // The closure shares ownership of the call, so it lives until the answer has been given,
      // well after this hook has returned.
      shared->app->runtime().spawn([shared] {
        // Waiting for the stop request makes sure that the task below is handed to a pool that is
        // already ending; "ran" must not become the reply.
        const std::stop_token stop = shared->app->blocking().stop_token();
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        answer_from_blocking_task(shared, []() -> Result<std::string> { return std::string("ran"); });
      });
      return true;
    }
    spawn_command<>(std::move(invoke), {}, [&running](App& app) -> Result<std::string> {
      // A promise can be set just once. If the queued second call ran this body as well, the line
      // would throw and its reply would not be the cancellation expected below.
      running.set_value();
      const std::stop_token stop = app.blocking().stop_token();
      while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return fail("abgebrochen");
    });
    return true;
  };
  ShellSettings settings;
  // One thread, so that the second busy call has to queue behind the first.
  settings.blocking_threads = 1;
  auto app = Builder().on_command(hook).build(host, std::move(settings));
  auto busy = testing::invoke_async(*app, make_call("busy"));
  // The first body must hold the thread before the second call is made, or the two could change
  // places.
  running.get_future().wait();
  auto queued = testing::invoke_async(*app, make_call("busy"));
  auto late = testing::invoke_async(*app, make_call("late"));
  // Ends the application with all three calls open. Their replies are read afterwards through the
  // handles, which do not need the application.
  app.reset();
  EXPECT_EQ(busy->wait().error(), "abgebrochen");
  // Which of the two took its task number first depends on the runtime.
  const std::regex cancelled("Task-Fehler: task [23] was cancelled");
  // The busy call took number 1, which leaves 2 and 3 for these two.
  EXPECT_TRUE(std::regex_match(queued->wait().error(), cancelled));
  EXPECT_TRUE(std::regex_match(late->wait().error(), cancelled));
}

}  // namespace
}  // namespace ravik
