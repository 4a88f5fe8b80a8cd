// Strict UTF-8 checking with a precise error text, and lenient decoding that replaces every invalid
// sequence by U+FFFD. Both follow the Unicode rule of maximal subparts, so a lenient decode and the
// strict error agree on where a bad sequence starts and how long it is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ravik {

struct Utf8Error {
  std::size_t valid_up_to;
  // Length of the invalid sequence; none when the text ends inside a sequence that could still have
  // been valid.
  std::optional<std::size_t> error_len;

  // "invalid utf-8 sequence of N bytes from index I" or "incomplete utf-8 byte sequence from index I".
  std::string text() const;
};

std::optional<Utf8Error> check_utf8(std::string_view bytes);
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace ravik
