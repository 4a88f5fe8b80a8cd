// Permission tables for calls of the shell's own modules and plugins ("plugin:fs|read_file" and the
// like), kept as data, with the check that every such call passes before its handler runs. The
// program's own commands (names without the "plugin:" prefix) are outside these tables.
//
// A call passes when the denied map has no matching grant for its key and the allowed map has at
// least one. A grant matches a call from a page of the shell's own origin whose window label matches
// one of its window patterns (or its webview label one of its webview patterns); patterns are globs
// with "*" and "?". The grants that matched travel with the call, and a file call takes its allowed
// paths from their scopes (`scope_of`).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ravik/json.hpp"

namespace ravik {

struct Grant {
  std::optional<std::uint64_t> scope;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

struct CommandScope {
  std::vector<json> allow;
  std::vector<json> deny;
};

struct PermissionTables {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
  std::map<std::string, std::vector<Grant>, std::less<>> denied;
  std::map<std::uint64_t, CommandScope> scopes;
  std::map<std::string, CommandScope, std::less<>> global_scopes;
  // Whether the program declares permissions for its own commands; when it does not, they pass
  // without a lookup.
  bool app_manifest_present = false;

  // The grants of `key` that match the caller, or none when the call is refused.
  std::optional<std::vector<Grant>> resolve(std::string_view key, std::string_view window,
                                            std::string_view webview, bool local_origin) const;
  // The allow and deny values of the grants' scopes together with the plugin's global scope.
  CommandScope scope_of(const std::vector<Grant>& grants, std::string_view plugin) const;
};

// "Command <name> not allowed by ACL", the text a refused call rejects with.
std::string acl_refusal(std::string_view command);

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace ravik
