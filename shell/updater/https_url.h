// The one test every address the updater is given must pass before it is fetched: an absolute
// https address with a host. The transfer itself refuses other schemes as well, redirects included;
// checking first turns a plain-http feed or package address into a clear error with no connection.
// Throws UpdateError when libcurl, whose parser reads the address, cannot be loaded (libcurl.h).
#pragma once

#include <string_view>

namespace shell::updater {

bool is_https_url(std::string_view url);

}  // namespace shell::updater
