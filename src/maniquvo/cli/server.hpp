// The resident engine: a detached process that answers the tool's requests for one running program,
// on engines that stay loaded and warm between requests.
#pragma once

#include "tool_outcome.hpp"

namespace quvo::maniquvo_cli {

// Serves connections on `listener` until the process behind `parent_pidfd` ends or no request
// came for a long while; never returns.
[[noreturn]] void serve(int listener, int parent_pidfd, const EngineFiles& files);

}  // namespace quvo::maniquvo_cli
