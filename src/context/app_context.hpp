// The program's application context, generated at build time by tools/appctx from app-context.json
// and every file of the built page: `asset_table` describes the embedded, compressed front-end, and
// `build_app_context` makes the whole context around it (run once, at start).
#pragma once

#include "ravik/context.hpp"

namespace quvo {

ravik::AssetTable asset_table();
ravik::Context build_app_context(ravik::AssetTable assets);

}  // namespace quvo
