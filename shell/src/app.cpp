// The application object: routing of page calls (permission check, shell handlers, command hook) and
// the builder that assembles it.
#include "ravik/app.hpp"

#include <iostream>

#include "builtin_commands.hpp"

namespace ravik {

App::App(Host& host, ShellSettings settings, CommandHook hook)
    : host_(host),
      settings_(std::move(settings)),
      hook_(std::move(hook)),
      files_(host),
      runtime_(settings_.runtime_threads),
      blocking_(settings_.blocking_threads) {
  add_window_commands(builtins_);
  add_dialog_commands(builtins_);
  add_fs_commands(builtins_);
  add_path_commands(builtins_);
}

void App::diagnostic(std::string_view line) const {
  if (settings_.diagnostics) {
    settings_.diagnostics(line);
  } else {
    std::cerr << line << '\n' << std::flush;
  }
}

void App::invoke(Call call, Resolver resolver) {
  const std::string command = call.command;
  if (command.starts_with("plugin:")) {
    auto grants = settings_.permissions.resolve(command, call.window, call.window, call.local_origin);
    if (!grants) {
      resolver.reject(acl_refusal(command));
      return;
    }
    auto handler = builtins_.find(command);
    if (handler == builtins_.end()) {
      resolver.reject("command " + command + " not found");
      return;
    }
    handler->second(Invoke{this, std::move(call), std::move(resolver), std::move(*grants)});
    return;
  }
  Invoke invoke{this, std::move(call), std::move(resolver), {}};
  if (hook_ && hook_(invoke)) return;
  invoke.resolver.reject("command " + command + " not found");
}

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::on_command(CommandHook hook) {
  hook_ = std::move(hook);
  return *this;
}

std::unique_ptr<App> Builder::build(Host& host, ShellSettings settings) {
  auto app = std::make_unique<App>(host, std::move(settings), std::move(hook_));
  for (auto& register_state : states_) register_state(app->states());
  for (auto& plugin : plugins_) {
    if (plugin.setup) plugin.setup(*app);
  }
  return app;
}

}  // namespace ravik
