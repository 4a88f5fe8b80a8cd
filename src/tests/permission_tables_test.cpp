// The program's permission tables: which module calls a page may make, and that the file calls reach
// only the cache and download folders and the user's own picks.
#include <set>

#include "program_fixture.hpp"

namespace quvo {
namespace {
namespace fs = std::filesystem;

// Reads the table as data, without an app. The totals are exact, so granting or dropping a single
// key fails here until the numbers are changed with it.
TEST(PermissionTableData, HoldsTheGrantedKeysAndScopes) {
  const auto t = permission_tables();
  EXPECT_EQ(t.allowed.size(), 105u);
  EXPECT_TRUE(t.denied.empty());
  EXPECT_TRUE(t.global_scopes.empty());
  EXPECT_FALSE(t.app_manifest_present);
  std::set<std::string> twice;
  for (const auto& [key, grants] : t.allowed) {
    // Collects the keys with exactly two grants; a key with three would not show up in this set.
    if (grants.size() == 2) twice.insert(key);
    // The "*" window pattern lets document windows such as doc-17 use the same grants as main.
    for (const auto& g : grants) EXPECT_EQ(g.windows, std::vector<std::string>{"*"}) << key;
  }
  EXPECT_EQ(twice, (std::set<std::string>{"plugin:event|listen", "plugin:fs|open", "plugin:fs|write",
                                          "plugin:window|is_fullscreen"}));
  ASSERT_EQ(t.scopes.size(), 4u);
  for (const auto& [id, scope] : t.scopes) {
    // The scopes must all hold the same two patterns in this order, since JSON arrays compare by
    // position.
    EXPECT_EQ(ravik::json(scope.allow), ravik::json::parse(R"([{"path":"$APPCACHE/**"},{"path":"$DOWNLOAD/**"}])"));
  }
  // A grant may carry no scope at all; seek's first grant has none, while read_file's first names
  // scope 2.
  EXPECT_FALSE(t.allowed.at("plugin:fs|seek")[0].scope);
  EXPECT_EQ(t.allowed.at("plugin:fs|read_file")[0].scope, 2u);
}

TEST(PermissionTableData, AllowsAndRefusesCallsFromEveryWindow) {
  const auto t = permission_tables();
  // The table has no denials, so a false row rests on the absence of a grant, not on an explicit
  // refusal.
  const std::pair<const char*, bool> cases[] = {
      {"plugin:dialog|open", true},       {"plugin:dialog|save", true},         {"plugin:dialog|message", false},
      {"plugin:fs|read_file", true},      {"plugin:fs|write_file", true},       {"plugin:fs|remove", true},
      {"plugin:fs|read_dir", false},      {"plugin:fs|rename", false},          {"plugin:fs|stat", false},
      {"plugin:window|set_fullscreen", true}, {"plugin:window|minimize", true}, {"plugin:window|toggle_maximize", true},
      {"plugin:window|close", true},      {"plugin:window|start_dragging", true}, {"plugin:window|is_fullscreen", true},
      {"plugin:window|set_size", false},  {"plugin:window|create", false},      {"plugin:path|resolve_directory", true},
      {"plugin:event|listen", true},      {"plugin:updater|check", false},      {"plugin:updater|download_and_install", false},
      {"plugin:updater|install", false},  {"plugin:quvoandroid|anything", false},
  };
  for (const char* window : {"main", "doc-0", "doc-17"}) {
    for (const auto& [key, allowed] : cases) {
      EXPECT_EQ(t.resolve(key, window, window, true).has_value(), allowed) << key << " from " << window;
    }
  }
}

using PermissionCalls = testing::ProgramTest;

TEST_F(PermissionCalls, RefusedCallsAndOwnCommandsFromThePage) {
  EXPECT_EQ(text(call("plugin:updater|check")), "error: Command plugin:updater|check not allowed by ACL");
  EXPECT_EQ(text(call("plugin:dialog|message", {{"message", "x"}}, "doc-2")),
            "error: Command plugin:dialog|message not allowed by ACL");
  // The program's own command answers from a document window, although no permission key names it;
  // null means no file was waiting.
  EXPECT_EQ(text(call("quvo_take_opened_file", ravik::json::object(), "doc-9")), "null");
  // The fixture registers only main with the host, so doc-4 is added before a call that acts on
  // the window itself.
  host.windows["doc-4"] = {"t"};
  EXPECT_EQ(text(call("plugin:window|minimize", ravik::json::object(), "doc-4")), "null");
}

TEST_F(PermissionCalls, FileCallsReachOnlyTheirPlaces) {
  // home lies beside cache and downloads, so neither scope pattern covers it.
  fs::create_directories(dir / "home");
  const std::string outside = (dir / "home" / "box.zarni").string();
  ravik::testing::write_file(outside, "{}");
  const std::string refusal = "error: path not allowed: " + outside;
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", outside}})), refusal);
  EXPECT_EQ(text(call("plugin:fs|remove", {{"path", outside}})), refusal);
  // write_file takes raw bytes as payload and its path from a header, so the call() helper with
  // its JSON body does not fit.
  ravik::Call write = ravik::testing::make_call("plugin:fs|write_file");
  write.payload = ravik::Bytes{'x'};
  write.headers["path"] = outside;
  EXPECT_EQ(text(ravik::testing::invoke_and_wait(*app, write)), refusal);
  // Unchanged content shows that neither the refused remove nor the refused write touched the
  // file.
  EXPECT_EQ(ravik::testing::read_file(outside), "{}");

  const std::string cached = (dir / "cache" / "c.json").string();
  write.headers["path"] = cached;
  EXPECT_EQ(text(ravik::testing::invoke_and_wait(*app, write)), "null");
  EXPECT_TRUE(call("plugin:fs|read_file", {{"path", cached}}).is_bytes());

  // Picking the file in the open dialog admits the very path refused above, so this step must come
  // after the refusals.
  host.open_answers.push_back(std::optional<std::vector<std::string>>({outside}));
  EXPECT_EQ(call("plugin:dialog|open").value(), outside);
  EXPECT_TRUE(call("plugin:fs|read_file", {{"path", outside}}).is_bytes());
}

}  // namespace
}  // namespace quvo
