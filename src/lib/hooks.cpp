// The set-up and page-load hooks (see hooks.hpp).
#include "hooks.hpp"

#include <algorithm>

#include "open_file.hpp"

namespace quvo {

bool update_check_wanted(const std::optional<std::string>& executable) {
  if (!executable) return true;
  // ASCII lower-casing finds the same: no other character lower-cases to a letter of "windowsapps".
  std::string lowered = *executable;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return lowered.find("windowsapps") == std::string::npos;
}

void setup_app(ravik::App& app, const SetupInputs& inputs) {
  if (update_check_wanted(inputs.executable)) inputs.start_update_check();
  if (auto file = launch_file_argument(inputs.args)) open_file_request(app, *file);
  note_main_window_present(app);
}

void on_page_load_handler(ravik::App& app, std::string_view label, ravik::PageLoadEvent event) {
  app.host().evaluate_script(label, injected_page_script());
  if (event == ravik::PageLoadEvent::Finished) page_finished_loading(app, label);
}

}  // namespace quvo
