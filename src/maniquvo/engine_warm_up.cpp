// The warm-up is an ordinary runner call, so it keeps the runner's lookup, time limit and shutdown.
#include "engine_warm_up.hpp"

#include "sidecar_runner.hpp"

namespace quvo::maniquvo {

void warm_up_engine(ravik::App& app) {
  app.blocking().spawn([&app] { return run_maniquvo_cli(app, "probe", "{}"); }, [](const auto&) {});
}

}  // namespace quvo::maniquvo
