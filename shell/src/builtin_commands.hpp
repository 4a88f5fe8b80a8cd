// The shell's own module calls that the core answers (listed in ravik/host.hpp), registered by key.
#pragma once

#include "ravik/app.hpp"

namespace ravik {

void add_window_commands(CommandTable& table);
void add_dialog_commands(CommandTable& table);
void add_fs_commands(CommandTable& table);
void add_path_commands(CommandTable& table);

}  // namespace ravik
