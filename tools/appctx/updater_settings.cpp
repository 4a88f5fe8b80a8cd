// Checks of the update feed addresses and the signing key.
#include "updater_settings.hpp"

#include "ravik/base64.hpp"

namespace appctx {

// Validates the updater's part of the configuration before it is built into the program.
// updater_settings merges the build's overrides with the configured values, then passes the
// address to check_endpoint and the key to check_pubkey; the first failure is returned as the
// message.
ravik::Status check_endpoint(const std::string& address) {
  constexpr std::string_view scheme = "https://";
  if (!address.starts_with(scheme)) return ravik::fail("update endpoint must be an https address: " + address);
  const std::string rest = address.substr(scheme.size());
  const std::string host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.find_first_of(" @") != std::string::npos) {
    return ravik::fail("update endpoint has no valid host: " + address);
  }
  if (address.find_first_of(" \t\r\n") != std::string::npos) {
    return ravik::fail("update endpoint contains white space: " + address);
  }
  // A list written into the one setting: the updater would fetch it as one address and never update.
  if (address.find_first_of(",;") != std::string::npos) {
    return ravik::fail("update endpoint names more than one address: " + address);
  }
  return {};
}

// Unwraps two layers of base64: the setting encodes a whole key file, and that file's second line
// encodes the key itself.
ravik::Status check_pubkey(const std::string& pubkey) {
  auto bad = [&](const std::string& why) { return ravik::fail("update public key " + why); };
  auto file = ravik::base64_decode(pubkey);
  if (!file) return bad("is not base64: " + file.error());
  const std::string text(file->begin(), file->end());
  const auto first_end = text.find('\n');
  if (first_end == std::string::npos || !text.starts_with("untrusted comment:")) {
    return bad("is not a minisign public-key file (no comment line)");
  }
  std::string key_line = text.substr(first_end + 1);
  // The file may end with or without a newline, which is not part of the base64 text.
  if (key_line.ends_with('\n')) key_line.pop_back();
  auto key = ravik::base64_decode(key_line);
  // Two bytes of algorithm ("Ed"), eight of key id, thirty-two of Ed25519 key.
  if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') {
    return bad("has no Ed25519 key line");
  }
  return {};
}

// Returns an object with exactly endpoints and pubkey. Empty overrides count as not given.
ravik::Result<ravik::json> updater_settings(const ravik::json& settings, const std::string& endpoint_override,
                                            const std::string& pubkey_override) {
  if (!settings.is_object()) return ravik::fail("plugins.updater must be an object");
  for (const auto& [key, value] : settings.items()) {
    if (key != "endpoints" && key != "pubkey") return ravik::fail("plugins.updater has an unknown member " + key);
  }
  ravik::json endpoints = settings.value("endpoints", ravik::json::array());
  const ravik::json configured_key = settings.value("pubkey", ravik::json(""));
  // Checked before the override applies, so a configured key of the wrong type is refused even
  // when the build supplies another.
  if (!configured_key.is_string()) return ravik::fail("plugins.updater.pubkey must be a text");
  std::string pubkey = configured_key.get<std::string>();
  // Replaces the whole list, so a build can supply the address for a configuration that has none.
  // The checks below then see the value that will be used.
  if (!endpoint_override.empty()) endpoints = ravik::json::array({endpoint_override});
  if (!pubkey_override.empty()) pubkey = pubkey_override;
  // The updater reads one feed; a build with more would give a program that never updates.
  if (!endpoints.is_array() || endpoints.size() != 1) {
    return ravik::fail("plugins.updater.endpoints must hold exactly one address");
  }
  for (const auto& e : endpoints) {
    if (!e.is_string()) return ravik::fail("plugins.updater.endpoints must hold texts");
    if (auto ok = check_endpoint(e.get<std::string>()); !ok) return std::move(ok).take_error();
  }
  if (auto ok = check_pubkey(pubkey); !ok) return std::move(ok).take_error();
  return ravik::json{{"endpoints", endpoints}, {"pubkey", pubkey}};
}

}  // namespace appctx
