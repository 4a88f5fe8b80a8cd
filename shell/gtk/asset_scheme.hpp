// The shell's local scheme on the web engine: every request of a page below the local origin is
// answered from the asset table, and the scheme counts as secure, so its pages are secure contexts.
#pragma once

#include <webkit2/webkit2.h>

#include "ravik/asset_table.hpp"

namespace ravik::gtk {

// `assets` must outlive the web context.
void serve_local_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace ravik::gtk
