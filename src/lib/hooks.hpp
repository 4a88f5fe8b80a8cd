// The program's set-up and page-load hooks, which the shell calls on the main thread.
//
// `setup_app` runs once, when the window "main" exists: it starts the update check (unless the
// program runs from an app-store install, whose store updates it), opens the first ".zarni"
// command-line argument and records that "main" exists; in that order, so the file goes to "main".
// `on_page_load_handler` runs for every page-load event of every window: it runs the injected page
// script in the page, and once a page has finished loading its window takes files (see open_file.hpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ravik/app.hpp"

namespace quvo {

struct SetupInputs {
  // The process's command line, the executable first.
  std::vector<std::string> args;
  // The path of the running executable, when it can be found.
  std::optional<std::string> executable;
  // Starts the update check thread; throws when no thread can be started.
  std::function<void()> start_update_check;
};

// Whether the update check runs for an executable at this path: not below an app-store install
// ("windowsapps" in any letter case), and also when the path is unknown.
bool update_check_wanted(const std::optional<std::string>& executable);

void setup_app(ravik::App& app, const SetupInputs& inputs);
void on_page_load_handler(ravik::App& app, std::string_view label, ravik::PageLoadEvent event);

// The script run in every page at every page-load event (injected_page_script.js): no context menu,
// no reload keys, and the page's Fullscreen API served by the window's full screen.
std::string_view injected_page_script();

}  // namespace quvo
