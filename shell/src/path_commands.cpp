// The directory query of the page's bridge (`path.cacheDir()` and the base directories).
#include "builtin_commands.hpp"
#include "ravik/arg_reader.hpp"

namespace ravik {

void add_path_commands(CommandTable& table) {
  table["plugin:path|resolve_directory"] = [](Invoke&& invoke) {
    auto number = ArgReader(invoke.call.command, invoke.call.payload).u64("directory");
    if (!number) return invoke.resolver.reject(number.error());
    auto which = base_directory_numbered(*number);
    if (!which) return invoke.resolver.reject("unknown base directory " + std::to_string(*number));
    auto dir = invoke.app->host().directory(*which);
    if (!dir) return invoke.resolver.reject("base directory not available");
    invoke.resolver.resolve(dir->string());
  };
}

}  // namespace ravik
