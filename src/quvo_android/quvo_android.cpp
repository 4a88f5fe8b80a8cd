// The inert desktop form of the Android companion plugin.
#include "quvo_android.hpp"

#include <memory>

namespace quvo_android {

ravik::Plugin init() { return ravik::Plugin{"quvoandroid", quvo_android_plugin_setup}; }

void quvo_android_plugin_setup(ravik::App& app) { app.states().manage(std::make_shared<QuvoAndroid>()); }

std::optional<AndroidHandle> android_handle(ravik::App& app) {
  auto* state = app.try_state<QuvoAndroid>();
  if (!state) return std::nullopt;
  return *state->handle.lock();
}

}  // namespace quvo_android
