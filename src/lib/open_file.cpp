// The open-file state machine and the steps of opening and delivering a file (see the header).
#include "open_file.hpp"

#include <cctype>
#include <filesystem>

#include "ravik/json.hpp"

namespace quvo {
namespace {

constexpr std::string_view main_label = "main";
constexpr auto grace = std::chrono::seconds(4);

// Trailing slashes go first, so "/a/b.zarni/" gives "b.zarni". The size check keeps a lone "/",
// whose part after the slash is empty; route_read_file puts a fixed name in place of that. The
// result points into the caller's text.
std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string json_string(std::string_view text) {
  // A name taken from a path may hold bytes that are not UTF-8. The replace handler writes U+FFFD
  // for them, where the strict default would throw.
  return ravik::json(text).dump(-1, ' ', false, ravik::json::error_handler_t::replace);
}

// What the user learns of a file that could not be opened.
void report_unopened(ravik::App& app, std::string_view path, const std::string& reason) {
  app.host().show_message(app.product_name(), "\"" + std::string(path) + "\" konnte nicht geoeffnet werden: " + reason);
}

// The steps after a file has been read and checked (see `open_file_request`).
void route_read_file(ravik::App& app, const std::string& path, HandedProject project) {
  // This return comes before route, so a refused file does not set main_claimed_ and the next
  // readable one can still go to "main".
  if (project.refused) {
    app.diagnostic("UI_openfile: " + path + " nicht lesbar: " + project.refused->detail);
    report_unopened(app, path, project.refused->reason);
    return;
  }
  std::string_view name = last_component(path);
  OpenedFile file{name.empty() ? "zarni3d.zarni" : std::string(name), std::move(project.text)};

  const bool main_exists = app.host().window_exists(main_label);
  std::string label;
  {
    // The file is stored before its window is created, so a page that asks at once finds it. The
    // block releases the lock before deliver_pending_file takes it again.
    auto state = lock_open_file_state(app);
    label = state->route(main_exists, app.now());
    state->store(label, std::move(file));
  }
  app.diagnostic("UI_openfile: " + path + " -> Fenster " + label);
  if (label == main_label) return deliver_pending_file(app, label);

  ravik::NewWindow window;
  window.label = label;
  window.title = app.host().window_title(main_label).value_or("ZARNI3D");
  window.https_scheme = true;
  auto created = app.host().create_window(window);
  if (created) return deliver_pending_file(app, label);
  app.diagnostic("UI_openfile: Fenster " + label + " nicht anlegbar: " + created.error());
  // Only the pending entry goes; the number in the label stays spent and main_claimed_ stays set.
  lock_open_file_state(app)->drop(label);
  // No window will ever ask for this label, so the user is told instead of losing the file unseen.
  report_unopened(app, path, "Es konnte kein Fenster dafür geöffnet werden.");
}

void file_read(ravik::App& app, std::uint64_t ticket, FileRead read) {
  // The lock is a temporary that ends with this statement, so route_read_file can take it again in
  // the loop.
  std::vector<FileRead> due = lock_open_file_state(app)->arrive(ticket, std::move(read));
  for (FileRead& file : due) route_read_file(app, file.path, std::move(file.project));
}

}  // namespace

std::string serialize_opened_file(const OpenedFile& file) {
  return "{\"name\":" + json_string(file.name) + ",\"text\":" + json_string(file.text) + "}";
}

std::string opened_file_to_json(const std::optional<OpenedFile>& file) {
  return file ? serialize_opened_file(*file) : "null";
}

// "a.ZARNI" and "b.tar.zarni" qualify; ".zarni", "a.zarni.bak" and "zarni" do not.
bool has_zarni_extension(std::string_view path) {
  const std::string_view name = last_component(path);
  if (name == "." || name == "..") return false;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  constexpr std::string_view wanted = "zarni";
  if (extension.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // The cast matters because tolower is undefined for negative char values, which bytes outside
    // ASCII can be.
    if (std::tolower(static_cast<unsigned char>(extension[i])) != wanted[i]) return false;
  }
  return true;
}

std::optional<std::string> launch_file_argument(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (has_zarni_extension(args[i])) return args[i];
  }
  return std::nullopt;
}

std::string window_start_script(const std::vector<std::string>& launch_args, std::string_view label) {
  if (label != main_label || launch_file_argument(launch_args)) return {};
  return "window.QUVO3D_noHandedFile = true;\n";
}

bool within_open_grace(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
  // Flooring makes the limit inclusive up to the next whole second: 4.9 s counts as 4 and passes,
  // 5.0 s does not.
  return std::chrono::floor<std::chrono::seconds>(now - start) <= grace;
}

std::string OpenFileState::new_doc_label() { return "doc-" + std::to_string(next_doc_++); }

std::string OpenFileState::route(bool main_exists, TimePoint now) {
  std::string target;
  if (main_exists) {
    target = main_claimed_ ? new_doc_label() : std::string(main_label);
  } else if (main_ready_) {
    target = new_doc_label();
  } else {
    if (!grace_start_) grace_start_ = now;
    target = !main_claimed_ && within_open_grace(*grace_start_, now) ? std::string(main_label) : new_doc_label();
  }
  // Set whichever window was chosen and never cleared, so at most one file is routed to "main".
  // With "main" open, three files in a row get "main", "doc-0" and "doc-1".
  main_claimed_ = true;
  return target;
}

// If ticket 1 arrives before ticket 0, it is kept and nothing is returned; when 0 arrives, both
// come back in order and next_due_ becomes 2. Every ticket drawn must arrive, or all later reads
// stay held.
std::vector<FileRead> OpenFileState::arrive(std::uint64_t ticket, FileRead read) {
  arrived_.emplace(ticket, std::move(read));
  std::vector<FileRead> due;
  for (auto it = arrived_.find(next_due_); it != arrived_.end(); it = arrived_.find(next_due_)) {
    due.push_back(std::move(it->second));
    arrived_.erase(it);
    ++next_due_;
  }
  return due;
}

void OpenFileState::store(const std::string& label, OpenedFile file) { pending_.insert_or_assign(label, std::move(file)); }

void OpenFileState::drop(std::string_view label) { pending_.erase(std::string(label)); }

void OpenFileState::mark_ready(std::string_view label) { ready_labels_.emplace(label); }

// The label becomes ready even when nothing is pending, so a later file can be sent as an event.
// Erasing the entry as it is handed out keeps the event and the page's command from both
// delivering it.
std::optional<OpenedFile> OpenFileState::take(std::string_view label) {
  mark_ready(label);
  auto it = pending_.find(std::string(label));
  if (it == pending_.end()) return std::nullopt;
  OpenedFile file = std::move(it->second);
  pending_.erase(it);
  return file;
}

std::optional<OpenedFile> OpenFileState::take_if_ready(std::string_view label) {
  // This test must precede take, which would itself mark the label ready.
  if (!ready_labels_.contains(std::string(label))) return std::nullopt;
  return take(label);
}

GuardedOpenFileState::Lock lock_open_file_state(ravik::App& app) { return app.state<GuardedOpenFileState>().lock(); }

void open_file_request(ravik::App& app, std::string_view path) {
  if (!has_zarni_extension(path)) return;
  // The ticket is drawn only after the extension check, since an ignored path would never arrive,
  // and before the read starts, so numbers follow request order.
  const std::uint64_t ticket = lock_open_file_state(app)->take_ticket();
  app.blocking().spawn([path = std::string(path)] { return read_handed_project(path); },
                       [&app, ticket, path = std::string(path)](ravik::Result<HandedProject> outcome) {
                         // A failed job becomes a refused project instead of being dropped, so its
                         // ticket still arrives and later files are not held back.
                         FileRead read{path, outcome ? std::move(outcome).value() : HandedProject{{}, unreadable(outcome.error())}};
                         app.host().post_to_main([&app, ticket, read = std::move(read)] { file_read(app, ticket, read); });
                       });
}

void deliver_pending_file(ravik::App& app, std::string_view label) {
  auto state = lock_open_file_state(app);
  // Not ready and nothing pending both end here quietly; a waiting file is tried again from
  // page_finished_loading or taken by the page's command.
  auto file = state->take_if_ready(label);
  if (!file) return;
  auto sent = app.emit_to(label, open_file_event, serialize_opened_file(*file));
  if (sent) return;
  app.diagnostic("UI_openfile: Zustellung an " + std::string(label) + " fehlgeschlagen: " + sent.error());
  // Nothing newer can have arrived while the lock is held; the page's own request still gets it.
  state->store(std::string(label), std::move(*file));
}

std::optional<OpenedFile> take_opened_file(ravik::App& app, std::string_view label) {
  return lock_open_file_state(app)->take(label);
}

void on_second_instance(ravik::App& app, const std::vector<std::string>& args, std::string_view working_dir) {
  if (auto file = launch_file_argument(args)) {
    std::filesystem::path path(*file);
    // The arguments come from another process, whose directory may differ: "a.zarni" launched in
    // "/home/u" becomes "/home/u/a.zarni".
    if (path.is_relative() && !working_dir.empty()) path = std::filesystem::path(working_dir) / path;
    return open_file_request(app, path.string());
  }
  if (!app.host().window_exists(main_label)) return;
  // Results are discarded, so each request is made even if an earlier one failed.
  for (auto request : {ravik::WindowRequest::Unminimize, ravik::WindowRequest::Show, ravik::WindowRequest::Focus}) {
    (void)app.host().request_window(main_label, request);
  }
}

void page_finished_loading(ravik::App& app, std::string_view label) {
  {
    auto state = lock_open_file_state(app);
    // Marking must come before delivery, because take_if_ready gives nothing for a label that is
    // not ready.
    state->mark_ready(label);
    if (label == main_label) state->mark_main_seen();
  }
  deliver_pending_file(app, label);
}

void note_main_window_present(ravik::App& app) {
  // The mark is never cleared: if "main" is later absent, route opens a document window without
  // consulting the grace period.
  if (app.host().window_exists(main_label)) lock_open_file_state(app)->mark_main_seen();
}

}  // namespace quvo
