// The rendering of an operating-system error that every native message uses: the system's text
// followed by " (os error N)", e.g. "No such file or directory (os error 2)".
#pragma once

#include <string>

namespace ravik {

std::string os_error_text(int code);
// The same for the calling thread's current `errno`.
std::string last_os_error_text();

}  // namespace ravik
