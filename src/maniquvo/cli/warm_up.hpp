// The builds a fresh worker of the resident engine runs before the page's first views come: one
// small document with an object of each common builder (solids, booleans, grids, extrusions, the
// lathe, the loft, plates from flat shapes, stretch and mirror), built object by object. JavaScriptCore compiles its optimised code for what has run often, and the WebAssembly's
// faster tier for hot functions, so a worker that has run these answers the first real builds in
// about half the time. The answers are dropped; the engine keeps nothing of a build that ended well.
#pragma once

#include <string>
#include <vector>

namespace quvo::maniquvo_cli {

// The "build" payloads, in the order they are run.
std::vector<std::string> warm_up_payloads();

}  // namespace quvo::maniquvo_cli
