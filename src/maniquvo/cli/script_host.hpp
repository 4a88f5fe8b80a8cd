// The geometry tool's script host: the engine's classic script evaluated in a JavaScriptCore
// context of the calling thread, which answers requests. The script defines `ManiquvoTool.runTool`,
// which answers a request on an instance of the engine made from the WebAssembly handed to it;
// everything the tool decides about a request lives there. This host only gives the
// script its WebAssembly, a `console`, the three functions through which the answer, the failure
// and the engine's report lines come back, and a native base64 encoder for the answer's mesh
// arrays.
//
// A host made for one request hands the script the WebAssembly's bytes, which the script compiles
// and instantiates for that request. A host kept for many (the resident engine) compiles them once
// and hands every request the compiled module and the same `kept` object, in which the script
// keeps its engine for the next request (operations.js says when it makes a fresh one).
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tool_outcome.hpp"

namespace quvo::maniquvo_cli {

// JavaScriptCore's tiers, chosen once per process before the first context is made.
enum class Tiers { one_request, resident };
void choose_tiers(Tiers tiers);

class ScriptHost {
 public:
  // Loads the script; a failure to read or evaluate it is kept and becomes the outcome of every
  // request. With `resident` the WebAssembly is compiled here, once, and the engine is kept.
  ScriptHost(const EngineFiles& files, bool resident);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // The outcome of `op` with `payload`; never throws. Only on the thread that made the host.
  ToolOutcome run(std::string_view op, std::string_view payload);

  struct Replies {
    std::optional<ToolOutcome> outcome;
    std::string report;
  };

 private:
  std::optional<ToolOutcome> load_failure_;
  // The reply slot of the request being answered; the host functions write into it.
  std::unique_ptr<Replies> replies_ = std::make_unique<Replies>();
  JSCContext* context_ = nullptr;
  JSCValue* factory_ = nullptr;
  JSCValue* tool_ = nullptr;
  JSCValue* host_ = nullptr;
  JSCValue* wasm_ = nullptr;
  JSCValue* kept_ = nullptr;
};

// The outcome of one request in this process, on a host that lives until the process ends.
ToolOutcome run_one_request(const EngineFiles& files, std::string_view op, std::string_view payload);

}  // namespace quvo::maniquvo_cli
