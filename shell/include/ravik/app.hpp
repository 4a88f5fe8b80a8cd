// The running application of the shell core: the host, the managed state, the async runtime, the
// permission tables and the file-access rules, and the entry `invoke` through which every page call
// arrives. A `Builder` collects the program's plugins, managed state and hooks; `build` registers the
// state, initialises the plugins in registration order and returns the `App`. The host asks the
// window-script hook as it makes each window, for a script of that window's own that its pages run
// at document start after the context's page scripts; it calls the set-up hook once its configured
// windows exist, and the page-load hook for every page-load event of every window.
//
// A call named "plugin:..." is one of the shell's own module calls: it passes the permission tables
// (or is refused with "Command <name> not allowed by ACL") and goes to the shell's handler of that
// name. Any other name is one of the program's own commands and goes, without a table lookup, to the
// command hook. A name that nobody handles is refused with "command <name> not found".
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "ravik/acl.hpp"
#include "ravik/async.hpp"
#include "ravik/call.hpp"
#include "ravik/clock.hpp"
#include "ravik/close_request.hpp"
#include "ravik/file_access.hpp"
#include "ravik/host.hpp"
#include "ravik/managed_state.hpp"

namespace ravik {

struct ShellSettings {
  // The application's name, the title of its message dialogs.
  std::string product_name;
  // The application identifier, which names its per-user folders and its single-instance lock.
  std::string identifier;
  std::string version;
  // Settings by plugin name, read by the plugins when they are set up.
  json plugins = json::object();
  PermissionTables permissions;
  MonotonicClock clock = system_monotonic_clock();
  // Receives each diagnostic line without its line end; standard error when not set.
  std::function<void(std::string_view)> diagnostics;
  std::size_t runtime_threads = 2;
  std::size_t blocking_threads = 64;
};

// The command hook: takes over a call by moving out of it and answering it once, and returns true;
// or leaves it untouched and returns false.
using CommandHook = std::function<bool(Invoke&)>;
using CommandHandler = std::function<void(Invoke&&)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

enum class PageLoadEvent { Started, Finished };
using SetupHook = std::function<void(class App&)>;
using PageLoadHook = std::function<void(class App&, std::string_view label, PageLoadEvent)>;
// The script for the pages of the window `label`, asked once as the window is made; empty for none.
using WindowScriptHook = std::function<std::string(class App&, std::string_view label)>;

struct Hooks {
  CommandHook command;
  SetupHook setup;
  PageLoadHook page_load;
  WindowScriptHook window_script;
};

struct Plugin {
  std::string name;
  std::function<void(class App&)> setup;
};

class App {
 public:
  App(Host& host, ShellSettings settings, Hooks hooks);
  // Ends the blocking pool, then the runtime (see the members), before anything they reach goes.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void invoke(Call call, Resolver resolver);
  // Called by the host on the main thread: once when its configured windows exist, and for every
  // page-load event.
  void run_setup_hook();
  void page_load(std::string_view label, PageLoadEvent event);
  // Called by the host on the main thread as it makes the window `label`: the window's own script
  // (WindowScriptHook), or an empty text.
  std::string window_script(std::string_view label);
  // The user, or the page itself, asked to close this window: it closes once its page has kept what
  // it must keep, within a short bound (close_request.hpp). Called by the host on the main thread.
  void request_close(std::string_view label) { closes_.request(label); }

  // The shell's module calls by name; the shell's plugins add theirs while they are set up.
  CommandTable& module_commands() { return builtins_; }

  Host& host() { return host_; }
  ManagedState& states() { return states_; }
  template <class T>
  T* try_state() const { return states_.try_get<T>(); }
  // The managed T; its absence is a fault of the program's set-up.
  template <class T>
  T& state() const {
    if (T* value = states_.try_get<T>()) return *value;
    throw std::logic_error(std::string("state not managed: ") + typeid(T).name());
  }

  Executor& runtime() { return runtime_; }
  BlockingPool& blocking() { return blocking_; }
  FileAccess& files() { return files_; }
  const PermissionTables& permissions() const { return settings_.permissions; }
  const std::string& product_name() const { return settings_.product_name; }
  const ShellSettings& settings() const { return settings_; }
  std::chrono::steady_clock::time_point now() const { return settings_.clock(); }
  void diagnostic(std::string_view line) const;

  // Sends an event with a JSON payload text to the window(s) of one label.
  Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
    return host_.emit(label, event, payload_json);
  }

 private:
  Host& host_;
  ShellSettings settings_;
  Hooks hooks_;
  ManagedState states_;
  FileAccess files_;
  CommandTable builtins_;
  CloseRequests closes_;
  // Each spawns work on the other: a finished or cancelled task answers from the runtime, a command
  // future starts its task on the pool. So both stay alive until both have ended, the pool first
  // (its last tasks hand their answers to the runtime; a future that starts a task later gets it
  // cancelled at once), then the runtime, which runs every answer still queued. The managed state
  // and the file-access rules, which tasks use, are declared before them and outlive them.
  Executor runtime_;
  BlockingPool blocking_;
};

class Builder {
 public:
  Builder& plugin(Plugin plugin);
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    states_.push_back([value](ManagedState& s) { s.manage<T>(value); });
    return *this;
  }
  Builder& on_command(CommandHook hook);
  Builder& on_setup(SetupHook hook);
  Builder& on_page_load(PageLoadHook hook);
  Builder& on_window_script(WindowScriptHook hook);
  std::unique_ptr<App> build(Host& host, ShellSettings settings);

 private:
  std::vector<Plugin> plugins_;
  std::vector<std::function<void(ManagedState&)>> states_;
  Hooks hooks_;
};

}  // namespace ravik
