// The permission check over a small table: window patterns, denials, origins and scopes.
#include <gtest/gtest.h>

#include "ravik/acl.hpp"

namespace ravik {
namespace {

// Checks glob matching alone first, then runs one shared permission table through resolve and
// scope_of. Resolving picks the grants that fit a command, window, webview and origin, and those
// grants are then what scope_of turns into allow and deny lists. The last test fixes the refusal
// wording.
TEST(Glob, Patterns) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*", "main", true},     {"*", "", true},          {"doc-*", "doc-12", true}, {"doc-*", "main", false},
      {"d?c-1", "doc-1", true}, {"main", "main2", false}, {"*-1", "doc-1", true},   {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
  };
  // A star may match nothing, so "*" accepts the empty text. "a*b*c" rejects "axxbyy" because no c
  // follows the b.
  for (const auto& [pattern, text, expected] : cases) EXPECT_EQ(glob_match(pattern, text), expected) << pattern << " " << text;
}

PermissionTables small_tables() {
  PermissionTables t;
  t.allowed["plugin:fs|read_file"] = {Grant{2, {"*"}, {}}};
  // Both grants fit every window, but only the first names a scope, so resolving yields two grants
  // and just one scope entry.
  t.allowed["plugin:fs|write"] = {Grant{1, {"*"}, {}}, Grant{std::nullopt, {"*"}, {}}};
  t.allowed["plugin:window|close"] = {Grant{std::nullopt, {"main"}, {}}};
  // No window pattern here: the grant applies through its webview pattern alone.
  t.allowed["plugin:window|minimize"] = {Grant{std::nullopt, {}, {"doc-*"}}};
  t.allowed["plugin:x|both"] = {Grant{std::nullopt, {"*"}, {}}};
  // A denial beats a grant: doc-1 fits both lists and is refused, while main fits only the allowed
  // one.
  t.denied["plugin:x|both"] = {Grant{std::nullopt, {"doc-*"}, {}}};
  t.scopes[1] = CommandScope{{json{{"path", "$APPCACHE/**"}}}, {}};
  t.scopes[2] = CommandScope{{json{{"path", "$DOWNLOAD/**"}}}, {json{{"path", "$DOWNLOAD/secret"}}}};
  t.global_scopes["fs"] = CommandScope{{json{{"path", "/global"}}}, {}};
  return t;
}

TEST(PermissionTables, ResolvesGrantsByWindowWebviewAndOrigin) {
  const auto t = small_tables();
  struct Case {
    const char* key;
    const char* window;
    bool local;
    std::size_t grants;  // 0: refused
  } cases[] = {
      {"plugin:fs|read_file", "main", true, 1},   {"plugin:fs|read_file", "doc-3", true, 1},
      {"plugin:fs|read_file", "main", false, 0},  {"plugin:fs|write", "main", true, 2},
      {"plugin:window|close", "main", true, 1},   {"plugin:window|close", "doc-0", true, 0},
      {"plugin:window|minimize", "doc-0", true, 1}, {"plugin:window|minimize", "main", true, 0},
      {"plugin:x|both", "main", true, 1},         {"plugin:x|both", "doc-1", true, 0},
      {"plugin:fs|remove", "main", true, 0},      {"plugin:updater|check", "main", true, 0},
  };
  for (const Case& c : cases) {
    // The same label serves as window and webview, so "doc-0" can match by either list.
    auto grants = t.resolve(c.key, c.window, c.window, c.local);
    EXPECT_EQ(grants ? grants->size() : 0, c.grants) << c.key << " from " << c.window;
  }
}

TEST(PermissionTables, ScopeJoinsTheGrantsScopesAndTheGlobalScope) {
  const auto t = small_tables();
  auto scope = t.scope_of(*t.resolve("plugin:fs|write", "main", "main", true), "fs");
  // Arrays compare in order, so the grant's own entries must come before the global one.
  EXPECT_EQ(json(scope.allow), json::parse(R"([{"path": "$APPCACHE/**"}, {"path": "/global"}])"));
  EXPECT_TRUE(scope.deny.empty());
  // The table has no global scope for "dialog", so the denied path comes from scope 2 alone.
  auto read = t.scope_of(*t.resolve("plugin:fs|read_file", "main", "main", true), "dialog");
  EXPECT_EQ(json(read.deny), json::parse(R"([{"path": "$DOWNLOAD/secret"}])"));
}

TEST(PermissionTables, RefusalText) {
  EXPECT_EQ(acl_refusal("plugin:updater|check"), "Command plugin:updater|check not allowed by ACL");
}

}  // namespace
}  // namespace ravik
