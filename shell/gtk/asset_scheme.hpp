// The shell's local scheme on the web engine: every request of a page below the local origin is
// answered by the asset server, and the scheme counts as secure, so its pages are secure contexts.
#pragma once

#include <webkit2/webkit2.h>

#include "ravik/asset_server.hpp"

namespace ravik::gtk {

// `assets` must outlive the web context.
void serve_local_scheme(WebKitWebContext* context, AssetServer& assets);

}  // namespace ravik::gtk
