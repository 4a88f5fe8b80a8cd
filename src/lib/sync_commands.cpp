// The four commands answered at once on the main thread: the window's full screen, the hand-over of
// an opened file, and the two Android window commands, which have no effect on the desktop.
#include "commands.hpp"
#include "open_file.hpp"
#include "quvo_android.hpp"
#include "ravik/app.hpp"
#include "ravik/arg_reader.hpp"

namespace quvo {

void set_app_fullscreen(ravik::Invoke&& invoke) {
  auto enable = ravik::ArgReader(invoke.call.command, invoke.call.payload).boolean("enable");
  if (!enable) return invoke.resolver.reject(enable.error());
  ravik::Host& host = invoke.app->host();
  const std::string& window = invoke.call.window;
  if (!*enable) {
    // A failed query counts as "not in full screen".
    auto fullscreen = host.is_fullscreen(window);
    if (fullscreen.ok() && *fullscreen) {
      if (auto left = host.set_fullscreen(window, false); !left) return invoke.resolver.reject(left.error());
    }
  }
  auto set = host.set_fullscreen(window, *enable);
  if (!set) return invoke.resolver.reject(set.error());
  invoke.resolver.resolve(nullptr);
}

void quvo_take_opened_file(ravik::Invoke&& invoke) {
  const std::string label = invoke.call.window;
  auto file = take_opened_file(*invoke.app, label);
  invoke.resolver.reply(ravik::Reply::json_text(opened_file_to_json(file)));
}

namespace {

// Both Android window commands only need the plugin's state to be there.
void answer_if_android_state(ravik::Invoke&& invoke, const ravik::json& answer) {
  if (!invoke.app->try_state<quvo_android::QuvoAndroid>()) {
    auto missing = ravik::ArgReader(invoke.call.command, invoke.call.payload).missing_state("state", "QuvoAndroid");
    return invoke.resolver.reject(missing.text);
  }
  invoke.resolver.resolve(answer);
}

}  // namespace

void android_app_to_background(ravik::Invoke&& invoke) { answer_if_android_state(std::move(invoke), nullptr); }

void android_toggle_split_screen(ravik::Invoke&& invoke) { answer_if_android_state(std::move(invoke), false); }

}  // namespace quvo
