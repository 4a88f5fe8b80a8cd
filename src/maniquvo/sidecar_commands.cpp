// The two tool commands in the async frame: arguments first, then one blocking run.
#include "sidecar_commands.hpp"

#include <algorithm>

#include "ravik/async_command.hpp"
#include "ravik/quoted.hpp"
#include "sidecar_runner.hpp"

namespace quvo::maniquvo {
namespace {

SidecarResult probe_sidecar_blocking(ravik::App& app) { return run_maniquvo_cli(app, "probe", "{}"); }

SidecarResult run_sidecar_blocking(ravik::App& app, const std::string& op, const std::string& payload_json) {
  // The check runs before any process starts, because `op` becomes the tool's command-line
  // argument. "probe" is not in the list, so it is refused here and can be run only through
  // `maniquvo_probe`.
  if (std::find(engine_operations.begin(), engine_operations.end(), op) == engine_operations.end()) {
    return ravik::fail("maniquvo-cli kennt die Operation " + ravik::quoted_text(op) + " nicht");
  }
  return run_maniquvo_cli(app, op, payload_json);
}

}  // namespace

void maniquvo_probe(ravik::Invoke&& invoke) {
  ravik::spawn_command<>(std::move(invoke), {}, [](ravik::App& app) { return probe_sidecar_blocking(app); });
}

void maniquvo_run(ravik::Invoke&& invoke) {
  // Both arguments are strings, so swapping the keys or the lambda's parameters would still
  // compile: "op" must stay first and "payloadJson" second. The payload goes on as text and is not
  // parsed here.
  ravik::spawn_command<std::string, std::string>(
      std::move(invoke), {"op", "payloadJson"},
      [](ravik::App& app, std::string op, std::string payload) { return run_sidecar_blocking(app, op, payload); });
}

}  // namespace quvo::maniquvo
