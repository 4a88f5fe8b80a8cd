// The update-check sequence (see update_check.h). Failures are exceptions from the updater; they
// all end here, unreported, because an update the user never asked for must not disturb the
// session when it cannot happen.
#include "update_check.h"

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quvo3d {

void sleep_on_this_thread(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void end_program_for_update(const std::weak_ptr<ravik::SingleInstance>& guard) {
  if (auto held = guard.lock()) held->release();
  ::kill(::getpid(), SIGTERM);
}

void check_for_update(const UpdaterSource& get_updater, const EndProgram& end_program) noexcept {
  try {
    std::shared_ptr<shell::updater::Updater> updater = get_updater();
    if (!updater) return;
    std::optional<shell::updater::Update> update = updater->check();
    if (!update) return;
    // No progress is shown or kept; on success the installer has started.
    updater->download_and_install(*update, [](std::size_t, std::optional<std::uint64_t>) {}, [] {});
    end_program();
  } catch (...) {
  }
}

void run_update_check_thread(UpdaterSource get_updater, EndProgram end_program, Sleep sleep) noexcept {
  try {
    sleep(update_check_delay);
  } catch (...) {
    return;
  }
  check_for_update(get_updater, end_program);
}

UpdateCheck::UpdateCheck(StoppableUpdaterSource make_updater, EndProgram end_program) {
  const std::stop_token stop = stop_.get_token();
  UpdaterSource get_updater = [make_updater = std::move(make_updater), stop]() -> std::shared_ptr<shell::updater::Updater> {
    if (stop.stop_requested()) return nullptr;
    return make_updater(stop);
  };
  Sleep sleep = [stop](std::chrono::milliseconds duration) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop, duration, [] { return false; });
  };
  thread_ = std::thread(run_update_check_thread, std::move(get_updater), std::move(end_program), std::move(sleep));
}

UpdateCheck::~UpdateCheck() {
  stop_.request_stop();
  thread_.join();
}

}  // namespace quvo3d
