// Opening libcurl on first use (see libcurl.h).
#include "shell/updater/libcurl.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

// The soname of libcurl's ABI since 7.16.
constexpr const char* soname = "libcurl.so.4";

// Outcome of the single loading attempt: either `api` is set, or `failure` says why not. It is a
// value rather than an exception because a static initialiser that throws is run again on the next
// call.
struct Loaded {
  std::optional<Libcurl> api;
  std::string failure;
};

std::string loader_error() {
  // dlerror returns null when no error is pending, which must not reach std::string.
  const char* text = dlerror();
  return text ? text : "unknown reason";
}

// `Function` is deduced from the variable to fill, so the untyped address from dlsym takes the
// signature that the curl headers declare. `failure` is written only when the symbol is missing.
template <class Function>
bool find(void* library, const char* name, Function& function, std::string& failure) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) failure = "libcurl has no " + std::string(name) + ": " + loader_error();
  return function != nullptr;
}

Loaded load() {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) return {std::nullopt, "libcurl cannot be loaded: " + loader_error()};
  Libcurl api{};
  std::string failure;
  // decltype does not evaluate its operand, so naming the function here creates no link-time
  // dependency on libcurl.
  decltype(&::curl_global_init) global_init = nullptr;
  // The chain stops at the first missing function, so `failure` names that one.
  const bool complete = find(library, "curl_global_init", global_init, failure) &&
                        find(library, "curl_easy_init", api.easy_init, failure) &&
                        find(library, "curl_easy_cleanup", api.easy_cleanup, failure) &&
                        find(library, "curl_easy_setopt", api.easy_setopt, failure) &&
                        find(library, "curl_easy_perform", api.easy_perform, failure) &&
                        find(library, "curl_easy_getinfo", api.easy_getinfo, failure) &&
                        find(library, "curl_easy_strerror", api.easy_strerror, failure) &&
                        find(library, "curl_url", api.url, failure) &&
                        find(library, "curl_url_cleanup", api.url_cleanup, failure) &&
                        find(library, "curl_url_set", api.url_set, failure) &&
                        find(library, "curl_url_get", api.url_get, failure) &&
                        find(library, "curl_free", api.free, failure);
  if (!complete) return {std::nullopt, failure};
  // Has to succeed before the table is handed out, since libcurl requires global initialisation
  // ahead of its other calls.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return {std::nullopt, "libcurl cannot be initialised"};
  return {api, ""};
}

}  // namespace

const Libcurl& libcurl() {
  // Initialised once, also when several threads ask at the same moment.
  static const Loaded loaded = load();
  // A failed load is remembered: later calls throw the same message without trying the library
  // again.
  if (!loaded.api) throw UpdateError(loaded.failure);
  return *loaded.api;
}

}  // namespace shell::updater
