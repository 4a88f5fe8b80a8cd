// The core's own module calls (listed in ravik/host.hpp), registered by key; the dialog and file calls
// come with their plugins (ravik/plugins.hpp).
#pragma once

#include "ravik/app.hpp"

namespace ravik {

void add_window_commands(CommandTable& table);
void add_path_commands(CommandTable& table);

}  // namespace ravik
