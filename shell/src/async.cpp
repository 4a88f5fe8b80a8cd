// The executor and the blocking pool. Both keep a queue under one mutex; the pool grows on demand so
// that a long blocking body (a tool run of minutes) never holds up other calls.
#include "ravik/async.hpp"

#include <exception>

#include "ravik/quoted.hpp"

namespace ravik {

Executor::Executor(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

Executor::~Executor() { shutdown(); }

// The flag is set under the mutex so that a worker between its check and its wait cannot miss the
// wake-up. Later calls find no joinable thread and do nothing. It must not be called from a
// worker, which would then join itself.
void Executor::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void Executor::spawn(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Executor::work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end a worker: jobs still queued are run first, and the thread
      // leaves once the queue is empty.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Jobs must not throw, since an exception that leaves a thread's function ends the process.
    job();
  }
}

BlockingPool::BlockingPool(std::size_t max_threads) : max_threads_(max_threads) {}

BlockingPool::~BlockingPool() { shutdown(); }

void BlockingPool::shutdown() {
  std::deque<Task> cancelled;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Waiting tasks are taken out under the lock but told of their cancellation after it is
    // released, so that a callback may call `spawn_erased` without a deadlock. Tasks already
    // running are not cut off; the joins below wait for them.
    cancelled.swap(queue_);
  }
  stop_.request_stop();
  wake_.notify_all();
  for (auto& task : cancelled) task.finished("task " + std::to_string(task.id) + " was cancelled");
  // No thread is added once `stopping_` is set, so the list no longer changes.
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void BlockingPool::spawn_erased(std::function<void()> work,
                                std::function<void(std::optional<std::string>)> finished) {
  std::unique_lock lock(mutex_);
  // The number is taken before the stop check, so a task refused during shutdown also has one for
  // its message.
  const std::uint64_t id = next_id_++;
  if (stopping_) {
    lock.unlock();
    finished("task " + std::to_string(id) + " was cancelled");
    return;
  }
  queue_.push_back(Task{id, std::move(work), std::move(finished)});
  // `idle_` still counts threads that were woken but have not yet taken a task, so it is compared
  // with the queue length instead of zero. With one idle thread and two queued tasks, a thread is
  // added; at `max_threads_` the task waits.
  if (queue_.size() > idle_ && threads_.size() < max_threads_) threads_.emplace_back([this] { this->work(); });
  lock.unlock();
  wake_.notify_one();
}

void BlockingPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // Unlike the executor's workers, these leave without draining the queue, because `shutdown`
    // has already taken out and cancelled what was waiting.
    if (stopping_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    // The lock is released while the task runs, so that other threads can take tasks and new ones
    // can be queued.
    lock.unlock();
    run(task);
    lock.lock();
  }
}

void BlockingPool::run(Task& task) {
  std::optional<std::string> failure;
  try {
    task.work();
  } catch (const std::exception& e) {
    failure = "task " + std::to_string(task.id) + " panicked with message " + quoted_text(e.what());
  } catch (...) {
    failure = "task " + std::to_string(task.id) + " panicked";
  }
  // Called exactly once per task run, with no text on success. It lies outside the try block, so
  // `finished` itself must not throw.
  task.finished(std::move(failure));
}

}  // namespace ravik
