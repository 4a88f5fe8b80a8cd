// A worker of the resident engine: a process of its own, forked by the server, which keeps one
// engine loaded and warm and answers the requests the server hands it, one at a time. It is a
// process and not a thread because a build cannot be interrupted from outside JavaScriptCore: the
// server ends a worker whose request ran out of time or memory, or whose tool is gone, by killing
// it, which frees everything it held, and forks a fresh one.
//
// Server and worker talk over a control socket of their own (a sequenced-packet socket pair, one
// message each): the server hands over a tool's connection (the socket itself travels with the
// message), and the worker reads the request from it, answers on it and reports each step back.
#pragma once

#include <optional>

#include "limits.hpp"
#include "tool_outcome.hpp"

namespace quvo::maniquvo_cli::worker {

// What a worker reports on its control socket, in the order of a request.
enum class Step : char {
  // The request is read; its deadline comes with the report.
  started = 'S',
  // The answer is computed and being written.
  answering = 'A',
  // The connection is closed; the worker takes the next one. After a probe, the server starts
  // the other workers.
  done = 'D',
  probe_done = 'P',
  // As done, but the worker ends: it has grown past its bound.
  retiring = 'X',
};

struct Report {
  Step step;
  Clock::time_point deadline;
};

// Hands the tool's connection to the worker; false where the control socket fails.
bool hand_over(int control, int connection);

// The next report of a worker, without waiting; none where none is there, or the worker is gone.
std::optional<Report> next_report(int control);

// The worker's life: takes connections from `control` until it closes; never returns. With
// `warm_up` the engine runs its warm-up builds first.
[[noreturn]] void run(int control, const EngineFiles& files, bool warm_up);

}  // namespace quvo::maniquvo_cli::worker
