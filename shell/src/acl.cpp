// The permission check of plugin calls over the tables described in the header.
#include "ravik/acl.hpp"

#include <algorithm>

namespace ravik {
namespace {

bool any_match(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return glob_match(p, label); });
}

// A grant matches through either of its lists: one window pattern that fits the window label is
// enough, even if no webview pattern fits, and the other way round. Matches are copied in table
// order, and no match gives an empty list.
std::vector<Grant> matching(const std::vector<Grant>& grants, std::string_view window,
                            std::string_view webview) {
  std::vector<Grant> out;
  for (const Grant& g : grants) {
    if (any_match(g.windows, window) || any_match(g.webviews, webview)) out.push_back(g);
  }
  return out;
}

}  // namespace

// The whole text must match. On a mismatch the matcher returns to the last "*" and lets it take
// one more character. For "a*c" on "abcbc", the "c" at index 2 matches first, but text is left
// over, so the star grows until the final "c" fits.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point for the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::vector<Grant>> PermissionTables::resolve(std::string_view key, std::string_view window,
                                                            std::string_view webview,
                                                            bool local_origin) const {
  // Every grant of these tables is for pages of the shell's own origin.
  if (!local_origin) return std::nullopt;
  // Denials are checked before grants, so one matching denial refuses the command however many
  // grants allow it.
  if (auto d = denied.find(key); d != denied.end() && !matching(d->second, window, webview).empty()) {
    return std::nullopt;
  }
  auto a = allowed.find(key);
  if (a == allowed.end()) return std::nullopt;
  auto grants = matching(a->second, window, webview);
  // An engaged result therefore holds at least one grant, and callers need to test only the
  // optional.
  if (grants.empty()) return std::nullopt;
  return grants;
}

CommandScope PermissionTables::scope_of(const std::vector<Grant>& grants, std::string_view plugin) const {
  CommandScope out;
  auto add = [&out](const CommandScope& s) {
    out.allow.insert(out.allow.end(), s.allow.begin(), s.allow.end());
    out.deny.insert(out.deny.end(), s.deny.begin(), s.deny.end());
  };
  for (const Grant& g : grants) {
    // A grant without a scope, or with one that is not in the table, adds nothing. The plugin's
    // global scope is added below whatever the grants contain.
    if (!g.scope) continue;
    if (auto s = scopes.find(*g.scope); s != scopes.end()) add(s->second);
  }
  if (auto s = global_scopes.find(plugin); s != global_scopes.end()) add(s->second);
  return out;
}

std::string acl_refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace ravik
