// Reading and checking the updater settings JSON (see settings.h).
#include "shell/updater/settings.h"

#include <nlohmann/json.hpp>

#include "shell/updater/base64.h"
#include "shell/updater/https_url.h"
#include "shell/updater/update_error.h"

namespace shell::updater {

// Checks the settings from the outside in: the object, its member names, the single endpoint, then
// the key. Each failed check throws UpdateError, so a returned UpdaterSettings holds an https
// endpoint and a parsed key.
UpdaterSettings parse_updater_settings(std::string_view json) {
  const nlohmann::json settings = nlohmann::json::parse(json, nullptr, false);
  if (!settings.is_object()) throw UpdateError("the updater settings are not a JSON object");
  // Runs before the lookups, so a misspelt "pubKey" is reported as an unknown member and not as a
  // missing key.
  for (const auto& member : settings.items())
    if (member.key() != "endpoints" && member.key() != "pubkey")
      throw UpdateError("the updater settings have an unknown member \"" + member.key() + "\"");

  auto endpoints = settings.find("endpoints");
  // The order of the tests matters: front() may be called once the value is known to be a
  // non-empty array.
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->size() != 1 ||
      !endpoints->front().is_string())
    throw UpdateError("the updater settings must name exactly one endpoint");
  std::string endpoint = endpoints->front().get<std::string>();
  if (!is_https_url(endpoint))
    throw UpdateError("the update endpoint \"" + endpoint + "\" is not an https address");

  auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string())
    throw UpdateError("the updater settings have no public key");
  std::string key_file = decode_base64(pubkey->get<std::string>(), "the public key setting");
  return UpdaterSettings{std::move(endpoint), minisign::parse_public_key_file(key_file)};
}

}  // namespace shell::updater
