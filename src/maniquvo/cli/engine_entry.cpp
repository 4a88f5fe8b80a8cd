// The two entries that maniquvo-engine.so exports to the tool's executable (engine_library.hpp).
#include "engine_library.hpp"
#include "script_host.hpp"
#include "server.hpp"

using namespace quvo::maniquvo_cli;

extern "C" ToolOutcome quvo_maniquvo_run_one_request(const EngineFiles& files, std::string_view op,
                                                     std::string_view payload) {
  return run_one_request(files, op, payload);
}

extern "C" [[noreturn]] void quvo_maniquvo_serve(int listener, int parent_pidfd, const EngineFiles& files) {
  serve(listener, parent_pidfd, files);
}
