// The page's commands for the geometry tool: "maniquvo_probe" asks whether the tool is there and
// working (one run with the operation "probe" and the payload "{}"), "maniquvo_run" hands one engine
// operation with its JSON payload to the tool. Both answer with the tool's standard output, unchanged,
// or with the runner's failure text. "maniquvo_run" accepts only the engine's operations, so the page
// cannot pass anything else to the tool's command line.
#pragma once

#include <array>
#include <string_view>

#include "ravik/call.hpp"

namespace quvo::maniquvo {

inline constexpr std::array<std::string_view, 4> engine_operations = {"build", "build_xml", "multi_xml",
                                                                      "cross_section"};

void maniquvo_probe(ravik::Invoke&& invoke);
void maniquvo_run(ravik::Invoke&& invoke);

}  // namespace quvo::maniquvo
