// The application object: routing of page calls (permission check, shell handlers, command hook) and
// the builder that assembles it.
#include "ravik/app.hpp"

#include <iostream>

#include "builtin_commands.hpp"

namespace ravik {

App::App(Host& host, ShellSettings settings, Hooks hooks)
    : host_(host),
      settings_(std::move(settings)),
      hooks_(std::move(hooks)),
      files_(host),
      closes_(host, [this](std::string_view line) { diagnostic(line); }),
      runtime_(settings_.runtime_threads),
      blocking_(settings_.blocking_threads) {
  add_window_commands(builtins_);
  add_path_commands(builtins_);
}

App::~App() {
  // The order matters: the pool goes first because its finishing callbacks may still queue jobs on
  // the runtime, and the runtime runs everything in its queue before its threads end. With the
  // order reversed, such jobs would be queued with no thread left to run them.
  blocking_.shutdown();
  runtime_.shutdown();
}

void App::diagnostic(std::string_view line) const {
  if (settings_.diagnostics) {
    settings_.diagnostics(line);
  } else {
    std::cerr << line << '\n' << std::flush;
  }
}

void App::invoke(Call call, Resolver resolver) {
  // A copy, because `call` is moved into the `Invoke` below while the refusal texts still need the
  // name.
  const std::string command = call.command;
  if (command.starts_with("plugin:")) {
    // The call's window label serves as both window and webview label, so a grant's webview
    // patterns are matched against it too.
    auto grants = settings_.permissions.resolve(command, call.window, call.window, call.local_origin);
    if (!grants) {
      // The permission check comes before the handler lookup, so a plugin command without a grant
      // gets the ACL refusal whether or not a handler exists.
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
  // A hook that returns true has taken over the answer. One that returns false must leave the
  // resolver in `invoke` usable, because the next line rejects through it.
  if (hooks_.command && hooks_.command(invoke)) return;
  invoke.resolver.reject("command " + command + " not found");
}

void App::run_setup_hook() {
  if (hooks_.setup) hooks_.setup(*this);
}

void App::page_load(std::string_view label, PageLoadEvent event) {
  if (hooks_.page_load) hooks_.page_load(*this, label, event);
}

std::string App::window_script(std::string_view label) {
  return hooks_.window_script ? hooks_.window_script(*this, label) : std::string();
}

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::on_command(CommandHook hook) {
  hooks_.command = std::move(hook);
  return *this;
}

Builder& Builder::on_setup(SetupHook hook) {
  hooks_.setup = std::move(hook);
  return *this;
}

Builder& Builder::on_page_load(PageLoadHook hook) {
  hooks_.page_load = std::move(hook);
  return *this;
}

Builder& Builder::on_window_script(WindowScriptHook hook) {
  hooks_.window_script = std::move(hook);
  return *this;
}

// States are registered before any plugin is set up, so a set-up can already look them up; plugins
// follow in the order they were added. The hooks are moved into the application, so a builder
// serves one build. An exception from a set-up destroys the application and reaches the caller.
// The set-up hook does not run here but in `App::run_setup_hook`.
std::unique_ptr<App> Builder::build(Host& host, ShellSettings settings) {
  auto app = std::make_unique<App>(host, std::move(settings), std::move(hooks_));
  for (auto& register_state : states_) register_state(app->states());
  for (auto& plugin : plugins_) {
    if (plugin.setup) plugin.setup(*app);
  }
  return app;
}

}  // namespace ravik
