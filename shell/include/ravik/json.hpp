// The JSON library used across the shell: nlohmann's, with its insertion-ordered object where the
// order of members is part of a format.
#pragma once

#include <nlohmann/json.hpp>

namespace ravik {
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
}  // namespace ravik
