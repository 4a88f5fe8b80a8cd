// The generated application context: its configured values, and an asset table that holds every file
// of the built page, byte for byte, under the keys the page asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app_context.hpp"
#include "ravik/asset_resolver.hpp"

namespace quvo {
namespace {
namespace fs = std::filesystem;

// Pins the generated context value by value, so a deliberate change to the configuration has to be
// repeated here. The checks on counts and lengths notice an added or lost entry, not one replaced
// by another of the same size.
TEST(AppContext, ConfiguredValues) {
  const ravik::Context context = build_app_context(asset_table());
  const ravik::Config& c = context.config;
  EXPECT_EQ(c.product_name, "ZARNI3D tuvel");
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.identifier.size(), 29u);
  // Ends the test unless there is exactly one window, since the next line binds a reference to the
  // first element.
  ASSERT_EQ(c.windows.size(), 1u);
  const ravik::WindowConfig& main = c.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "ZARNI3D tuvel");
  EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1440.0, 900.0));
  EXPECT_FALSE(main.decorations);
  EXPECT_FALSE(main.drag_drop_enabled);
  EXPECT_TRUE(main.use_https_scheme);
  EXPECT_TRUE(main.hidden_title);
  EXPECT_EQ(main.title_bar_style, ravik::TitleBarStyle::Overlay);
  EXPECT_TRUE(main.resizable && main.visible && main.focus && main.create && main.shadow && main.closable);
  EXPECT_FALSE(main.incognito || main.zoom_hotkeys_enabled || main.fullscreen || main.maximized || main.transparent);
  EXPECT_TRUE(c.global_bridge);
  EXPECT_FALSE(c.content_security_policy);
  EXPECT_FALSE(c.freeze_prototype);
  EXPECT_EQ(c.bundle_icons.size(), 5u);
  EXPECT_FALSE(c.webview_install_mode.fixed_runtime_folder);
  EXPECT_TRUE(c.webview_install_mode.silent);

  // `at` throws where the key is missing, which fails the test at once instead of comparing
  // against an empty value.
  const ravik::json& updater = c.plugins.at("updater");
  EXPECT_EQ(c.plugins.size(), 1u);
  EXPECT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  EXPECT_TRUE(updater["endpoints"][0].get<std::string>().starts_with("https://"));
  EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);

  EXPECT_EQ(context.package.name, "ZARNI3D tuvel");
  EXPECT_EQ(context.package.package_name, "quvo3d");
  EXPECT_EQ(std::make_tuple(context.package.version.major, context.package.version.minor, context.package.version.patch),
            std::make_tuple(1u, 0u, 0u));
  // Four bytes for each pixel: 32 x 32 x 4 = 4096, which has to agree with the width and height
  // checked next.
  EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
  EXPECT_EQ(std::make_pair(context.default_window_icon.width, context.default_window_icon.height), std::make_pair(32u, 32u));
  EXPECT_FALSE(context.app_icon);
  EXPECT_EQ(context.permissions.allowed.size(), 105u);
  // The bridge first, then the dialog, file and updater interfaces that extend it.
  ASSERT_EQ(context.page_scripts.size(), 4u);
  // The order counts: entry i is searched for in script i alone. The single quotes belong to the
  // searched text, so the bare word elsewhere in a script does not match.
  const char* defines[] = {"'__RAVIK__'", "'dialog'", "'fs'", "'updater'"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NE(context.page_scripts[i].find(defines[i]), std::string_view::npos) << i;
  }
  EXPECT_EQ(ravik::shell_settings(context).product_name, "ZARNI3D tuvel");
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compares in both directions: the loop finds page files that the table lacks or holds with other
// bytes, and the comparison of the key sets finds table entries that have no file.
TEST(AppContext, EveryPageFileRoundTrips) {
  const fs::path page_dir = QUVO_PAGE_DIR;
  const ravik::AssetTable table = asset_table();
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(page_dir)) {
    if (!entry.is_regular_file()) continue;
    // The key is the path below the page folder with a leading slash and forward slashes:
    // `assets/a.js` inside the folder becomes `/assets/a.js`.
    const std::string key = "/" + entry.path().lexically_relative(page_dir).generic_string();
    on_disk.insert(key);
    auto bytes = table.get(key);
    // Has to stop the test, because the next line dereferences the result.
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), read(entry.path())) << key;
  }
  std::set<std::string> in_table;
  for (const auto& e : table.entries()) in_table.insert(std::string(e.key));
  EXPECT_EQ(in_table, on_disk);

  // The bare root is not a key of the table, as each key there names a file; the resolver has to
  // answer it with the bytes of `index.html`.
  const ravik::AssetResponse root = ravik::resolve_asset(table, "/");
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.mime_type, "text/html");
  EXPECT_EQ(std::string(root.body.begin(), root.body.end()), read(page_dir / "index.html"));
}

}  // namespace
}  // namespace quvo
