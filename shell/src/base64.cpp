// Standard base64 with the strict decoder described in the header. The decoder first finds where the
// padding starts, so that each fault is reported at the first position that makes the text invalid.
#include "ravik/base64.hpp"

#include <array>

namespace ravik {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time. Every byte outside the alphabet maps to -1, including "=", which the
// decoder therefore handles before it looks up a value.
constexpr std::array<int, 256> make_values() {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = int(i);
  return values;
}
constexpr auto symbol_values = make_values();

int value_of(char c) { return symbol_values[static_cast<unsigned char>(c)]; }

Error invalid_symbol(char c, std::size_t offset) {
  return fail("Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
              std::to_string(offset) + ".");
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, read as four groups of six from the top: "Man" is 0x4D616E, with
    // the values 19, 22, 5 and 46, so "TWFu".
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits, and "=" fills the group up to four characters: "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Symbols run up to the first "="; everything after it must be padding.
  std::size_t symbols = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // `symbols` equal to the text's size means that no "=" has been seen, which is unambiguous
      // because `i` is always smaller.
      if (symbols == text.size()) symbols = i;
      continue;
    }
    if (value_of(c) < 0) return invalid_symbol(c, i);
    // A symbol after padding makes the first "=" the fault, so its offset is reported and not that
    // of the symbol.
    if (symbols != text.size()) return invalid_symbol('=', symbols);
  }
  const std::size_t padding = text.size() - symbols;
  const std::size_t tail = symbols % 4;
  const std::size_t wanted_padding = tail == 0 ? 0 : 4 - tail;
  // One leftover symbol carries only 6 bits, too few for a byte, so no padding could complete it.
  if (tail == 1) return fail("Invalid input length: " + std::to_string(symbols));
  // The first surplus "=" is named: "QQ===" has two symbols and needs two signs, so offset 4 is
  // reported. "QQ=" has too few and fails on the next line.
  if (padding > wanted_padding) return invalid_symbol('=', symbols + wanted_padding);
  if (padding < wanted_padding) return fail("Invalid padding");
  if (tail != 0) {
    const char last = text[symbols - 1];
    // Two symbols carry 12 bits for one byte, leaving 4 unused; three carry 18 for two bytes,
    // leaving 2. These must be zero, so that each byte sequence has one accepted text: "QQ=="
    // passes (Q is 16), "QR==" fails (R is 17).
    const int unused_bits_mask = tail == 2 ? 0x0F : 0x03;
    if (value_of(last) & unused_bits_mask) return fail("Invalid last symbol " +
        std::to_string(static_cast<unsigned char>(last)) + ", offset " + std::to_string(symbols - 1) + ".");
  }

  std::vector<std::uint8_t> out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    // Bits shifted out at the top of `acc` belong to bytes already written. At most 6 bits are
    // pending between rounds, so the 32 bits always suffice.
    acc = (acc << 6) | std::uint32_t(value_of(text[i]));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(std::uint8_t((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace ravik
