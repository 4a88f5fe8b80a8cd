// Closing a window the way the user asked for it (the window system's close mark, the page's own
// close call), without losing what the page still has to keep: the page is asked first, and the
// window closes once the page has answered or `close_answer_bound` has passed, whichever comes
// first, so a page that hangs, or waits behind one of its own dialogs, never keeps the window open.
//
// The question is one page function (`close_request_body`): the bridge runs the handlers that the
// page registered with `getCurrentWindow().onCloseRequested` and answers once their promises have
// settled (shell/bridge/core.js). A page without the bridge answers at once. While a window's
// request is under way a second one for it changes nothing; an answer that comes after its window
// has closed is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ravik/host.hpp"

namespace ravik {

inline constexpr std::chrono::milliseconds close_answer_bound{1500};

// The page function that asks the page's close handlers.
extern const std::string_view close_request_body;

class CloseRequests {
 public:
  // `diagnostic` receives one line for each window that closes without its page's answer.
  CloseRequests(Host& host, std::function<void(std::string_view)> diagnostic);

  // Asks the page of `label` and closes the window after its answer or the bound. Main thread.
  void request(std::string_view label);

 private:
  struct Underway {
    Host& host;
    std::function<void(std::string_view)> diagnostic;
    // The ticket of each window's request under way.
    std::map<std::string, std::uint64_t, std::less<>> windows;
    std::uint64_t next_ticket = 0;

    void finish(const std::string& label, std::uint64_t ticket, const Status& answer);
  };
  // Shared with the callbacks, which may come after the application (and so this object) has gone.
  std::shared_ptr<Underway> underway_;
};

}  // namespace ravik
