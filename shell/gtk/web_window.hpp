// One window of the shell on GTK: a toplevel window holding one web view, whose page is served from
// the local origin. The window injects the context's page scripts at document start into the top
// frame, then its own script (App::window_script), opens the page channel, keeps navigation on the
// local origin, lets no page open other windows, answers camera requests, tracks its full-screen
// state, shows the page's dialogs as the program's (script_dialogs.hpp) and reports page loads. A
// close that the user asks for goes to the core's close request (ravik/close_request.hpp), which
// closes the window with `request(Close)`.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_channel.hpp"
#include "ravik/app.hpp"
#include "ravik/context.hpp"

namespace ravik::gtk {

// What a window is opened with: the configured windows' settings, or those of a window made at run
// time with the toolkit's defaults for the rest. Every window keeps its native decorations, also
// where the configuration asks for none: on this desktop the page draws no title bar of its own, so
// an undecorated window could be neither moved nor closed.
struct WindowSpec {
  std::string label;
  std::string title;
  std::string url = "index.html";
  double width = 800;
  double height = 600;
  bool secure_origin = false;
  bool resizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool center = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;

  static WindowSpec configured(const WindowConfig& config);
  static WindowSpec made_at_run_time(const NewWindow& window);
};

struct WindowServices {
  App* app;
  WebKitWebContext* web_context;
  std::vector<std::string_view> page_scripts;
  // The window's own script, run after the page scripts; empty for none (App::window_script).
  std::string window_script;
  GdkPixbuf* icon;
  // The title of the page's dialogs: the program's name.
  std::string dialog_title;
  // Called once the window has been destroyed (by the user or by a request).
  std::function<void(std::string_view label)> closed;
};

class WebWindow {
 public:
  WebWindow(const WindowSpec& spec, const WindowServices& services);
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;
  ~WebWindow();

  const std::string& label() const { return label_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  bool fullscreen() const { return fullscreen_; }
  std::optional<std::string> title() const;

  Status request(WindowRequest request);
  void set_fullscreen(bool fullscreen);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  std::string label_;
  App* app_;
  std::function<void(std::string_view)> closed_;
  std::string dialog_title_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  ChannelTarget channel_;
  bool fullscreen_ = false;
  bool destroyed_ = false;
  // The last button press in the page, from which a window drag starts.
  struct Press {
    guint button;
    double x_root;
    double y_root;
    guint32 time;
  };
  std::optional<Press> last_press_;
};

}  // namespace ravik::gtk
