// The GTK host: the window table by label and the Host calls on it (see gtk_host.hpp).
#include "gtk_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include "asset_scheme.hpp"
#include "main_thread.hpp"
#include "native_dialogs.hpp"
#include "page_channel.hpp"
#include "tooltip_repaint.hpp"

namespace ravik::gtk {
namespace fs = std::filesystem;

// Brings up the web engine, runs the GTK main loop and carries out an App's requests on its
// windows. start has to succeed before run, because each window is handed the web context and icon
// made there. run sets app_ and the shared running_ flag for as long as it lasts; posted work and
// page call results check that flag and are dropped once it is false. A closing window leaves the
// table through window_closed, and the last one to go ends the loop.
GtkHost::GtkHost(const Context& context)
    : context_(context), directories_(app_directories(context.config.identifier)) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // GLib calls this from the main loop and not inside the signal handler, so it may use GTK and
    // allocate. The source ids are kept because the sources hold a bare pointer to this host.
    quit_signal_sources_.push_back(g_unix_signal_add(
        signal, [](gpointer host) -> gboolean {
          // Taken only while a loop runs: a signal that came earlier waits for the loop's first round.
          static_cast<GtkHost*>(host)->end_on_signal();
          // The source stays installed so that a second signal still arrives, and so that its id
          // is still valid when stop_taking_quit_signals removes it.
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

GtkHost::~GtkHost() {
  // The windows go before the icon and web context they were given. The context is released here
  // in the body, ahead of the members assets_ and downloads_, whose addresses it holds.
  stop_taking_quit_signals();
  windows_.clear();
  if (icon_) g_object_unref(icon_);
  if (web_context_) g_object_unref(web_context_);
}

Status GtkHost::start() {
  // The page decodes while the window system and the web engine start.
  assets_.emplace(context_.assets, "/index.html");
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
  repaint_after_tooltips();
  // A folder that could not be made becomes a null property value, which leaves WebKit to its
  // default place. The parameter is a reference so that the pointer leads into directories_ and
  // not into a copy.
  const auto folder = [](const std::optional<fs::path>& dir) { return dir ? dir->c_str() : nullptr; };
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", folder(directories_.web_data), "base-cache-directory", folder(directories_.web_cache),
      nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  serve_local_scheme(web_context_, *assets_);
  if (directories_.download) {
    // Kept in a member because save_downloads stores its address. Outside run app_ is null and the
    // line is dropped.
    downloads_ = DownloadSink{*directories_.download, [this](std::string_view line) {
                                if (app_) app_->diagnostic(line);
                              }};
    save_downloads(web_context_, downloads_);
  }
  const Icon& icon = context_.default_window_icon;
  if (!icon.rgba.empty()) {
    // The pixbuf does not copy the pixels and gets no function to free them, so the icon's data in
    // context_ must stay unchanged as long as icon_ is used. A row takes width * 4 bytes: 128 for
    // an icon 32 pixels wide.
    icon_ = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width),
                                     int(icon.height), int(icon.width * 4), nullptr, nullptr);
  }
  return {};
}

void GtkHost::run(App& app) {
  // Set before the windows open, since open_window asks the app for each window's script.
  app_ = &app;
  *running_ = true;
  for (const WindowConfig& config : context_.config.windows) {
    if (config.create) open_window(WindowSpec::configured(config));
  }
  app.run_setup_hook();
  // Checked after the setup hook, which may create windows too. With none open, no closing window
  // would ever end the loop.
  if (!windows_.empty()) gtk_main();
  stop_taking_quit_signals();
  *running_ = false;
  // The flag is already false here, so callbacks that arrive while the windows are destroyed skip
  // their work. app_ is cleared only afterwards.
  windows_.clear();
  app_ = nullptr;
}

void GtkHost::end_on_signal() {
  // The first signal asks the app to close every window; a second one finds ending_ set and quits
  // the loop at once, even if a window is still open.
  if (!app_ || ending_ || windows_.empty()) return gtk_main_quit();
  ending_ = true;
  // Each close ends in window_closed, which changes the table: the labels are taken first.
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  for (const std::string& label : labels) app_->request_close(label);
}

void GtkHost::stop_taking_quit_signals() {
  for (guint source : quit_signal_sources_) g_source_remove(source);
  quit_signal_sources_.clear();
}

void GtkHost::open_window(const WindowSpec& spec) {
  WindowServices services{app_, web_context_, context_.page_scripts, app_->window_script(spec.label), icon_,
                          context_.config.product_name, [this](std::string_view label) { window_closed(label); }};
  // The right side is evaluated first, so the label is not in the table while WebWindow is being
  // constructed. Assigning to a label in use would destroy its window, which is why create_window
  // checks first.
  windows_[spec.label] = std::make_unique<WebWindow>(spec, services);
}

void GtkHost::window_closed(std::string_view label) {
  // The label may view a string of the window being erased, so it is not read after this.
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
  if (windows_.empty()) gtk_main_quit();
}

WebWindow* GtkHost::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<WebWindow*> GtkHost::window_of(std::string_view label) {
  if (WebWindow* window = find(label)) return window;
  return fail("window not found: " + std::string(label));
}

bool GtkHost::window_exists(std::string_view label) { return find(label) != nullptr; }

std::optional<std::string> GtkHost::window_title(std::string_view label) {
  WebWindow* window = find(label);
  return window ? window->title() : std::nullopt;
}

Status GtkHost::create_window(const NewWindow& window) {
  if (!app_) return fail("the event loop is not running");
  if (find(window.label)) return fail("a window labelled " + window.label + " exists already");
  open_window(WindowSpec::made_at_run_time(window));
  return {};
}

Status GtkHost::request_window(std::string_view label, WindowRequest request) {
  auto window = window_of(label);
  if (!window) return std::move(window).take_error();
  return (*window)->request(request);
}

Result<bool> GtkHost::is_fullscreen(std::string_view label) {
  auto window = window_of(label);
  if (!window) return std::move(window).take_error();
  return (*window)->fullscreen();
}

Status GtkHost::set_fullscreen(std::string_view label, bool fullscreen) {
  auto window = window_of(label);
  if (!window) return std::move(window).take_error();
  (*window)->set_fullscreen(fullscreen);
  return {};
}

Status GtkHost::emit(std::string_view label, std::string_view event, std::string_view payload_json) {
  auto window = window_of(label);
  if (!window) return std::move(window).take_error();
  return post_page_event((*window)->view(), event, payload_json);
}

void GtkHost::evaluate_script(std::string_view label, std::string_view script) {
  if (WebWindow* window = find(label)) {
    webkit_web_view_evaluate_javascript(window->view(), script.data(), gssize(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void GtkHost::call_page_function(std::string_view label, std::string_view body, PageCallDone done) {
  WebWindow* window = find(label);
  if (!window) {
    // Posted instead of called directly, so that done does not run before this method has
    // returned.
    return post_to_main([label = std::string(label), done = std::move(done)] {
      done(fail("window not found: " + label));
    });
  }
  // Shares ownership of the flag, so the callback can read it even if the host is gone by then.
  struct Pending {
    std::shared_ptr<std::atomic<bool>> running;
    PageCallDone done;
  };
  const std::string source(body);
  webkit_web_view_call_async_javascript_function(
      window->view(), source.c_str(), gssize(source.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        // The page function's value is released unread: done learns only of success or failure.
        if (value) g_object_unref(value);
        Status outcome;
        if (error) {
          outcome = fail(error->message);
          g_error_free(error);
        }
        if (*pending->running) pending->done(std::move(outcome));
      },
      new Pending{running_, std::move(done)});
}

void GtkHost::post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) {
  // The flag is read when the timer fires, not when it is set. The destroy function given below
  // frees the closure whether or not the work ran.
  auto* owned = new std::function<void()>([running = running_, work = std::move(work)] {
    if (*running) work();
  });
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, guint(delay.count()),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkHost::post_to_main(std::function<void()> work) {
  post_to_main_thread([running = running_, work = std::move(work)] {
    if (*running) work();
  });
}

void GtkHost::show_message(std::string_view title, std::string_view text) {
  WebWindow* main = find("main");
  show_message_dialog(main ? main->window() : nullptr, title, text);
}

void GtkHost::open_dialog(std::string_view label, const OpenDialogOptions& options, OpenDone done) {
  WebWindow* window = find(label);
  show_open_dialog(window ? window->window() : nullptr, options, std::move(done));
}

void GtkHost::save_dialog(std::string_view label, const SaveDialogOptions& options, SaveDone done) {
  WebWindow* window = find(label);
  show_save_dialog(window ? window->window() : nullptr, options, std::move(done));
}

std::optional<fs::path> GtkHost::directory(BaseDirectory which) {
  switch (which) {
    case BaseDirectory::Cache: return directories_.cache;
    case BaseDirectory::Download: return directories_.download;
    case BaseDirectory::WebData: return directories_.web_data;
  }
  return std::nullopt;
}

std::optional<fs::path> GtkHost::resource_dir() {
  std::error_code ec;
  // The link names the executable itself, so neither the working directory nor a symlink used to
  // start the program matters: /opt/app/bin/app gives /opt/app/bin.
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return executable.parent_path();
}

}  // namespace ravik::gtk
