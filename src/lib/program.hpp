// What the program brings to the shell's builder: the plugin "quvoandroid", the one `OpenFileState`
// behind its mutex as managed state, and `invoke_handler` as the command hook. The host registers its
// own plugins around it in the order single-instance guard (before), updater (after).
#pragma once

#include "ravik/app.hpp"

namespace quvo {

void install_program(ravik::Builder& builder);

}  // namespace quvo
