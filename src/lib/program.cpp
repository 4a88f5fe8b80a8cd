// Registration of the program's plugin, state and command hook.
#include "program.hpp"

#include <memory>

#include "commands.hpp"
#include "open_file.hpp"
#include "quvo_android.hpp"

namespace quvo {

void install_program(ravik::Builder& builder) {
  builder.plugin(quvo_android::init())
      .manage(std::make_shared<GuardedOpenFileState>())
      .on_command(invoke_handler);
}

}  // namespace quvo
