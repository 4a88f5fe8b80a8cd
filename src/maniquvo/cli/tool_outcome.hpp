// What a request comes to, and the files beside the tool's executable that answer it.
#pragma once

#include <filesystem>
#include <string>

namespace quvo::maniquvo_cli {

struct ToolOutcome {
  int exit_code = 1;
  // The answer text on success, else the one-line failure message.
  std::string text;
  // Report lines the engine printed, one per entry, without line feeds.
  std::string report;

  bool operator==(const ToolOutcome&) const = default;
};

struct EngineFiles {
  // The tool's engine half (engine_library.hpp).
  std::filesystem::path library;
  // The engine's classic script with the tool's operations, and its WebAssembly.
  std::filesystem::path script;
  std::filesystem::path wasm;
};

}  // namespace quvo::maniquvo_cli
