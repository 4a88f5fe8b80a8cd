// The start-up in its order: builder, plugins (single-instance guard, dialogs, file access,
// "quvoandroid", updater), the open-file state and the command hook, the set-up and page-load hooks;
// then the asset table, the context on its 8 MiB thread, the build, the window system, the geometry
// engine's warm-up and the loop.
#include "run.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "app_context.hpp"
#include "engine_warm_up.hpp"
#include "gtk_host.hpp"
#include "hooks.hpp"
#include "open_file.hpp"
#include "program.hpp"
#include "ravik/plugins.hpp"
#include "ravik/single_instance.hpp"
#include "ravik/stack_thread.hpp"
#include "shell/updater/feed_updater.h"
#include "shell/updater/plugin.h"
#include "update_check.h"

namespace quvo {
namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

std::optional<std::string> executable_path() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return path.string();
}

std::string working_dir() {
  std::error_code ec;
  const auto dir = std::filesystem::current_path(ec);
  return ec ? std::string() : dir.string();
}

void start_update_check(ravik::App& app, UpdaterFactory make_updater) {
  const auto& updater = app.state<shell::updater::UpdaterPluginState>();
  if (!make_updater) {
    make_updater = [](std::string_view settings, std::string_view version, std::stop_token stop) {
      return shell::updater::make_updater(settings, version, std::move(stop));
    };
  }
  try {
    // Kept with the application, whose end stops it.
    app.states().manage(std::make_shared<quvo3d::UpdateCheck>(
        [settings = updater.settings_json, version = updater.running_version,
         make_updater = std::move(make_updater)](std::stop_token stop) {
          return make_updater(settings, version, std::move(stop));
        },
        [guard = std::weak_ptr(app.states().try_share<ravik::SingleInstance>())] {
          quvo3d::end_program_for_update(guard);
        }));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot start the update check thread: ") + e.what());
  }
}

ravik::Context make_context() {
  ravik::AssetTable assets = asset_table();
  std::optional<ravik::Context> context;
  auto started = ravik::run_on_thread_with_stack("app-context", context_stack_bytes, [&] {
    try {
      context.emplace(build_app_context(std::move(assets)));
    } catch (...) {
      // Reported below, on the main thread.
    }
  });
  if (!started) throw std::runtime_error("unable to create thread with 8MiB stack: " + started.error());
  if (!context) throw std::runtime_error("the generated application context failed during its creation");
  return std::move(*context);
}

}  // namespace

void run(std::vector<std::string> args, std::vector<std::string_view> added_page_scripts,
         UpdaterFactory make_updater) {
  ravik::Builder builder;
  builder.plugin(ravik::single_instance_plugin({.launch = {args, working_dir()},
                                                .on_second_instance =
                                                    [](ravik::App& app, const ravik::Launch& launch) {
                                                      on_second_instance(app, launch.args, launch.working_dir);
                                                    }}))
      .plugin(ravik::dialog_plugin())
      .plugin(ravik::fs_plugin());
  install_program(builder);
  builder.plugin(shell::updater::updater_plugin())
      .on_setup([args, make_updater = std::move(make_updater)](ravik::App& app) {
        setup_app(app, {args, executable_path(),
                        [&app, &make_updater] { start_update_check(app, make_updater); }});
      })
      .on_page_load(on_page_load_handler)
      .on_window_script([args](ravik::App&, std::string_view label) { return window_start_script(args, label); });

  ravik::Context context = make_context();
  context.page_scripts.insert(context.page_scripts.end(), added_page_scripts.begin(), added_page_scripts.end());

  ravik::gtk::GtkHost host(context);
  std::unique_ptr<ravik::App> app;
  try {
    app = builder.build(host, ravik::shell_settings(context));
  } catch (const ravik::LaunchForwarded&) {
    return;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("building the application failed: ") + e.what());
  }
  if (auto started = host.start(); !started) {
    throw std::runtime_error("building the application failed: " + started.error());
  }
  // Only a launch that goes on to windows of its own starts the engine: one handed to a running
  // instance, or without a display, has ended above. The page asks for the engine only after its
  // scripts have loaded, well after the engine has started.
  maniquvo::warm_up_engine(*app);
  host.run(*app);
}

int program_entry(int argc, char** argv, std::vector<std::string_view> added_page_scripts,
                  UpdaterFactory make_updater) {
  try {
    run(std::vector<std::string>(argv, argv + argc), std::move(added_page_scripts), std::move(make_updater));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n' << std::flush;
    return 101;
  }
}

}  // namespace quvo
