// Bench helper: the platform's own share of a desktop launch. A bare GTK window with a WebKit view
// loads a page whose only script writes the page's time origin (ms since the epoch, the moment its
// navigation began) into the title; the helper prints that number and ends. Launched under the
// bench's display, launch to that moment is what any program on this toolkit waits before its page
// can begin, whatever the page holds.
//
//   bare-webview          prints one line: the time origin, an integer
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* page = "<!doctype html><title></title><script>document.title = String(Math.round(performance.timeOrigin));</script>";

std::string reported;

void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* title = webkit_web_view_get_title(view);
  if (title == nullptr || *title == '\0' || !reported.empty()) return;
  reported = title;
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bare-webview: no display\n");
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  std::printf("%s\n", reported.c_str());
  return 0;
}
