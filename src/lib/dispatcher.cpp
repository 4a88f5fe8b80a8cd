// Name matching of the page's own commands: one length test selects the candidate name(s), then the
// whole name is compared; nothing is allocated before a match.
#include <string_view>

#include "commands.hpp"
#include "sidecar_commands.hpp"

namespace quvo {
namespace {

using Arm = void (*)(ravik::Invoke&&);

// A label has to equal the byte count of its literal: "quvo_export_write_chunk" has 23 bytes, so
// under any other label it would never match and the call would count as unknown. A new command
// whose length already has a label joins that case, as the two names of 18 bytes do.
Arm arm_for(std::string_view name) {
  switch (name.size()) {
    case 12: return name == "maniquvo_run" ? maniquvo::maniquvo_run : nullptr;
    case 14: return name == "maniquvo_probe" ? maniquvo::maniquvo_probe : nullptr;
    case 17: return name == "quvo_storage_room" ? quvo_storage_room : nullptr;
    case 18:
      if (name == "set_app_fullscreen") return set_app_fullscreen;
      if (name == "quvo_export_remove") return quvo_export_remove;
      return nullptr;
    case 20: return name == "quvo_read_file_chunk" ? quvo_read_file_chunk : nullptr;
    case 21: return name == "quvo_take_opened_file" ? quvo_take_opened_file : nullptr;
    case 23: return name == "quvo_export_write_chunk" ? quvo_export_write_chunk : nullptr;
    case 24: return name == "android_copy_file_to_uri" ? android_copy_file_to_uri : nullptr;
    case 25: return name == "android_app_to_background" ? android_app_to_background : nullptr;
    case 27: return name == "android_toggle_split_screen" ? android_toggle_split_screen : nullptr;
    case 29: return name == "quvo_android_take_opened_file" ? quvo_android_take_opened_file : nullptr;
    default: return nullptr;
  }
}

}  // namespace

// On false the call has not been moved from, so the shell can still answer it. On true the arm has
// been given it, and the caller must no longer use it.
bool invoke_handler(ravik::Invoke& invoke) {
  Arm arm = arm_for(invoke.call.command);
  if (!arm) return false;
  arm(std::move(invoke));
  return true;
}

}  // namespace quvo
