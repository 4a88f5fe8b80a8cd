// The native end of the page bridge's channel (the script message handler "ravik" of a page's
// content manager). A message is one call of the page:
//   {"command": name, "args": value}                                    a call with JSON arguments
//   {"command": name, "bytes": base64, "headers": {name: text, ...}}    a call with a raw body
// and its reply, which resolves the page's promise, is one object:
//   {"value": value} | {"bytes": base64} | {"error": text}
// The bridge script (shell/bridge/core.js) turns the reply into the page's result or rejection.
// Events go the other way by calling the bridge's `__RAVIK_EVENT__` with the event's name and the
// payload's JSON text as arguments of the call, never as part of a script's text.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "ravik/app.hpp"

namespace ravik::gtk {

inline constexpr const char* channel_name = "ravik";

// The call a message stands for, or the reason it is none.
Result<Call> call_from_message(std::string_view message_json, std::string window_label, bool local_origin);
// The reply object's JSON text.
std::string reply_envelope(const Reply& reply);

// Registers the channel on `content` and routes every message to `app.invoke` as a call of the
// window `label`; `page_uri` tells the address of the calling page.
struct ChannelTarget {
  App* app;
  std::string label;
  std::function<std::string()> page_uri;
};
// `target` must outlive the content manager's use of the channel (see `close_page_channel`).
void open_page_channel(WebKitUserContentManager* content, ChannelTarget* target);
void close_page_channel(WebKitUserContentManager* content, ChannelTarget* target);

// Posts an event to the page of `view`.
Status post_page_event(WebKitWebView* view, std::string_view event, std::string_view payload_json);

}  // namespace ravik::gtk
