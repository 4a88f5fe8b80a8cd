// The window, its web view and their signal handlers (see web_window.hpp).
#include "web_window.hpp"

#include "ravik/local_origin.hpp"
#include "script_dialogs.hpp"

namespace ravik::gtk {

WindowSpec WindowSpec::configured(const WindowConfig& c) {
  return {.label = c.label,
          .title = c.title,
          .url = c.url,
          .width = c.width,
          .height = c.height,
          .secure_origin = c.use_https_scheme,
          .resizable = c.resizable,
          .closable = c.closable,
          .visible = c.visible,
          .focus = c.focus,
          .focusable = c.focusable,
          .center = c.center,
          .fullscreen = c.fullscreen,
          .maximized = c.maximized,
          .always_on_top = c.always_on_top,
          .skip_taskbar = c.skip_taskbar};
}

// Members not named here keep the defaults of WindowSpec. A new option of NewWindow has no effect
// until it is copied here.
WindowSpec WindowSpec::made_at_run_time(const NewWindow& w) {
  return {.label = w.label,
          .title = w.title,
          .url = w.url,
          .width = w.width,
          .height = w.height,
          .secure_origin = w.https_scheme,
          .resizable = w.resizable};
}

// The order matters: scripts and channel are in the content manager before the view exists, the
// view's handlers are connected before its load starts, and the window's before it is shown. Thus
// the first page already finds the bridge, and no early signal is missed.
WebWindow::WebWindow(const WindowSpec& spec, const WindowServices& services)
    : label_(spec.label), app_(services.app), closed_(services.closed), dialog_title_(services.dialog_title) {
  // This reference belongs to the object and is given back at the end of the destructor; the view
  // holds its own.
  content_ = webkit_user_content_manager_new();
  const auto inject = [this](const std::string& source) {
    // Scripts run before the page's own ones and only in the top frame, so an embedded frame does
    // not get them.
    WebKitUserScript* user_script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, user_script);
    webkit_user_script_unref(user_script);
  };
  // The window's script is added last, so it can build on the shared ones.
  for (std::string_view script : services.page_scripts) inject(std::string(script));
  if (!services.window_script.empty()) inject(services.window_script);
  // `view_` is not made yet. The function reads it only when a message arrives, which needs a
  // loaded page. `channel_` is a member because the signal handler keeps its address.
  channel_ = ChannelTarget{app_, label_, [this] {
                             const char* uri = webkit_web_view_get_uri(view_);
                             return std::string(uri ? uri : "");
                           }};
  open_page_channel(content_, &channel_);

  // Both properties can be set only while the view is being constructed, hence g_object_new with
  // properties instead of later setters.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", services.web_context,
                                       "user-content-manager", content_, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // The camera serves the QR scan; every other device stays closed (see on_permission_request).
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Every handler gets `this` as its data, which lets the destructor disconnect them all with one
  // call.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
  // The page's load starts before the window is made and shown: the web engine's processes start
  // with it, and they take longer than the window.
  webkit_web_view_load_uri(view_, local_page_url(spec.secure_origin, spec.url).c_str());

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, int(spec.width), int(spec.height));
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_deletable(window, spec.closable);
  gtk_window_set_accept_focus(window, spec.focusable);
  gtk_window_set_focus_on_map(window, spec.focus);
  gtk_window_set_keep_above(window, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  if (spec.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (services.icon) gtk_window_set_icon(window, services.icon);
  // Before the window is shown these are only requests, which GTK applies when it appears.
  if (spec.fullscreen) gtk_window_fullscreen(window);
  if (spec.maximized) gtk_window_maximize(window);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  // The window now owns the view, so destroying the window takes the view with it.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  // The view is shown in any case, so a window that starts hidden needs only WindowRequest::Show
  // to appear complete.
  if (spec.visible) gtk_widget_show(window_);
}

// Reached in two ways: from on_destroy, through the `closed_` callback, when the window is already
// going, or by the owner dropping this object while the window still stands. `destroyed_` tells
// them apart.
WebWindow::~WebWindow() {
  close_page_channel(content_, &channel_);
  // While the window is being destroyed its view still lives; nothing of it may reach this object.
  g_signal_handlers_disconnect_by_data(view_, this);
  if (!destroyed_) {
    // Without this the destruction below would run on_destroy, which would report the window as
    // closed from inside this destructor.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
  g_object_unref(content_);
}

std::optional<std::string> WebWindow::title() const {
  const char* text = gtk_window_get_title(window());
  if (!text) return std::nullopt;
  return std::string(text);
}

// Most requests only ask the window system, so success does not mean that the change has happened
// yet. Only StartDragging can fail.
Status WebWindow::request(WindowRequest request) {
  GtkWindow* window = this->window();
  switch (request) {
    case WindowRequest::Unminimize: gtk_window_deiconify(window); break;
    case WindowRequest::Show: gtk_widget_show(window_); break;
    case WindowRequest::Focus: gtk_window_present(window); break;
    // Destroying removes this object (on_destroy): nothing of it is touched afterwards.
    case WindowRequest::Close: gtk_widget_destroy(window_); break;
    case WindowRequest::Minimize: gtk_window_iconify(window); break;
    case WindowRequest::ToggleMaximize:
      // The choice follows the state GTK knows at this moment, so a window maximized by the user
      // is restored too.
      if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
      else gtk_window_maximize(window);
      break;
    case WindowRequest::StartDragging:
      // A drag follows the press that started it; the page asks while the button is still down.
      if (!last_press_) return fail("no pointer press to drag the window with");
      // The window manager takes over the drag and needs the press as it was: its button, its time
      // and its place on the screen rather than in the window.
      gtk_window_begin_move_drag(window, int(last_press_->button), int(last_press_->x_root),
                                 int(last_press_->y_root), last_press_->time);
      break;
  }
  return {};
}

// This only asks. `fullscreen_` changes once on_window_state hears of it, so it also follows
// changes the user makes.
void WebWindow::set_fullscreen(bool fullscreen) {
  if (fullscreen) gtk_window_fullscreen(window());
  else gtk_window_unfullscreen(window());
}

// FALSE leaves the decision to the engine, which goes on with the load; TRUE means it was made
// here. A response the view can show is left alone, and one of any other type becomes a download.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Both remaining decision types carry a navigation action, but only one within the view may
  // pass. A link that wants a new window is ignored whatever its address, as is a request without
  // one.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && may_navigate_to(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// No view is handed back, so a page's attempt to open a window comes to nothing.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// `allowed` starts as false, so a kind of request not named here, such as the one for the
// location, is denied.
gboolean WebWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool own_page = uri && is_local_url(uri);
  bool allowed = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // The request is answered as a whole: one for camera and microphone together is refused, not
    // cut down to the camera.
    allowed = own_page && webkit_user_media_permission_is_for_video_device(media) &&
              !webkit_user_media_permission_is_for_audio_device(media) &&
              !webkit_user_media_permission_is_for_display_device(media);
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // Lets the page see which cameras exist before it asks for one.
    allowed = own_page;
  }
  if (allowed) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // A new page exists from its commit on; a script run earlier would meet the page before it.
  if (event == WEBKIT_LOAD_COMMITTED) self->app_->page_load(self->label_, PageLoadEvent::Started);
  // The engine sends this event after a failed load as well, so Finished does not prove that the
  // page arrived.
  if (event == WEBKIT_LOAD_FINISHED) self->app_->page_load(self->label_, PageLoadEvent::Finished);
}

gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  // Kept for a later StartDragging. This handler runs before the view's own, so the press is
  // stored by the time the page hears of it; FALSE lets it go on to the page.
  static_cast<WebWindow*>(data)->last_press_ = Press{event->button, event->x_root, event->y_root, event->time};
  return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // The event carries the whole new state, so the flag is right even when something else changed.
  static_cast<WebWindow*>(data)->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

gboolean WebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  return show_script_dialog(self->window(), dialog, self->dialog_title_);
}

// The window stays until its page has answered the close request.
gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // TRUE below keeps GTK from destroying the window. WindowRequest::Close ends it later through
  // gtk_widget_destroy, which sends no delete-event, so the page is not asked twice.
  self->app_->request_close(self->label_);
  return TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // Set before the callback, so that the destructor it leads to does not destroy the window a
  // second time.
  self->destroyed_ = true;
  // The callback removes this object: it runs on copies of its own and of the label.
  const auto closed = self->closed_;
  const std::string label = self->label_;
  closed(label);
}

}  // namespace ravik::gtk
