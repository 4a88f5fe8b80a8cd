// UTF-8 validation by the well-formed byte sequences of the Unicode standard (table 3-7): the first
// byte fixes the length and the allowed range of the second byte; each further byte is 80..BF.
#include "ravik/utf8.hpp"

namespace ravik {
namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The allowed range of the second byte of a multi-byte sequence, by its first byte.
bool second_byte_ok(unsigned char first, unsigned char second) {
  switch (first) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return continuation(second);
  }
}

std::size_t sequence_width(unsigned char first) {
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string Utf8Error::text() const {
  if (error_len) {
    return "invalid utf-8 sequence of " + std::to_string(*error_len) + " bytes from index " +
           std::to_string(valid_up_to);
  }
  return "incomplete utf-8 byte sequence from index " + std::to_string(valid_up_to);
}

std::optional<Utf8Error> check_utf8(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const std::size_t width = sequence_width(first);
    if (width == 1) {
      ++i;
      continue;
    }
    if (width == 0) return Utf8Error{i, 1};
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= n) return Utf8Error{i, std::nullopt};
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      const bool ok = k == 1 ? second_byte_ok(first, b) : continuation(b);
      if (!ok) return Utf8Error{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  while (true) {
    const auto error = check_utf8(bytes);
    if (!error) {
      out.append(bytes);
      return out;
    }
    out.append(bytes.substr(0, error->valid_up_to));
    out.append(replacement);
    if (!error->error_len) return out;
    bytes.remove_prefix(error->valid_up_to + *error->error_len);
  }
}

}  // namespace ravik
