// Reading the context configuration: the program's own file, and the faults that must stop a build.
#include <gtest/gtest.h>

#include "config.hpp"
#include "temp_dir.hpp"
#include "updater_settings.hpp"

namespace appctx {
namespace {
using ravik::json;

// Loads the repository's own configuration as the known good case, then derives the faulty ones
// from it. The first tests go through load_config, with and without build overrides; the updater
// checks are also called directly. The ConfigFaults fixture keeps a good document and a temporary
// folder, and each case alters a fresh copy and compares the message parse_config returns.
const std::string repo = APPCTX_REPO_DIR;

TEST(ContextConfig, TheProgramsConfigurationLoads) {
  // Empty overrides leave the file's own feed address and key in force.
  auto c = load_config(repo + "/app-context.json", {});
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->product_name, "ZARNI3D tuvel");
  EXPECT_EQ(c->version.major, 1u);
  EXPECT_EQ(c->identifier.size(), 29u);
  ASSERT_EQ(c->windows.size(), 1u);
  EXPECT_EQ(c->windows[0]["label"], "main");
  EXPECT_EQ(c->plugins["updater"]["endpoints"], json::array({"https://zarni3d.example/dl/ZARNI3D-tuvel-latest.json"}));
  EXPECT_EQ(c->plugins["updater"]["pubkey"].get<std::string>().size(), 152u);
  // Two members, endpoints and pubkey, are all that updater_settings passes on.
  EXPECT_EQ(c->plugins["updater"].size(), 2u);
}

// An override takes the place of the configured feed but goes through the same checks; the empty
// second override keeps the file's key.
TEST(ContextConfig, BuildSettingsReplaceFeedAndKey) {
  auto c = load_config(repo + "/app-context.json", {"https://updates.example.org/feed.json", ""});
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->plugins["updater"]["endpoints"], json::array({"https://updates.example.org/feed.json"}));
  auto refused = load_config(repo + "/app-context.json", {"http://updates.example.org/feed.json", ""});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "update endpoint must be an https address: http://updates.example.org/feed.json");
  // Both lists begin with a valid host, "a.example", and hold no white space, so they get past the
  // earlier checks and reach the one for separators.
  for (const char* list : {"https://a.example/f.json;https://b.example/f.json", "https://a.example/f.json,https://b.example/f.json"}) {
    auto two = load_config(repo + "/app-context.json", {list, ""});
    ASSERT_FALSE(two.ok()) << list;
    EXPECT_EQ(two.error(), std::string("update endpoint names more than one address: ") + list);
  }
}

TEST(UpdaterSettings, ChecksAddressesAndKeys) {
  EXPECT_TRUE(check_endpoint("https://a.example/dl/x.json").ok());
  // The host ends at the first slash, which here leaves it empty.
  EXPECT_FALSE(check_endpoint("https:///dl/x.json").ok());
  EXPECT_FALSE(check_endpoint("ftp://a.example/x").ok());
  // The scheme is compared case by case, so capitals are refused.
  EXPECT_FALSE(check_endpoint("HTTPS://a.example/x").ok());
  EXPECT_FALSE(check_endpoint("https://user@a.example/x").ok());
  EXPECT_FALSE(check_endpoint("https://a.example/x y").ok());
  EXPECT_FALSE(check_pubkey("not base64!").ok());
  // Base64 of a text without the key line.
  EXPECT_FALSE(check_pubkey("dW50cnVzdGVkIGNvbW1lbnQ6IHgK").ok());
  // Unknown members are refused before the key is looked at, so the short key does not decide this
  // result.
  auto settings = updater_settings(json{{"endpoints", {"https://a.example/x"}}, {"pubkey", "AA=="}, {"windows", {}}}, "", "");
  EXPECT_EQ(settings.error(), "plugins.updater has an unknown member windows");
}

// Supplies a document that parses without faults, so that a case's message comes from its one
// change.
class ConfigFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "icons");
    // The content need not be an image: parse_config tests that the file exists and does not
    // decode it.
    ravik::testing::write_file(dir / "icons" / "32x32.png", "png");
    document = json::parse(ravik::testing::read_file(repo + "/app-context.json"));
    document["bundle"]["icon"] = json::array({"icons/32x32.png"});
    // The page scripts live in the repository, not in this folder.
    document["pageScripts"] = json::array();
  }
  // Works on a copy, so changes do not add up between cases. A change that goes unnoticed yields
  // "accepted", which then fails the comparison with the expected message.
  std::string fault(const std::function<void(json&)>& change) {
    json d = document;
    change(d);
    auto c = parse_config(d, dir.path(), {});
    return c.ok() ? "accepted" : c.error();
  }
  ravik::testing::TempDir dir;
  json document;
};

TEST_F(ConfigFaults, AreNamedWithTheirPlace) {
  // The unchanged document has to pass first, or the messages below could stem from the fixture
  // itself.
  EXPECT_EQ(fault([](json&) {}), "accepted");
  // The expected texts are beginnings of messages, since "missing file: " is followed by a path in
  // a temporary folder.
  const std::pair<std::function<void(json&)>, std::string> cases[] = {
      {[](json& d) { d.erase("productName"); }, "productName is missing"},
      {[](json& d) { d["version"] = "1.0"; }, "version must read MAJOR.MINOR.PATCH: 1.0"},
      {[](json& d) { d["colour"] = "red"; }, "has an unknown member colour"},
      {[](json& d) { d["app"]["security"]["csp"] = 3; }, "app.security.csp must be a text or null"},
      {[](json& d) { d["app"]["windows"][0]["opacity"] = 1; }, "app.windows[0].has an unknown member opacity"},
      {[](json& d) { d["app"]["windows"][0]["width"] = "wide"; }, "app.windows[0].width has the wrong type"},
      {[](json& d) { d["app"]["windows"][0]["titleBarStyle"] = "Fancy"; }, "app.windows[0].titleBarStyle has the wrong type"},
      {[](json& d) { d["app"]["windows"].push_back(json{{"label", "main"}}); }, "app.windows has the label main twice"},
      {[](json& d) { d["bundle"]["icon"].push_back("icons/missing.ico"); }, "missing file: "},
      {[](json& d) { d["bundle"]["windows"]["webviewInstallMode"]["type"] = "fixedRuntime"; },
       "bundle.windows.webviewInstallMode.path is given exactly for the type fixedRuntime"},
      {[](json& d) { d["plugins"]["updater"]["endpoints"] = json::array({"http://x.example/f.json"}); },
       "update endpoint must be an https address: http://x.example/f.json"},
      {[](json& d) { d["plugins"]["updater"]["endpoints"] = json::array(); },
       "plugins.updater.endpoints must hold exactly one address"},
      {[](json& d) {
         // Both addresses are valid by themselves; it is their number that is refused.
         d["plugins"]["updater"]["endpoints"] = json::array({"https://a.example/f.json", "https://b.example/f.json"});
       },
       "plugins.updater.endpoints must hold exactly one address"},
      {[](json& d) { d["plugins"]["updater"]["pubkey"] = 5; }, "plugins.updater.pubkey must be a text"},
      {[](json& d) { d["pageScripts"] = json::array({"bridge.js"}); }, "missing file: "},
  };
  for (const auto& [change, expected] : cases) {
    const std::string text = fault(change);
    EXPECT_TRUE(text.starts_with(expected)) << text << "\nexpected: " << expected;
  }
}

}  // namespace
}  // namespace appctx
