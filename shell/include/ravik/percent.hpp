// Percent-decoding of URL paths and header values: "%XX" becomes that byte; a "%" that is not
// followed by two hexadecimal digits stays as it is. The result is raw bytes, which callers read as
// UTF-8 strictly or leniently as their rules say.
#pragma once

#include <string>
#include <string_view>

namespace ravik {

std::string percent_decode(std::string_view text);

}  // namespace ravik
