// Standard base64 (with padding) to bytes, for the key and signature texts that the settings and
// the release description carry. Decoding is strict: any character outside the alphabet, missing
// padding or trailing garbage fails, so a damaged text never yields a shorter, still "valid" value.
#pragma once

#include <string>
#include <string_view>

namespace shell::updater {

// Throws UpdateError naming `what` when `text` is not strict standard base64.
std::string decode_base64(std::string_view text, std::string_view what);

}  // namespace shell::updater
