// The tool's side of the resident engine: hands a request to the engine that serves the program
// running the tool, starting that engine first where none runs yet.
#pragma once

#include <filesystem>
#include <optional>

#include "tool_outcome.hpp"
#include "wire.hpp"

namespace quvo::maniquvo_cli {

// False where the user switched the resident engine off (QUVO_MANIQUVO_RESIDENT=0).
bool resident_engine_wanted();

// The resident engine's whole outcome of the request, or the failure of a request whose deadline
// passed first; none where there is no engine to be had (no parent to live by, a name held by
// another user or program, a refused connection) or where a connection broke twice before its
// answer was whole (the first break sends the request once more, to a fresh worker or server):
// the caller then runs the request itself.
// Must be called before this process starts JavaScriptCore: starting the engine forks it.
std::optional<ToolOutcome> ask_resident_engine(const std::filesystem::path& tool, const EngineFiles& files,
                                               const wire::Request& request);

}  // namespace quvo::maniquvo_cli
