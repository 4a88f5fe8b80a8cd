// Requests of the local scheme go to the asset server with the address's path and query; the host
// part of the address only decides the origin, both forms serve the same table.
#include "asset_scheme.hpp"

#include <string>

#include "ravik/local_origin.hpp"

namespace ravik::gtk {
namespace {

// The part of "scheme://host/path?query" from the path on.
std::string request_path(const char* uri) {
  const std::string text = uri ? uri : "";
  const auto host = text.find("://");
  if (host == std::string::npos) return "/";
  const auto path = text.find('/', host + 3);
  return path == std::string::npos ? "/" : text.substr(path);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
  auto& assets = *static_cast<AssetServer*>(data);
  AssetResponse response = assets.answer(request_path(webkit_uri_scheme_request_get_uri(request)));
  const gsize length = response.body.size();
  // The stream takes the decompressed bytes over instead of copying them.
  auto* owned = new Bytes(std::move(response.body));
  GBytes* body = g_bytes_new_with_free_func(owned->data(), length, [](gpointer data) { delete static_cast<Bytes*>(data); },
                                            owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(reply, response.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

void serve_local_scheme(WebKitWebContext* context, AssetServer& assets) {
  const std::string scheme(local_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, &assets, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace ravik::gtk
