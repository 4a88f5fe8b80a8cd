// Renders system error numbers the way every native message shows them.
#include "ravik/os_error.hpp"

#include <cerrno>
#include <system_error>

namespace ravik {

std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace ravik
