// Renders system error numbers the way every native message shows them.
#include "ravik/os_error.hpp"

#include <cerrno>
#include <system_error>

namespace ravik {

// Appends the error number to the system's message in a fixed form, as in "... (os error 2)", from
// which os_error_number can read it back.
std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

// Only a number at the very end counts: "open: denied (os error 13)" gives 13.
std::optional<int> os_error_number(std::string_view text) {
  constexpr std::string_view opening = " (os error ";
  if (!text.ends_with(')')) return std::nullopt;
  const auto at = text.rfind(opening);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(at + opening.size(), text.size() - at - opening.size() - 1);
  // Nine digits at most keep the value below 1000000000, which a 32-bit int holds.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace ravik
