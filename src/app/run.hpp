// The program's start-up: the shell's builder with the program's plugins, state and hooks, the
// application context made on a thread of its own, the GTK host, and the event loop.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "shell/updater/updater.h"

namespace quvo {

// Makes the updater of the start-up update check from the application's updater settings and the
// running version; without one, shell::updater::make_updater. Tests pass their own (a feed of their
// own, asked at a moment of their choice).
using UpdaterFactory = std::function<std::shared_ptr<shell::updater::Updater>(
    std::string_view settings_json, std::string_view running_version, std::stop_token stop)>;

// Runs the program until its last window has closed, or returns at once when this launch was handed
// to a running instance. Throws std::runtime_error with one line of text for a failure that ends the
// start (the context cannot be made, the application cannot be built, the update check cannot be
// started). `added_page_scripts` run after the context's own in every page (tests watch the page
// with one).
void run(std::vector<std::string> args, std::vector<std::string_view> added_page_scripts = {},
         UpdaterFactory make_updater = {});

// The process entry: `run`, and exit code 101 after the failure's line on standard error.
int program_entry(int argc, char** argv, std::vector<std::string_view> added_page_scripts = {},
                  UpdaterFactory make_updater = {});

}  // namespace quvo
