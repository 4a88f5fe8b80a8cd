// The runner of the external geometry tool "maniquvo-cli": finds the tool, starts it with the
// operation as its one argument, writes the payload to its standard input and returns its standard
// output as text, or a German failure text.
//
// The tool is "resources/maniquvo-cli" below the shell's resource directory or, in development and
// test builds only, below the build tree. It runs in a process group of its own. Its output pipes are
// drained while the payload is written, so a tool that answers before it has read everything cannot
// block; the time limit counts from the start of the process and covers the write. On a time-out, an
// over-long output, a failed write or poll, or when the program shuts down, the whole group is killed;
// the tool is always reaped.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ravik/app.hpp"
#include "ravik/clock.hpp"
#include "ravik/result.hpp"

namespace quvo::maniquvo {

using SidecarResult = ravik::Result<std::string>;

struct RunnerLimits {
  std::chrono::nanoseconds time_limit = std::chrono::seconds(600);
  std::chrono::milliseconds poll_interval = std::chrono::milliseconds(25);
  std::size_t stdout_cap = std::size_t(256) << 20;
  std::size_t stderr_cap = std::size_t(16) << 20;
  ravik::MonotonicClock clock = ravik::system_monotonic_clock();
  std::stop_token stop;
};

// The tool below the resource directory, else below the development directory; none when neither
// holds a regular file of that name.
std::optional<std::filesystem::path> find_tool(const std::optional<std::filesystem::path>& resource_dir,
                                               const std::optional<std::filesystem::path>& development_dir);

// One run of `tool` (see the header comment for its contract).
SidecarResult run_tool(const std::filesystem::path& tool, std::string_view op, std::string_view payload,
                       const RunnerLimits& limits);

// Finds the tool through the app's resource directory and runs it.
SidecarResult run_maniquvo_cli(ravik::App& app, std::string_view op, std::string_view payload);

}  // namespace quvo::maniquvo
