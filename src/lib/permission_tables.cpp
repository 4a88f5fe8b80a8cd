// What the page may call of the shell: the default sets of the core modules, the window controls of
// the page's title bar and full-screen switch, the open and save dialogs and six file calls; nothing
// of the updater. Every grant is for every window of the shell's own origin. The file calls carry
// scopes that allow the app's cache and download folders; beyond them a page reaches only what the
// user picks in the shell's dialogs.
#include "permission_tables.hpp"

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace quvo {
namespace {

struct Entry {
  std::string_view command;
  // One grant per scope id; std::nullopt is a grant without a scope.
  std::vector<std::optional<std::uint64_t>> grants = {std::nullopt};
};

void allow(ravik::PermissionTables& t, std::string_view module, std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) {
    auto& grants = t.allowed["plugin:" + std::string(module) + "|" + std::string(e.command)];
    for (const auto& scope : e.grants) grants.push_back(ravik::Grant{scope, {"*"}, {}});
  }
}

}  // namespace

ravik::PermissionTables permission_tables() {
  ravik::PermissionTables t;
  const std::optional<std::uint64_t> none;
  allow(t, "app", {{"bundle_type"}, {"identifier"}, {"name"}, {"register_listener"}, {"remove_listener"},
                   {"supports_multiple_windows"}, {"ravik_version"}, {"version"}});
  allow(t, "dialog", {{"open"}, {"save"}});
  allow(t, "event", {{"emit"}, {"emit_to"}, {"listen", {none, none}}, {"unlisten"}});
  allow(t, "fs", {{"open", {1, 3}}, {"read_file", {2}}, {"remove", {4}}, {"seek"}, {"write", {1, none}},
                  {"write_file", {1}}});
  allow(t, "image", {{"from_bytes"}, {"from_path"}, {"new"}, {"rgba"}, {"size"}});
  allow(t, "menu", {{"append"}, {"create_default"}, {"get"}, {"insert"}, {"is_checked"}, {"is_enabled"}, {"items"},
                    {"new"}, {"popup"}, {"prepend"}, {"remove"}, {"remove_at"}, {"set_accelerator"},
                    {"set_as_app_menu"}, {"set_as_help_menu_for_nsapp"}, {"set_as_window_menu"},
                    {"set_as_windows_menu_for_nsapp"}, {"set_checked"}, {"set_enabled"}, {"set_icon"},
                    {"set_text"}, {"text"}});
  allow(t, "path", {{"basename"}, {"dirname"}, {"extname"}, {"is_absolute"}, {"join"}, {"normalize"}, {"resolve"},
                    {"resolve_directory"}});
  allow(t, "resources", {{"close"}});
  allow(t, "tray", {{"get_by_id"}, {"new"}, {"remove_by_id"}, {"set_icon"}, {"set_icon_as_template"},
                    {"set_icon_with_as_template"}, {"set_menu"}, {"set_show_menu_on_left_click"},
                    {"set_temp_dir_path"}, {"set_title"}, {"set_tooltip"}, {"set_visible"}});
  allow(t, "webview", {{"get_all_webviews"}, {"internal_toggle_devtools"}, {"webview_position"}, {"webview_size"}});
  allow(t, "window", {{"activity_name"}, {"available_monitors"}, {"close"}, {"current_monitor"}, {"cursor_position"},
                      {"get_all_windows"}, {"inner_position"}, {"inner_size"}, {"internal_toggle_maximize"},
                      {"is_always_on_top"}, {"is_closable"}, {"is_decorated"}, {"is_enabled"}, {"is_focused"},
                      {"is_fullscreen", {none, none}}, {"is_maximizable"}, {"is_maximized"}, {"is_minimizable"},
                      {"is_minimized"}, {"is_resizable"}, {"is_visible"}, {"minimize"}, {"monitor_from_point"},
                      {"outer_position"}, {"outer_size"}, {"primary_monitor"}, {"scale_factor"},
                      {"scene_identifier"}, {"set_fullscreen"}, {"start_dragging"}, {"theme"}, {"title"},
                      {"toggle_maximize"}});
  for (std::uint64_t id = 1; id <= 4; ++id) {
    t.scopes[id] = ravik::CommandScope{{ravik::json{{"path", "$APPCACHE/**"}}, ravik::json{{"path", "$DOWNLOAD/**"}}}, {}};
  }
  return t;
}

}  // namespace quvo
