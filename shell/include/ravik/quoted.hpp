// A text in double quotes with its quotes, backslashes and control characters escaped, as the
// shell's messages show a value they name (argument values, failure messages of tasks).
#pragma once

#include <string>
#include <string_view>

namespace ravik {

std::string quoted_text(std::string_view text);

}  // namespace ravik
