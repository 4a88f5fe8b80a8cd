// What of the application context the shell core takes for its own settings.
#include "ravik/context.hpp"

namespace ravik {

ShellSettings shell_settings(const Context& context) {
  ShellSettings settings;
  settings.product_name = context.config.product_name;
  settings.identifier = context.config.identifier;
  settings.version = context.config.version;
  settings.plugins = context.config.plugins;
  settings.permissions = context.permissions;
  return settings;
}

}  // namespace ravik
