// The start-up update check: once per process, a thread of its own waits three seconds, asks the
// shell's updater whether a newer release is offered and, if so, has it downloaded, verified and
// installed, without asking the user and without showing progress. Once the installer has started,
// the program ends, so that the new version it starts is the only instance (a program still running
// would take the new version's launch as a later launch of its own). Every other outcome (nothing
// newer, no network, a bad feed, a bad signature, a failed installer) ends the thread silently:
// nothing is shown, nothing goes to standard error, nothing is retried.
//
// The thread holds only what `UpdaterSource` and `EndProgram` capture (for the program: the updater
// settings, the running version and the single-instance guard, see shell::updater::make_updater),
// so it takes no lock of the program's. It must not outlive the program's end, since the process's
// exit frees what a transfer under way uses (the TLS library's global state among it): the program
// keeps its `UpdateCheck` until then, which stops the check (the wait ends at once, a transfer
// within about a second) and waits for its thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "ravik/single_instance.hpp"
#include "shell/updater/updater.h"

namespace quvo3d {

// Gets the application's updater; may throw (invalid settings, for one), which ends the check.
using UpdaterSource = std::function<std::shared_ptr<shell::updater::Updater>()>;
// Blocks the calling thread for the given time; tests pass one that only records it.
using Sleep = std::function<void(std::chrono::milliseconds)>;
// Ends the program after an update's installer has started.
using EndProgram = std::function<void()>;

inline constexpr std::chrono::seconds update_check_delay{3};

void sleep_on_this_thread(std::chrono::milliseconds duration);

// The program's end after an update: it lets go of the single-instance guard at once, so the new
// version's first launch becomes the running instance even while this process is still closing,
// and ends the program as the end of the desktop session does (SIGTERM: the host closes its
// windows, the pages' storage is kept, and the loop ends).
void end_program_for_update(const std::weak_ptr<ravik::SingleInstance>& guard);

// One check, run to completion on the calling thread; calls `end_program` once the installer has
// started and not otherwise; never throws.
void check_for_update(const UpdaterSource& get_updater, const EndProgram& end_program) noexcept;

// The thread body: sleep for `update_check_delay`, then `check_for_update`.
void run_update_check_thread(UpdaterSource get_updater, EndProgram end_program,
                             Sleep sleep = sleep_on_this_thread) noexcept;

// The running check of the program.
class UpdateCheck {
 public:
  // Starts `run_update_check_thread` on a new thread, with a wait that ends early once the check is
  // stopped and no updater asked for after that. `make_updater` gets the stop token for its
  // transfers. Throws std::system_error when no thread can be started.
  using StoppableUpdaterSource = std::function<std::shared_ptr<shell::updater::Updater>(std::stop_token)>;
  UpdateCheck(StoppableUpdaterSource make_updater, EndProgram end_program);
  // Stops the check and waits until its thread has ended.
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

 private:
  std::stop_source stop_;
  std::thread thread_;
};

}  // namespace quvo3d
