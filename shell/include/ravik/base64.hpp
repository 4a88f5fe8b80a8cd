// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks). Decoding is strict: padding is
// required, nothing but the alphabet is accepted, and the unused bits of the last symbol must be zero,
// so every byte string has exactly one accepted text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ravik/result.hpp"

namespace ravik {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Fails with "Invalid symbol B, offset P.", "Invalid input length: N", "Invalid padding" or
// "Invalid last symbol B, offset P." (B a byte value, P a position in the text, N the symbol count).
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace ravik
