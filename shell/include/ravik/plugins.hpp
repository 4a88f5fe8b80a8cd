// The shell's own plugins that a program registers with its builder: the native dialogs (the page's
// open and save dialogs) and the page's file access (whole-file read, write and removal). Each adds
// its module calls (listed in host.hpp) to the application when it is set up; the window and path
// calls are the core's own and always present.
#pragma once

#include "ravik/app.hpp"

namespace ravik {

Plugin dialog_plugin();
Plugin fs_plugin();

}  // namespace ravik
