// The rendering of an operating-system error that every native message uses: the system's text
// followed by " (os error N)", e.g. "No such file or directory (os error 2)".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravik {

std::string os_error_text(int code);
// The same for the calling thread's current `errno`.
std::string last_os_error_text();
// The error number that a text made by `os_error_text` ends with; none for any other text.
std::optional<int> os_error_number(std::string_view text);

}  // namespace ravik
