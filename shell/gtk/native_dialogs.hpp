// The native dialogs of the shell on GTK: the file chooser for open and save (through the desktop's
// portal where there is one) and the non-blocking message dialog.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "ravik/host.hpp"

namespace ravik::gtk {

// A glob that matches names ending in "." + `extension` in any letter case ("*" for "*").
std::string extension_pattern(std::string_view extension);

// Each is modal to `parent` (which may be null) and answers through `done` on the main thread once
// the user has chosen or cancelled.
void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, Host::OpenDone done);
void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options, Host::SaveDone done);
// Shown and left to the user; returns at once.
void show_message_dialog(GtkWindow* parent, std::string_view title, std::string_view text);

}  // namespace ravik::gtk
