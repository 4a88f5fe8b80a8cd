// The page's own dialogs (alert, confirm, prompt) as the program's dialogs: modal to the page's
// window and titled with the program's name, where the web engine's own would carry "JavaScript -"
// and the page's internal address. The page waits for the answer as it does for the engine's
// dialogs; closing the window answers as cancelling would. The engine keeps its own dialog for a
// page that asks before it is left.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace ravik::gtk {

// The handler of a web view's "script-dialog" signal: true when the dialog has been taken over.
gboolean show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog, const std::string& title);

}  // namespace ravik::gtk
