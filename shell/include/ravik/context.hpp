// The application context: what the build step generates from the program's configuration and its
// front-end, and what the shell reads at start: the configuration (identity, the windows it opens at
// start, the page's security settings, bundle and plugin settings), the package information, the
// default window icon, the permission tables, the asset table and the page scripts injected into every
// page. Immutable once built. Every default below is the shell's; the configuration names only what
// differs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ravik/acl.hpp"
#include "ravik/app.hpp"
#include "ravik/asset_table.hpp"
#include "ravik/json.hpp"

namespace ravik {

enum class TitleBarStyle { Visible, Transparent, Overlay };

struct WindowConfig {
  std::string label = "main";
  // The page below the shell's local origin.
  std::string url = "index.html";
  std::string title = "Ravik";
  double width = 800;
  double height = 600;
  bool create = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool center = false;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  // Off: the page keeps its local storage between runs.
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  // Off: files dropped on the window reach the page as HTML drag-and-drop events.
  bool drag_drop_enabled = true;
  // Off: no native frame and title bar; the page draws its own.
  bool decorations = true;
  // The secure (https) form of the local origin instead of the plain one.
  bool use_https_scheme = false;
  bool hidden_title = false;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
};

// How a Windows installer provides the web view runtime; only a fixed runtime names a folder, which
// the shell then announces to the runtime loader.
struct WebviewInstallMode {
  std::string kind = "downloadBootstrapper";
  bool silent = true;
  std::optional<std::string> fixed_runtime_folder;
};

struct Config {
  std::string product_name;
  std::string version;
  // Reversed internet domain, product and edition; names the per-user data folders.
  std::string identifier;
  std::vector<WindowConfig> windows;
  // The bridge object on every page's window, with the global page scripts injected.
  bool global_bridge = true;
  bool macos_private_api = false;
  bool toolkit_app_id = false;
  // None: no content security policy header, no nonces or hashes.
  std::optional<std::string> content_security_policy;
  bool freeze_prototype = false;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  WebviewInstallMode webview_install_mode;
  // Settings by plugin name (the updater's {"endpoints": [...], "pubkey": "..."}).
  json plugins = json::object();
};

struct PackageVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;
  std::string build;
};

struct PackageInfo {
  std::string name;
  PackageVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// RGBA pixels, row by row from the top, borrowed from the executable's read-only data.
struct Icon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width;
  std::uint32_t height;
};

struct Context {
  Config config;
  PackageInfo package;
  Icon default_window_icon;
  std::optional<Icon> app_icon;
  PermissionTables permissions;
  AssetTable assets;
  // Injected into every page in this order.
  std::vector<std::string_view> page_scripts;
};

// The settings of the shell core that come from the context.
ShellSettings shell_settings(const Context& context);

}  // namespace ravik
