// The shell's async runtime: an `Executor` whose few threads run command futures (short steps that
// never block), and a `BlockingPool` whose threads run the blocking work of commands (files,
// processes). A blocking task reports either the body's own outcome or a task failure: the body threw
// ("task N panicked with message \"...\"", or "task N panicked" for a throw that carries no text), or
// the pool shut down before the task ran ("task N was cancelled"). Tasks are numbered from 1 in the
// order they are spawned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "ravik/result.hpp"

namespace ravik {

class Executor {
 public:
  explicit Executor(std::size_t threads);
  // Calls `shutdown`.
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Jobs spawned before `shutdown` has returned still run, also those that running jobs spawn.
  void spawn(std::function<void()> job);
  // Runs what is still queued, then joins the threads; later calls do nothing. Called from a thread
  // that is not one of the executor's.
  void shutdown();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class BlockingPool {
 public:
  // Threads are started when work waits and no thread is idle, up to `max_threads`.
  explicit BlockingPool(std::size_t max_threads);
  // Calls `shutdown`.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs `body` once on a pool thread and hands its value, or the task failure text as the error, to
  // `done` on the thread where the task ended.
  template <class F>
  void spawn(F body, std::function<void(Result<std::invoke_result_t<F>>)> done) {
    using T = std::invoke_result_t<F>;
    auto value = std::make_shared<std::optional<T>>();
    spawn_erased([value, body = std::move(body)]() mutable { value->emplace(std::invoke(body)); },
                 [value, done = std::move(done)](std::optional<std::string> failure) {
                   if (failure) done(fail(std::move(*failure)));
                   else done(std::move(**value));
                 });
  }

  // Requested when the pool shuts down; long bodies watch it to end early.
  std::stop_token stop_token() const { return stop_.get_token(); }

  // Asks running bodies to stop (see `stop_token`), cancels queued tasks and joins every thread;
  // later calls do nothing. A task spawned afterwards is cancelled at once, in `spawn`.
  void shutdown();

 private:
  struct Task {
    std::uint64_t id;
    std::function<void()> work;
    std::function<void(std::optional<std::string>)> finished;
  };
  void spawn_erased(std::function<void()> work, std::function<void(std::optional<std::string>)> finished);
  void work();
  static void run(Task& task);

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::uint64_t next_id_ = 1;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::stop_source stop_;
  std::vector<std::thread> threads_;
};

}  // namespace ravik
