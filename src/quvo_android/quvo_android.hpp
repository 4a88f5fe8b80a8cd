// The program's own shell plugin "quvoandroid". Its state holds the handle of the native Android
// plugin, which the Android commands look at; on this desktop build the plugin has no platform part,
// so the handle is always empty and those commands answer that no Android plugin is registered.
#pragma once

#include <optional>

#include "ravik/app.hpp"
#include "ravik/guarded.hpp"

namespace quvo_android {

// The native Android plugin instance; no value of it exists on this build.
struct AndroidHandle {};

struct QuvoAndroid {
  ravik::Guarded<std::optional<AndroidHandle>> handle;
};

// The plugin: name "quvoandroid", one set-up step, no commands and no page script.
ravik::Plugin init();
// Registers one `QuvoAndroid` with an empty handle as managed state.
void quvo_android_plugin_setup(ravik::App& app);
// A copy of the handle, taken while its mutex is held; none when it is empty or no state is managed.
std::optional<AndroidHandle> android_handle(ravik::App& app);

}  // namespace quvo_android
