// libcurl, opened when the updater first needs it. The program starts without it: libcurl and what
// it brings along (TLS, LDAP, SSH and more libraries) made every launch about 15 ms slower to reach
// its window, for a check that begins seconds later on a thread of its own. `libcurl()` opens the
// library once, by the soname of the ABI these headers describe, finds the few functions the
// updater calls and initialises libcurl; every later call returns the same table. When the library
// or one of its functions cannot be found it throws UpdateError, which the update check takes as it
// takes any other failure. The library stays open for the life of the process.
#pragma once

#include <curl/curl.h>

namespace shell::updater {

struct Libcurl {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_free) free;
};

const Libcurl& libcurl();

}  // namespace shell::updater
