// The updater's network client on libcurl. Every transfer is https only, redirects included
// (a redirect to http or any other scheme fails the transfer), with the peer's certificate and host
// name checked against the system's certificate authorities, or against one given file where a
// test brings its own authority. Proxies come from the environment as libcurl reads them
// (https_proxy, all_proxy, no_proxy). Nothing is ever written to standard error. A transfer can be
// stopped from another thread (the program's end), see `Options::stop`.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "shell/updater/http_client.h"

namespace shell::updater {

class CurlHttpClient : public HttpClient {
 public:
  struct Options {
    // Certificate authorities to trust instead of the system's.
    std::optional<std::filesystem::path> ca_file{};
    std::chrono::seconds connect_timeout{30};
    // A transfer that receives nothing for this long is given up.
    std::chrono::seconds stall_timeout{60};
    // Once requested, a transfer under way fails at libcurl's next progress call (at least about
    // once a second, also while it resolves or connects), and a new one fails at once.
    std::stop_token stop{};
  };

  CurlHttpClient() : CurlHttpClient(Options{}) {}
  explicit CurlHttpClient(Options options);

  void get(const std::string& url, const ChunkSink& sink) override;

 private:
  Options options_;
};

}  // namespace shell::updater
