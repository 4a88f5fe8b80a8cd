// Repainting what a tooltip covered (see tooltip_repaint.hpp).
#include "tooltip_repaint.hpp"

#include <gtk/gtk.h>

namespace ravik::gtk {
namespace {

bool is_tooltip(GtkWidget* widget) {
  return GTK_IS_WINDOW(widget) && gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_TOOLTIP;
}

// The web view draws the part a tooltip uncovered only when it is asked to draw all of itself: the
// window system's request for that part alone left it blank.
void repaint_windows_but(GtkWidget* tooltip) {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (window != tooltip && !is_tooltip(window) && gtk_widget_get_mapped(window)) gtk_widget_queue_draw(window);
  }
  g_list_free(toplevels);
}

gboolean on_unmap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (is_tooltip(widget)) repaint_windows_but(widget);
  return TRUE;
}

}  // namespace

void repaint_after_tooltips() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_signal_add_emission_hook(g_signal_lookup("unmap", GTK_TYPE_WIDGET), 0, on_unmap, nullptr, nullptr);
}

}  // namespace ravik::gtk
