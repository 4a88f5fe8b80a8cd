// The program's context configuration (app-context.json) as the generator reads it. The file names
// only what differs from the shell's defaults; each window member is one of `window_fields`, and
// paths are relative to the file's folder. Everything is checked here, so that a bad configuration
// fails the build with a message instead of producing a context that misbehaves at run time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ravik/json.hpp"
#include "ravik/result.hpp"

namespace appctx {

enum class FieldKind { Text, Number, Flag, TitleBarStyle };

struct WindowField {
  const char* config_key;
  const char* member;
  FieldKind kind;
};

// The window settings a configuration may name, with their members in ravik::WindowConfig.
extern const std::vector<WindowField> window_fields;

struct Version {
  std::uint64_t major, minor, patch;
  std::string pre, build;
};

struct ContextConfig {
  std::filesystem::path folder;
  std::string product_name;
  std::string version_text;
  Version version;
  std::string identifier;
  std::string package_name;
  std::string authors;
  std::string description;
  bool global_bridge = true;
  bool macos_private_api = false;
  bool toolkit_app_id = false;
  std::optional<std::string> content_security_policy;
  bool freeze_prototype = false;
  // One object per window: its configured members only, checked against `window_fields`.
  std::vector<ravik::json> windows;
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::filesystem::path window_icon;
  std::string webview_install_kind;
  bool webview_install_silent = true;
  std::optional<std::string> fixed_runtime_folder;
  std::vector<std::filesystem::path> page_scripts;
  ravik::json plugins;
};

struct Overrides {
  std::string update_endpoint;
  std::string update_pubkey;
};

ravik::Result<ContextConfig> parse_config(const ravik::json& document, const std::filesystem::path& folder,
                                          const Overrides& overrides);
ravik::Result<ContextConfig> load_config(const std::filesystem::path& file, const Overrides& overrides);

}  // namespace appctx
