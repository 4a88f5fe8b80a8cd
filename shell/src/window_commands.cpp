// The window calls of the page's bridge. Each acts on the calling window, so a page can steer only
// its own window.
#include "builtin_commands.hpp"
#include "ravik/arg_reader.hpp"

namespace ravik {
namespace {

CommandHandler request(WindowRequest what) {
  return [what](Invoke&& invoke) {
    auto status = invoke.app->host().request_window(invoke.call.window, what);
    if (status) invoke.resolver.resolve(nullptr);
    else invoke.resolver.reject(status.error());
  };
}

}  // namespace

void add_window_commands(CommandTable& table) {
  // Closes as the user's close does: the page keeps its work first, so the call answers at once.
  table["plugin:window|close"] = [](Invoke&& invoke) {
    invoke.app->request_close(invoke.call.window);
    invoke.resolver.resolve(nullptr);
  };
  table["plugin:window|minimize"] = request(WindowRequest::Minimize);
  table["plugin:window|toggle_maximize"] = request(WindowRequest::ToggleMaximize);
  table["plugin:window|start_dragging"] = request(WindowRequest::StartDragging);
  table["plugin:window|is_fullscreen"] = [](Invoke&& invoke) {
    auto state = invoke.app->host().is_fullscreen(invoke.call.window);
    if (state) invoke.resolver.resolve(*state);
    else invoke.resolver.reject(state.error());
  };
  table["plugin:window|set_fullscreen"] = [](Invoke&& invoke) {
    auto value = ArgReader(invoke.call.command, invoke.call.payload).boolean("value");
    if (!value) return invoke.resolver.reject(value.error());
    auto status = invoke.app->host().set_fullscreen(invoke.call.window, *value);
    if (status) invoke.resolver.resolve(nullptr);
    else invoke.resolver.reject(status.error());
  };
}

}  // namespace ravik
