// Reading app-context.json strictly: every member has one type, unknown members are errors, and
// referenced files must exist.
#include "config.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "updater_settings.hpp"

namespace appctx {
namespace {
using ravik::json;

// Turns the parsed JSON document into a ContextConfig, or into one message that names the place of
// a fault. A Members reader wraps an object: it notes the keys asked for, keeps its first fault,
// and refuses the keys nobody asked for when finish is called. Nested readers hand their fault
// upward through absorb, so parse_config tests the top reader once before it goes on to the
// version and the referenced files. Windows and updater settings have their own checks, whose
// failures are returned at once. The table here decides which window members are accepted and what
// type each takes.
const std::vector<WindowField> fields = {
    {"label", "label", FieldKind::Text},
    {"url", "url", FieldKind::Text},
    {"title", "title", FieldKind::Text},
    {"width", "width", FieldKind::Number},
    {"height", "height", FieldKind::Number},
    {"create", "create", FieldKind::Flag},
    {"visible", "visible", FieldKind::Flag},
    {"focus", "focus", FieldKind::Flag},
    {"focusable", "focusable", FieldKind::Flag},
    {"resizable", "resizable", FieldKind::Flag},
    {"maximizable", "maximizable", FieldKind::Flag},
    {"minimizable", "minimizable", FieldKind::Flag},
    {"closable", "closable", FieldKind::Flag},
    {"center", "center", FieldKind::Flag},
    {"fullscreen", "fullscreen", FieldKind::Flag},
    {"maximized", "maximized", FieldKind::Flag},
    {"transparent", "transparent", FieldKind::Flag},
    {"shadow", "shadow", FieldKind::Flag},
    {"alwaysOnTop", "always_on_top", FieldKind::Flag},
    {"skipTaskbar", "skip_taskbar", FieldKind::Flag},
    {"incognito", "incognito", FieldKind::Flag},
    {"zoomHotkeysEnabled", "zoom_hotkeys_enabled", FieldKind::Flag},
    {"dragDropEnabled", "drag_drop_enabled", FieldKind::Flag},
    {"decorations", "decorations", FieldKind::Flag},
    {"useHttpsScheme", "use_https_scheme", FieldKind::Flag},
    {"hiddenTitle", "hidden_title", FieldKind::Flag},
    {"titleBarStyle", "title_bar_style", FieldKind::TitleBarStyle},
};

// Members of one object, read by name with their place in the file for messages; `finish` refuses
// members that nobody read.
class Members {
 public:
  // Keeps a reference to the object, so the JSON document must outlive the reader. `where` is put
  // in front of its messages and ends in a dot for nested objects, as in "app.security.".
  Members(const json& object, std::string where) : object_(object), where_(std::move(where)) {}

  bool ok() const { return !error_; }
  const std::string& error() const { return *error_; }

  // Records the key even when it is absent. A member has to be looked up here before finish runs,
  // or finish refuses it as unknown.
  const json* find(const std::string& key) {
    seen_.insert(key);
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  // A missing required member or a wrong type records a fault and still returns the fallback, so
  // the caller can read on and test for faults at the end.
  template <class T>
  T get(const std::string& key, T fallback, bool required = false) {
    const json* v = find(key);
    if (!v) {
      if (required) fault(key + " is missing");
      return fallback;
    }
    // A further type needs its own branch here: json's get throws when the value has another type,
    // instead of recording a fault.
    if constexpr (std::is_same_v<T, bool>) {
      if (!v->is_boolean()) return fault(key + " must be true or false"), fallback;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!v->is_string()) return fault(key + " must be a text"), fallback;
    }
    return v->get<T>();
  }
  // An absent list reads as empty. At the first element that is not a text the fault is recorded
  // and the elements before it are returned.
  std::vector<std::string> texts(const std::string& key) {
    std::vector<std::string> out;
    const json* v = find(key);
    if (!v) return out;
    if (!v->is_array()) return fault(key + " must be a list of texts"), out;
    for (const json& e : *v) {
      if (!e.is_string()) return fault(key + " must be a list of texts"), out;
      out.push_back(e.get<std::string>());
    }
    return out;
  }
  // An absent object reads as an empty one, so its required members are still reported by their
  // full path: without "build" the message is "build.frontendDist is missing".
  Members object(const std::string& key) {
    const json* v = find(key);
    if (v && !v->is_object()) fault(key + " must be an object");
    // Static because the returned reader goes on referring to it after this call ends.
    static const json empty = json::object();
    return Members(v && v->is_object() ? *v : empty, where_ + key + ".");
  }
  void fault(const std::string& text) {
    if (!error_) error_ = where_ + text;
  }
  // The first fault of a nested object becomes this object's.
  void absorb(const Members& nested) {
    // Call this after the nested reader's finish, or its unknown members go unreported.
    if (!nested.ok() && !error_) error_ = nested.error();
  }
  // Members that nobody read are faults.
  void finish() {
    if (!object_.is_object()) return;
    for (const auto& [key, value] : object_.items()) {
      if (!seen_.contains(key)) fault("has an unknown member " + key);
    }
  }

 private:
  const json& object_;
  std::string where_;
  std::set<std::string> seen_;
  std::optional<std::string> error_;
};

// Cuts the build part off before the pre-release part, because a build may contain a dash itself:
// "1.2.3-rc.1+b-7" gives build "b-7", then pre "rc.1", and leaves "1.2.3" for the numbers.
ravik::Result<Version> parse_version(const std::string& text) {
  Version v{};
  std::string core = text;
  if (auto plus = core.find('+'); plus != std::string::npos) {
    v.build = core.substr(plus + 1);
    core.resize(plus);
  }
  if (auto dash = core.find('-'); dash != std::string::npos) {
    v.pre = core.substr(dash + 1);
    core.resize(dash);
  }
  std::istringstream in(core);
  char dot1 = 0, dot2 = 0;
  if (!(in >> v.major >> dot1 >> v.minor >> dot2 >> v.patch) || dot1 != '.' || dot2 != '.' || !in.eof()) {
    return ravik::fail("version must read MAJOR.MINOR.PATCH: " + text);
  }
  return v;
}

// Checks one window against the table without converting anything; the caller stores the JSON
// object as it stands. `index` counts from zero and serves the message.
ravik::Status check_window(const json& window, std::size_t index) {
  const std::string where = "app.windows[" + std::to_string(index) + "].";
  if (!window.is_object()) return ravik::fail(where + " must be an object");
  for (const auto& [key, value] : window.items()) {
    auto field = std::find_if(fields.begin(), fields.end(), [&](const WindowField& f) { return key == f.config_key; });
    if (field == fields.end()) return ravik::fail(where + "has an unknown member " + key);
    // The last branch is the title bar style. Comparing a value that is not a text with these
    // names gives false, so it needs no type test of its own.
    const bool ok = field->kind == FieldKind::Text     ? value.is_string()
                    : field->kind == FieldKind::Number ? value.is_number()
                    : field->kind == FieldKind::Flag   ? value.is_boolean()
                                                       : value == "Visible" || value == "Transparent" || value == "Overlay";
    if (!ok) return ravik::fail(where + key + " has the wrong type");
  }
  if (!window.contains("label")) return ravik::fail(where + "label is missing");
  return {};
}

}  // namespace

// The header's extern declaration gives this constant external linkage. `fields` stands earlier in
// the same file and is therefore initialised before it is copied here.
const std::vector<WindowField> window_fields = fields;

// Faults of windows and updater settings are returned on the spot, ahead of those the readers have
// collected: with productName missing and a bad window, the message is about the window.
ravik::Result<ContextConfig> parse_config(const json& document, const std::filesystem::path& folder,
                                          const Overrides& overrides) {
  ContextConfig c;
  c.folder = folder;
  Members top(document, "");
  if (!document.is_object()) return ravik::fail("the configuration must be a JSON object");
  c.product_name = top.get<std::string>("productName", "", true);
  c.version_text = top.get<std::string>("version", "", true);
  c.identifier = top.get<std::string>("identifier", "", true);
  c.package_name = top.get<std::string>("packageName", "", true);
  c.authors = top.get<std::string>("authors", "");
  c.description = top.get<std::string>("description", "");

  Members app = top.object("app");
  c.global_bridge = app.get("withGlobalBridge", true);
  c.macos_private_api = app.get("macOSPrivateApi", false);
  c.toolkit_app_id = app.get("enableGTKAppId", false);
  Members security = app.object("security");
  // An absent csp and a null one both leave the policy unset.
  if (const json* csp = security.find("csp"); csp && !csp->is_null()) {
    if (!csp->is_string()) security.fault("csp must be a text or null");
    else c.content_security_policy = csp->get<std::string>();
  }
  c.freeze_prototype = security.get("freezePrototype", false);
  security.finish();
  app.absorb(security);
  if (const json* windows = app.find("windows")) {
    if (!windows->is_array()) return ravik::fail("app.windows must be a list");
    std::set<std::string> labels;
    for (std::size_t i = 0; i < windows->size(); ++i) {
      // This has to come before the label is read below: indexing a const JSON object needs the
      // key to exist, and check_window guarantees that it does and holds a text.
      if (auto ok = check_window((*windows)[i], i); !ok) return std::move(ok).take_error();
      if (!labels.insert((*windows)[i]["label"].get<std::string>()).second) {
        return ravik::fail("app.windows has the label " + (*windows)[i]["label"].get<std::string>() + " twice");
      }
      c.windows.push_back((*windows)[i]);
    }
  }
  app.finish();

  Members build = top.object("build");
  c.frontend_dist = build.get<std::string>("frontendDist", "", true);
  build.finish();

  Members bundle = top.object("bundle");
  c.bundle_icons = bundle.texts("icon");
  c.window_icon = folder / bundle.get<std::string>("windowIcon", "", true);
  Members windows_bundle = bundle.object("windows");
  Members mode = windows_bundle.object("webviewInstallMode");
  c.webview_install_kind = mode.get<std::string>("type", "", true);
  c.webview_install_silent = mode.get("silent", true);
  if (const json* path = mode.find("path")) {
    if (!path->is_string()) mode.fault("path must be a text");
    else c.fixed_runtime_folder = path->get<std::string>();
  }
  // Compares two yes-or-no answers, so it objects both to fixedRuntime without a path and to a
  // path with another type. If the path was not a text, that earlier fault is the one kept.
  if ((c.webview_install_kind == "fixedRuntime") != c.fixed_runtime_folder.has_value()) {
    mode.fault("path is given exactly for the type fixedRuntime");
  }
  mode.finish();
  windows_bundle.absorb(mode);
  windows_bundle.finish();
  bundle.absorb(windows_bundle);
  bundle.finish();

  for (const std::string& script : top.texts("pageScripts")) c.page_scripts.push_back(folder / script);

  Members plugins = top.object("plugins");
  c.plugins = json::object();
  if (const json* updater = plugins.find("updater")) {
    auto settings = updater_settings(*updater, overrides.update_endpoint, overrides.update_pubkey);
    if (!settings) return std::move(settings).take_error();
    c.plugins["updater"] = std::move(settings).value();
  }
  plugins.finish();
  // The order decides which message wins when several sections are faulty: app, then build, bundle
  // and plugins. A fault the top reader already holds comes before them all.
  for (const Members* nested : {&app, &build, &bundle, &plugins}) top.absorb(*nested);
  top.finish();
  // Up to here values may be mere fallbacks; past this line the required texts are known to have
  // been present.
  if (!top.ok()) return ravik::fail(top.error());

  auto version = parse_version(c.version_text);
  if (!version) return std::move(version).take_error();
  c.version = std::move(version).value();

  // The window icon, the bundle icons and the page scripts are tested in this order, and the first
  // one missing is named.
  std::vector<std::filesystem::path> files = {c.window_icon};
  for (const auto& icon : c.bundle_icons) files.push_back(folder / icon);
  files.insert(files.end(), c.page_scripts.begin(), c.page_scripts.end());
  for (const auto& file : files) {
    if (!std::filesystem::is_regular_file(file)) return ravik::fail("missing file: " + file.string());
  }
  return c;
}

// Relative paths start from the configuration's own folder, not from the working directory:
// "conf/app-context.json" with the icon "icons/a.png" gives "conf/icons/a.png".
ravik::Result<ContextConfig> load_config(const std::filesystem::path& file, const Overrides& overrides) {
  std::ifstream in(file);
  if (!in) return ravik::fail("cannot read " + file.string());
  // With exceptions turned off, a syntax error yields a discarded value, which the next line turns
  // into a message.
  json document = json::parse(in, nullptr, false);
  if (document.is_discarded()) return ravik::fail(file.string() + " is not valid JSON");
  return parse_config(document, file.parent_path(), overrides);
}

}  // namespace appctx
