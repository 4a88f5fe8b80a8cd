// The start-up update check: once per process, a detached thread waits three seconds, asks the
// shell's updater whether a newer release is offered and, if so, has it downloaded, verified and
// installed, without asking the user and without showing progress. Every outcome other than a
// started installer (nothing newer, no network, a bad feed, a bad signature, a failed installer)
// ends the thread silently: nothing is shown, nothing goes to standard error, nothing is retried.
//
// The thread holds only what `UpdaterSource` captures (for the program: the updater settings and
// the running version, see shell::updater::make_updater), so it shares no state and takes no lock
// of the program's.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "shell/updater/updater.h"

namespace quvo3d {

// Gets the application's updater; may throw (invalid settings, for one), which ends the check.
using UpdaterSource = std::function<std::shared_ptr<shell::updater::Updater>()>;
// Blocks the calling thread for the given time; tests pass one that only records it.
using Sleep = std::function<void(std::chrono::milliseconds)>;

inline constexpr std::chrono::seconds update_check_delay{3};

void sleep_on_this_thread(std::chrono::milliseconds duration);

// One check, run to completion on the calling thread; never throws.
void check_for_update(const UpdaterSource& get_updater) noexcept;

// The thread body: sleep for `update_check_delay`, then `check_for_update`.
void run_update_check_thread(UpdaterSource get_updater, Sleep sleep = sleep_on_this_thread) noexcept;

// Starts `run_update_check_thread` on a new detached thread. Throws std::system_error when no thread
// can be started.
void start_update_check_thread(UpdaterSource get_updater, Sleep sleep = sleep_on_this_thread);

}  // namespace quvo3d
