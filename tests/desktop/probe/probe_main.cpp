// The program as the desktop tests run it: the same start-up, with the probe script (probe.js) added
// to every page. A test that must know that only closing the window stored an edit sets
// QUVO_PROBE_AUTOSAVE_MS, the remembered project's autosave interval in its pages, to a long time;
// one that answers the page's own dialogs sets QUVO_PROBE_DIALOGS (see probe.js); one that measures
// a large project sets QUVO_PROBE_NO_FRAMES, and the page draws no frame.
#include <cstdlib>
#include <string>

#include "run.hpp"

namespace quvo::testing {
std::string_view probe_page_script();
}

int main(int argc, char** argv) {
  std::vector<std::string_view> scripts{quvo::testing::probe_page_script()};
  static std::string autosave;
  if (const char* ms = std::getenv("QUVO_PROBE_AUTOSAVE_MS")) {
    autosave = "window.QUVO3D_rememberfileIntervalMs = " + std::to_string(std::atol(ms)) + ";";
    scripts.push_back(autosave);
  }
  if (std::getenv("QUVO_PROBE_DIALOGS")) scripts.push_back("window.QUVO_probeDialogs = true;");
  // Frames of thousands of meshes on the software renderer take most of a second each; a test of
  // what the program holds for a large project turns them off (QUVO_PROBE_NO_FRAMES).
  if (std::getenv("QUVO_PROBE_NO_FRAMES")) scripts.push_back("window.requestAnimationFrame = function () { return 0; };");
  return quvo::program_entry(argc, argv, std::move(scripts));
}
