// The updater's settings, as the application context hands them over: the JSON object
//   {"endpoints": ["https://…/release.json"], "pubkey": "<base64 of a minisign public key file>"}
// with exactly these two members and exactly one endpoint. Anything else is refused rather than
// ignored, so a settings text that asks for more (a second feed, a switch that would allow plain
// http) never silently runs with less than it says.
#pragma once

#include <string>
#include <string_view>

#include "shell/updater/minisign.h"

namespace shell::updater {

struct UpdaterSettings {
  std::string endpoint;
  minisign::PublicKey public_key;
};

// Throws UpdateError for settings that are not of the form above, for an endpoint that is not an
// https address and for a key that is not a minisign public key file.
UpdaterSettings parse_updater_settings(std::string_view json);

}  // namespace shell::updater
