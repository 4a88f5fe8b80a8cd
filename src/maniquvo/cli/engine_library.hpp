// The tool's engine half, maniquvo-engine.so beside the executable: the script host over
// JavaScriptCore and the resident engine's server. The executable itself is only the client of the
// resident engine and does not link JavaScriptCore, whose libraries cost a request several times a
// small build's time just to be mapped and relocated; it loads this library only where it runs a
// request itself or starts a server.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tool_outcome.hpp"

namespace quvo::maniquvo_cli {

struct EngineLibrary {
  ToolOutcome (*run_one_request)(const EngineFiles& files, std::string_view op, std::string_view payload);
  [[noreturn]] void (*serve)(int listener, int parent_pidfd, const EngineFiles& files);
};

// The names under which the library exports the two entries.
inline constexpr const char* run_one_request_entry = "quvo_maniquvo_run_one_request";
inline constexpr const char* serve_entry = "quvo_maniquvo_serve";

// The library's entries, loaded once and kept; none with `error` set where it cannot be loaded.
std::optional<EngineLibrary> load_engine_library(const std::filesystem::path& file, std::string& error);

}  // namespace quvo::maniquvo_cli
