// Handing work to the main thread, where GTK, WebKit and every hook of the shell run.
#pragma once

#include <functional>

namespace ravik::gtk {

// Runs `work` on the main thread's event loop, later, never before this call has returned; may be
// called from any thread.
void post_to_main_thread(std::function<void()> work);

}  // namespace ravik::gtk
