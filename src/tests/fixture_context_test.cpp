// A context generated from fixture files: every kind of configured value, the page scripts in order
// and the fixture page's files, as the generator writes them into compiled code.
#include <gtest/gtest.h>

#include "app_context.hpp"
#include "ravik/asset_resolver.hpp"

namespace quvo {
namespace {

TEST(FixtureContext, ValuesOfEveryKind) {
  const ravik::Context context = build_app_context(asset_table());
  const ravik::Config& c = context.config;
  // This has to be an ASSERT: the lines below index both windows and would read out of range in a
  // shorter list.
  ASSERT_EQ(c.windows.size(), 2u);
  EXPECT_EQ(c.windows[0].title, "Fixture \"main\"");
  // 640.5 has an exact binary form, so plain equality holds; the fraction shows that the width is
  // not cut to a whole number.
  EXPECT_EQ(c.windows[0].width, 640.5);
  EXPECT_FALSE(c.windows[0].resizable);
  EXPECT_TRUE(c.windows[0].decorations);
  EXPECT_EQ(c.windows[1].label, "second");
  EXPECT_FALSE(c.windows[1].create);
  EXPECT_EQ(c.windows[1].title_bar_style, ravik::TitleBarStyle::Transparent);
  EXPECT_EQ(c.content_security_policy, "default-src 'self'");
  EXPECT_EQ(c.webview_install_mode.kind, "fixedRuntime");
  EXPECT_EQ(c.webview_install_mode.fixed_runtime_folder, "runtime/");
  EXPECT_FALSE(c.webview_install_mode.silent);
  EXPECT_EQ(c.plugins["updater"]["endpoints"][0], "https://updates.fixture.example/feed.json");
  // The parts behind "-" and "+" of the version are stored without these signs.
  EXPECT_EQ(context.package.version.pre, "beta.1");
  EXPECT_EQ(context.package.version.build, "7");
  EXPECT_EQ(context.package.description, "A context made from fixture files");
  ASSERT_EQ(context.page_scripts.size(), 2u);
  EXPECT_EQ(context.page_scripts[0], "window.__fixture_bridge = 1;\n");
  // The quotes, the backslash and the final line break must come through the generated string
  // literal unchanged.
  EXPECT_EQ(context.page_scripts[1], "// second \"script\" \\ with quotes\n");
}

TEST(FixtureContext, ServesTheFixturePage) {
  const ravik::AssetTable table = asset_table();
  EXPECT_EQ(table.size(), 3u);
  // The query "?v=2" does not take part in the lookup. The last request ends in .json but gets a
  // page: a path without an asset is still answered with status 200, so the type is what tells the
  // two apart.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "text/html"},
      {"/addons/x.js", "text/javascript"},
      {"/addons/LANG_switch/de-de/locale.m1ni.json?v=2", "application/json"},
      {"/addons/LANG_switch/fr-fr/locale.lathe.json", "text/html"},
  };
  for (const auto& [request, type] : cases) {
    const auto response = ravik::resolve_asset(table, request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.mime_type, type) << request;
  }
  // Comparing the body as well shows that the bytes belong to this asset and not just to its type.
  const auto profile = ravik::resolve_asset(table, "/addons/LANG_switch/de-de/locale.m1ni.json");
  EXPECT_EQ(std::string(profile.body.begin(), profile.body.end()), "{\"profile\": \"m1ni\"}\n");
}

}  // namespace
}  // namespace quvo
