// The updater as a plugin of the shell's builder: it keeps the updater's settings (the "updater"
// entry of the application's plugin settings) and the running version as managed state, from which
// the program makes the updater when it checks for an update.
#pragma once

#include <memory>
#include <string>

#include "ravik/app.hpp"
#include "shell/updater/updater.h"

namespace shell::updater {

struct UpdaterPluginState {
  std::string settings_json;
  std::string running_version;
};

// Registers `UpdaterPluginState` when it is set up; nothing is checked yet, so settings that the
// updater refuses fail the check later, not the start of the program.
ravik::Plugin updater_plugin();

}  // namespace shell::updater
