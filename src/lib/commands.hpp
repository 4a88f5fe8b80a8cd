// The program's own page commands. `invoke_handler` is the shell's command hook: it recognises the
// twelve command names exactly (bytes, case-sensitive), answers the four sync ones before it returns
// and starts one detached future on the async runtime for each call of the eight async ones; any
// other name is left to the shell, which refuses it as not found.
#pragma once

#include "ravik/call.hpp"

namespace quvo {

bool invoke_handler(ravik::Invoke& invoke);

// The command arms, each taking over the call (the geometry tool's two are in sidecar_commands.hpp).
void set_app_fullscreen(ravik::Invoke&& invoke);
void quvo_take_opened_file(ravik::Invoke&& invoke);
void android_app_to_background(ravik::Invoke&& invoke);
void android_toggle_split_screen(ravik::Invoke&& invoke);
void quvo_read_file_chunk(ravik::Invoke&& invoke);
void quvo_export_write_chunk(ravik::Invoke&& invoke);
void quvo_export_remove(ravik::Invoke&& invoke);
void android_copy_file_to_uri(ravik::Invoke&& invoke);
void quvo_android_take_opened_file(ravik::Invoke&& invoke);
void quvo_storage_room(ravik::Invoke&& invoke);

}  // namespace quvo
