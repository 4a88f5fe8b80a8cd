// The geometry tool's script host: runs one request through the engine's classic script in a fresh
// JavaScriptCore context. The script defines `ManiquvoTool.runTool`, which loads the engine from the
// WebAssembly bytes handed to it and answers the request; everything the tool decides about a
// request lives there. This host only gives the script its WebAssembly, a `console`, the three
// functions through which the answer, the failure and the engine's report lines come back, and a
// native base64 encoder for the answer's mesh arrays. Meant for a process of one request: the
// context it makes lives until the process ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quvo::maniquvo_cli {

struct ToolOutcome {
  int exit_code = 1;
  // The answer text on success, else the one-line failure message.
  std::string text;
  // Report lines the engine printed, one per entry, without line feeds.
  std::string report;
};

// The outcome of `op` with `payload`, run on the script and WebAssembly files; never throws. Called
// once per process.
ToolOutcome run_tool_script(const std::filesystem::path& script_file, const std::filesystem::path& wasm_file,
                            std::string_view op, std::string_view payload);

}  // namespace quvo::maniquvo_cli
