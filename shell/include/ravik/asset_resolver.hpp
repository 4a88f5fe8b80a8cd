// Serving a page request of the shell's local origin from the asset table. The request path becomes
// a key: query and fragment cut off, one trailing "/" removed, percent-decoded (invalid UTF-8 as
// U+FFFD), "index.html" for an empty path, then read as a path whose components "/" and "\" both
// separate and rebuilt with "/" (a "." or ".." component stays in the key literally, never resolved).
// The lookup tries the key, the path with ".html", the path with "/index.html" and finally
// "/index.html", so "/" and unknown paths get the page itself. The type comes from the served bytes
// where their signature is known (WebAssembly, HTML), else from the requested extension.
#pragma once

#include <string>
#include <string_view>

#include "ravik/asset_table.hpp"
#include "ravik/call.hpp"

namespace ravik {

struct AssetResponse {
  int status;
  std::string mime_type;
  Bytes body;
};

// The table key of a request path (steps before the lookup).
std::string asset_key(std::string_view request_path);
// 200 with the asset, or 500 "asset not found: PATH" (text/plain) when even the page is missing.
AssetResponse resolve_asset(const AssetTable& table, std::string_view request_path);

}  // namespace ravik
