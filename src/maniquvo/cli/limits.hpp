// The bounds of the resident engine: how long a request may take, how long the server lives
// without one, how many workers answer at once and how much memory one of them may hold (and how
// that is measured). Each has a fixed value; the tests shorten the times and lower the memory
// through the environment of the tool (the server takes the environment of the tool that started
// it): QUVO_MANIQUVO_TIME_LIMIT_S, QUVO_MANIQUVO_IDLE_LIMIT_S and QUVO_MANIQUVO_WORKER_MEMORY_MIB,
// each a positive number.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace quvo::maniquvo_cli {

using Clock = std::chrono::steady_clock;

// The time a request has, counted from the tool's start: the runner's own limit (600 s), after
// which it kills the tool.
Clock::duration request_time_limit();

// The time without a request after which the server ends (ten minutes).
Clock::duration idle_limit();

// How many workers answer at once: half the cores the process may use, but never fewer than two,
// so that a short build never waits behind a long one, and at most three (more compete for the
// cores they share).
unsigned worker_count();

// The resident memory a worker may reach while it answers a request: a quarter of the machine's
// memory, at least 768 MiB and at most 2 GiB. A worker past half of it after a request is made anew.
std::size_t worker_memory_bound();

// The memory a process holds in RAM (its resident set); 0 where it cannot be read.
std::size_t resident_bytes_of(pid_t process);

// The one-line failures of a request that ran out of time or memory, as the tool prints them.
std::string out_of_time_message();
std::string out_of_memory_message();

}  // namespace quvo::maniquvo_cli
