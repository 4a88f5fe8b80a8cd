// The updater's settings as the build fixes them: the one feed address (https, with a host; the
// updater reads exactly one, so a build with none or more is refused)
// and the public key that signs update packages (standard base64 of a two-line minisign public-key
// file: a comment line and the key line). The settings object handed to the updater is
// {"endpoints": [...], "pubkey": "..."} and nothing else.
#pragma once

#include <string>
#include <vector>

#include "ravik/json.hpp"
#include "ravik/result.hpp"

namespace appctx {

ravik::Status check_endpoint(const std::string& address);
ravik::Status check_pubkey(const std::string& pubkey);

// Reads and checks the settings object; the overrides, when not empty, replace the endpoint list
// with one address or the key.
ravik::Result<ravik::json> updater_settings(const ravik::json& settings, const std::string& endpoint_override,
                                            const std::string& pubkey_override);

}  // namespace appctx
