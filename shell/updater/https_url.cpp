// Address check with libcurl's own URL parser, so that the check reads an address exactly as the
// transfer will (see https_url.h).
#include "shell/updater/https_url.h"

#include <memory>
#include <string>

#include "shell/updater/libcurl.h"

namespace shell::updater {

bool is_https_url(std::string_view url) {
  // The parser reads a C string: an embedded NUL would hide the rest of the address.
  if (url.find('\0') != std::string_view::npos) return false;
  const Libcurl& curl = libcurl();
  std::unique_ptr<CURLU, decltype(curl.url_cleanup)> handle(curl.url(), curl.url_cleanup);
  if (!handle || curl.url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return false;
  auto part = [&](CURLUPart which) {
    char* value = nullptr;
    if (curl.url_get(handle.get(), which, &value, 0) != CURLUE_OK) return std::string();
    std::string text(value);
    curl.free(value);
    return text;
  };
  // The parser lower-cases the scheme, so "HTTPS://" passes as the transfer would take it.
  return part(CURLUPART_SCHEME) == "https" && !part(CURLUPART_HOST).empty();
}

}  // namespace shell::updater
