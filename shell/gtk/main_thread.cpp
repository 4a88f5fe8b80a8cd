// Posting to the default GLib main context as an idle source of default priority.
#include "main_thread.hpp"

#include <glib.h>

namespace ravik::gtk {

void post_to_main_thread(std::function<void()> work) {
  auto* owned = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace ravik::gtk
