// Messages arrive as JavaScript values; they are read through their JSON text. Replies may be sent
// from any thread, so each is taken to the main thread and answered there in the message's own
// JavaScript context, which is kept alive until then.
#include "page_channel.hpp"

#include "main_thread.hpp"
#include "ravik/base64.hpp"
#include "ravik/local_origin.hpp"

namespace ravik::gtk {
namespace {

// Missing headers arrive here as null and give an empty map. A single value that is no text
// refuses the whole call: {"path": 1} fails with "the header path must be a text".
Result<std::map<std::string, std::string>> headers_of(const json& value) {
  std::map<std::string, std::string> headers;
  if (value.is_null()) return headers;
  if (!value.is_object()) return fail("the headers of a call must be an object");
  for (const auto& [name, text] : value.items()) {
    if (!text.is_string()) return fail("the header " + name + " must be a text");
    headers[name] = text.get<std::string>();
  }
  return headers;
}

// Takes over the references to `reply` and `context` that on_message took. The envelope is built
// at once on the calling thread, so only its text travels to the main thread.
void answer_on_main_thread(WebKitScriptMessageReply* reply, JSCContext* context, Reply answer) {
  post_to_main_thread([reply, context, envelope = reply_envelope(answer)] {
    // Text that is no JSON gives no value. The page is then answered with an error, since a reply
    // left unanswered would keep its promise pending.
    if (JSCValue* value = jsc_value_new_from_json(context, envelope.c_str())) {
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, "the reply could not be read");
    }
    // The references go only after the answer, because both objects are used up to here.
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

// Returning TRUE tells the engine that the reply is taken care of, though it may come long after
// this handler has returned. A refused message goes through the same resolver as an accepted one,
// so both are answered from the event loop.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* target = static_cast<ChannelTarget*>(data);
  gchar* text = jsc_value_to_json(message, 0);
  // The address is asked for on each message, so a call is judged by the page shown when it
  // arrives, not by the one the window was opened with.
  const std::string uri = target->page_uri();
  auto call = call_from_message(text ? text : "", target->label, is_local_url(uri));
  g_free(text);

  webkit_script_message_reply_ref(reply);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  Resolver resolver([reply, context](Reply answer) { answer_on_main_thread(reply, context, std::move(answer)); });
  if (!call) {
    resolver.reject(call.error());
  } else {
    target->app->invoke(std::move(call).value(), std::move(resolver));
  }
  return TRUE;
}

}  // namespace

Result<Call> call_from_message(std::string_view message_json, std::string window_label, bool local_origin) {
  // With exceptions switched off, broken or empty text parses to a discarded value, which is no
  // object. The test below therefore refuses it together with arrays and plain values.
  const json message = json::parse(message_json, nullptr, false);
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    return fail("a call names its command");
  }
  Call call;
  call.command = message["command"].get<std::string>();
  call.window = std::move(window_label);
  call.local_origin = local_origin;
  // The presence of "bytes" decides the kind of the call: "args" beside it is ignored, and
  // "headers" without it is never read.
  if (message.contains("bytes")) {
    if (!message["bytes"].is_string()) return fail("the body of a call must be base64 text");
    auto bytes = base64_decode(message["bytes"].get<std::string>());
    if (!bytes) return fail("the body of a call is no base64: " + bytes.error());
    auto headers = headers_of(message.value("headers", json()));
    if (!headers) return std::move(headers).take_error();
    call.payload = std::move(bytes).value();
    call.headers = std::move(headers).value();
  } else {
    call.payload = message.value("args", json::object());
  }
  return call;
}

std::string reply_envelope(const Reply& reply) {
  // An error text may hold bytes that are not UTF-8. The replace handler turns them into U+FFFD,
  // where the default one would throw.
  if (reply.is_error()) return json{{"error", reply.error()}}.dump(-1, ' ', false, json::error_handler_t::replace);
  if (reply.is_bytes()) return "{\"bytes\":\"" + base64_encode(reply.bytes()) + "\"}";
  // The text is inserted as it stands, so it must be valid JSON. Base64 above needs no escaping
  // either.
  return "{\"value\":" + reply.json_text() + "}";
}

void open_page_channel(WebKitUserContentManager* content, ChannelTarget* target) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channel_name, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + channel_name).c_str(),
                   G_CALLBACK(on_message), target);
}

// Handlers are found by their data pointer, so `target` must be the very pointer given to
// open_page_channel.
void close_page_channel(WebKitUserContentManager* content, ChannelTarget* target) {
  g_signal_handlers_disconnect_by_data(content, target);
  webkit_user_content_manager_unregister_script_message_handler(content, channel_name);
}

Status post_page_event(WebKitWebView* view, std::string_view event, std::string_view payload_json) {
  const std::string name(event), payload(payload_json);
  // GLib's string variants accept only UTF-8, so other text is refused before one is made.
  if (!g_utf8_validate(name.c_str(), -1, nullptr) || !g_utf8_validate(payload.c_str(), -1, nullptr)) {
    return fail("an event and its payload must be UTF-8");
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  // The dictionary's keys become the parameter names of the script. No callback is given: success
  // means that the call was handed over, not that the page handled the event.
  webkit_web_view_call_async_javascript_function(view, "window.__RAVIK_EVENT__(event, payload);", -1,
                                                 g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
  return {};
}

}  // namespace ravik::gtk
