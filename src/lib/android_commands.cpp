// The Android file commands as they are on the desktop: the copy finds no Android plugin and refuses,
// the take answers null. Both read their arguments first, so argument errors come before anything else.
#include <memory>

#include "commands.hpp"
#include "quvo_android.hpp"
#include "ravik/async_command.hpp"

namespace quvo {
namespace {

// What the Android plugin would do with the source and destination; this build has no plugin.
ravik::Result<std::uint64_t> android_copy_blocking_stub(quvo_android::AndroidHandle, std::string, std::string) {
  return std::uint64_t(0);
}

}  // namespace

void android_copy_file_to_uri(ravik::Invoke&& call) {
  auto invoke = std::make_shared<ravik::Invoke>(std::move(call));
  invoke->app->runtime().spawn([invoke] {
    auto args = ravik::ArgReader(invoke->call.command, invoke->call.payload).read<std::string, std::string>("src", "dest");
    if (!args) return invoke->resolver.reject(args.error());
    auto handle = quvo_android::android_handle(*invoke->app);
    if (!handle) return invoke->resolver.reject("QuvoAndroidPlugin nicht registriert");
    auto [src, dest] = std::move(args).value();
    ravik::answer_from_blocking_task(invoke, [handle = *handle, src = std::move(src), dest = std::move(dest)] {
      return android_copy_blocking_stub(handle, src, dest);
    });
  });
}

void quvo_android_take_opened_file(ravik::Invoke&& call) {
  auto invoke = std::make_shared<ravik::Invoke>(std::move(call));
  invoke->app->runtime().spawn([invoke] { invoke->resolver.resolve(nullptr); });
}

}  // namespace quvo
