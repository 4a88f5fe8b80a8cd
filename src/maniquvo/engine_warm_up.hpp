// Starting the geometry tool's engine at launch. The tool serves every request from a resident
// engine that its first run starts and that lives as long as this program (docs/geometry-tool.md).
// Started by the page's probe, that engine would load and warm only after the window system, the web
// engine and the page's scripts; started here, it does so while they start, and the page's probe and
// first views find it ready. The run is one probe whose answer nobody reads; the page still makes its
// own probe and takes the mode from that.
#pragma once

#include "ravik/app.hpp"

namespace quvo::maniquvo {

// Runs the tool's probe once on the blocking pool; its outcome, failures included, is dropped. The
// pool's shutdown ends it like any other run.
void warm_up_engine(ravik::App& app);

}  // namespace quvo::maniquvo
