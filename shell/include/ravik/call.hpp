// One call of a page into the native side: what the host hands over (`Call`), how the answer goes
// back (`Resolver`, answering exactly once with a `Reply`), and the whole record a command handler
// owns while it works on the call (`Invoke`).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ravik/acl.hpp"
#include "ravik/json.hpp"

namespace ravik {

class App;

using Bytes = std::vector<std::uint8_t>;

// The argument body of a call: a JSON value (normally an object whose members are the arguments by
// key) or raw bytes (only the shell's whole-file write takes those).
using Payload = std::variant<json, Bytes>;

struct Call {
  std::string command;
  // Label of the window whose page made the call; every window holds exactly one page.
  std::string window;
  Payload payload = json::object();
  // Side values of a raw-bytes call (the file write carries its path here).
  std::map<std::string, std::string> headers;
  // Whether the calling page is served from the shell's own origin.
  bool local_origin = true;
};

// What the page's promise settles with: resolved with a JSON value (kept as its compact text, so
// that a member order written by a command stays as written) or with bytes, or rejected with a plain
// text.
class Reply {
 public:
  // Text that is not valid UTF-8 is written with U+FFFD in place of each bad sequence.
  static Reply value(const json& v) {
    return Reply(JsonText{v.dump(-1, ' ', false, json::error_handler_t::replace)});
  }
  // `text` must be one compact JSON value.
  static Reply json_text(std::string text) { return Reply(JsonText{std::move(text)}); }
  static Reply bytes(Bytes b) { return Reply(std::move(b)); }
  static Reply error(std::string text) { return Reply(ErrorText{std::move(text)}); }

  bool is_error() const { return std::holds_alternative<ErrorText>(content_); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(content_); }
  const std::string& json_text() const { return std::get<JsonText>(content_).text; }
  json value() const { return json::parse(json_text()); }
  const Bytes& bytes() const { return std::get<Bytes>(content_); }
  const std::string& error() const { return std::get<ErrorText>(content_).text; }

 private:
  struct JsonText {
    std::string text;
  };
  struct ErrorText {
    std::string text;
  };
  template <class T>
  explicit Reply(T content) : content_(std::move(content)) {}
  std::variant<JsonText, Bytes, ErrorText> content_;
};

// The way back to the calling page. Move-only; the first answer is sent, later ones are ignored. The
// host's send function may be called from any thread and must itself pass the reply to the page's
// thread.
class Resolver {
 public:
  using Send = std::function<void(Reply)>;
  Resolver() = default;
  explicit Resolver(Send send) : send_(std::move(send)) {}
  Resolver(Resolver&&) = default;
  Resolver& operator=(Resolver&&) = default;
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;

  void reply(Reply reply) {
    if (!send_) return;
    auto send = std::exchange(send_, nullptr);
    send(std::move(reply));
  }
  void resolve(const json& value) { reply(Reply::value(value)); }
  void reject(std::string text) { reply(Reply::error(std::move(text))); }
  bool answered() const { return !send_; }

 private:
  Send send_;
};

// A call taken over by a handler: the call itself, its resolver, the application and the grants the
// permission check found (empty for the program's own commands).
struct Invoke {
  App* app;
  Call call;
  Resolver resolver;
  std::vector<Grant> grants;
};

}  // namespace ravik
