// The program as the desktop tests run it: the same start-up, with the probe script (probe.js) added
// to every page. A test that must know that only closing the window stored an edit sets
// QUVO_PROBE_AUTOSAVE_MS, the remembered project's autosave interval in its pages, to a long time;
// one that answers the page's own dialogs sets QUVO_PROBE_DIALOGS and the benchmark of typed values
// QUVO_PROBE_EDIT_TIMES (see probe.js); one that measures
// a large project sets QUVO_PROBE_NO_FRAMES, and the page draws no frame, and QUVO_PROBE_NO_DOCUMENT,
// and the probe keeps no copy of the project in its reports. One that needs a
// remembered project that cannot be read sets QUVO_PROBE_SPOIL_REMEMBERED: before the page's own
// scripts run, the first character of the project stored in local storage is replaced, as a write
// cut short would leave it. One that follows
// an update sets QUVO_PROBE_UPDATE_FEED to the folder of its own feed (tests/native/update_feed.cpp):
// the start-up update check then waits until the test puts a file "go" there and asks that feed,
// with the feed's settings and trusting only its certificate authority.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "run.hpp"
#include "shell/updater/feed_updater.h"

namespace quvo::testing {
std::string_view probe_page_script();
}

namespace {

quvo::UpdaterFactory feed_of_the_test(std::filesystem::path folder) {
  return [folder](std::string_view, std::string_view version,
                  std::stop_token stop) -> std::shared_ptr<shell::updater::Updater> {
    while (!std::filesystem::exists(folder / "go")) {
      if (stop.stop_requested()) return nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(folder / "settings.json");
    std::stringstream settings;
    settings << in.rdbuf();
    return shell::updater::make_updater(settings.str(), version, std::move(stop), folder / "ca.crt");
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> scripts{quvo::testing::probe_page_script()};
  static std::string autosave;
  if (const char* ms = std::getenv("QUVO_PROBE_AUTOSAVE_MS")) {
    autosave = "window.QUVO3D_rememberfileIntervalMs = " + std::to_string(std::atol(ms)) + ";";
    scripts.push_back(autosave);
  }
  if (std::getenv("QUVO_PROBE_DIALOGS")) scripts.push_back("window.QUVO_probeDialogs = true;");
  // The benchmark of typed values wants every key and every drawn mesh (QUVO_PROBE_EDIT_TIMES).
  if (std::getenv("QUVO_PROBE_EDIT_TIMES")) scripts.push_back("window.QUVO_probeEditTimes = true;");
  // Frames of thousands of meshes on the software renderer take most of a second each; a test of
  // what the program holds for a large project turns them off (QUVO_PROBE_NO_FRAMES).
  if (std::getenv("QUVO_PROBE_NO_FRAMES")) scripts.push_back("window.requestAnimationFrame = function () { return 0; };");
  // A turning camera draws every frame, a core's worth of the software renderer for the whole of a
  // test: a test's page stops the turning once start-up has ended (it begins it), silently, as a
  // click on the view does (QUVO_PROBE_STILL_CAMERA).
  if (std::getenv("QUVO_PROBE_STILL_CAMERA")) {
    scripts.push_back(
        "(function () { var giveUpAt = Date.now() + 120000; (function stopOnceStarted() {"
        " var quvo = window.QUVO3D; var startUp = quvo && quvo.startUp;"
        " if (startUp && typeof startUp.whenDone === 'function') startUp.whenDone(function () {"
        " if (quvo.threem && typeof quvo.threem.stopCameraAutoRotate === 'function') quvo.threem.stopCameraAutoRotate(); });"
        " else if (Date.now() < giveUpAt) setTimeout(stopOnceStarted, 10); })(); })();");
  }
  // The probe's own copies of the project would count as the program's memory (QUVO_PROBE_NO_DOCUMENT).
  if (std::getenv("QUVO_PROBE_NO_DOCUMENT")) scripts.push_back("window.QUVO_probeNoDocument = true;");
  if (std::getenv("QUVO_PROBE_SPOIL_REMEMBERED")) {
    scripts.push_back(
        "(function () { var key = 'quvo3d.rememberfile.tuvel'; var text = localStorage.getItem(key);"
        " if (text) localStorage.setItem(key, 'x' + text.slice(1)); })();");
  }
  quvo::UpdaterFactory make_updater;
  if (const char* feed = std::getenv("QUVO_PROBE_UPDATE_FEED")) make_updater = feed_of_the_test(feed);
  return quvo::program_entry(argc, argv, std::move(scripts), std::move(make_updater));
}
