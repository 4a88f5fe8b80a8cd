// The close request of a window: the page's question, the bound and the close (see close_request.hpp).
#include "ravik/close_request.hpp"

namespace ravik {

const std::string_view close_request_body =
    "return typeof window.__RAVIK_CLOSE_REQUESTED__ === 'function' ? window.__RAVIK_CLOSE_REQUESTED__() : null;";

CloseRequests::CloseRequests(Host& host, std::function<void(std::string_view)> diagnostic)
    : underway_(std::make_shared<Underway>(Underway{host, std::move(diagnostic), {}, 0})) {}

void CloseRequests::request(std::string_view label) {
  if (underway_->windows.contains(label)) return;
  const std::uint64_t ticket = underway_->next_ticket++;
  const std::string name(label);
  underway_->windows.emplace(name, ticket);
  const std::weak_ptr<Underway> weak = underway_;
  underway_->host.post_to_main_after(close_answer_bound, [weak, name, ticket] {
    if (auto underway = weak.lock()) {
      underway->finish(name, ticket, fail("no answer within " + std::to_string(close_answer_bound.count()) + " ms"));
    }
  });
  underway_->host.call_page_function(label, close_request_body, [weak, name, ticket](Status answer) {
    if (auto underway = weak.lock()) underway->finish(name, ticket, answer);
  });
}

void CloseRequests::Underway::finish(const std::string& label, std::uint64_t ticket, const Status& answer) {
  auto it = windows.find(label);
  // Closed already, by the answer or by the bound, whichever came first.
  if (it == windows.end() || it->second != ticket) return;
  windows.erase(it);
  if (!answer) diagnostic("window " + label + " closes without its page's answer: " + answer.error());
  // A window that has gone meanwhile has nothing left to close.
  (void)host.request_window(label, WindowRequest::Close);
}

}  // namespace ravik
