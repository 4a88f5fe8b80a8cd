// The updater plugin's set-up (see plugin.h).
#include "shell/updater/plugin.h"

namespace shell::updater {

// Leaves the work to the set-up callback, which turns the settings entry back into text and stores
// it beside the version in shared state.
ravik::Plugin updater_plugin() {
  return {"updater", [](ravik::App& app) {
            const ravik::ShellSettings& settings = app.settings();
            app.states().manage(std::make_shared<UpdaterPluginState>(
                UpdaterPluginState{settings.plugins.value("updater", ravik::json()).dump(), settings.version}));
          }};
}

}  // namespace shell::updater
