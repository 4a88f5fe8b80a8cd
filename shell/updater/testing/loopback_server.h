// A small HTTP/1.1 server on 127.0.0.1 for the tests, plain or over TLS with the test PKI. It
// serves fixed answers by request target, answers everything else with 404, and records each
// connection and each request line, so a test can tell what a client asked for and whether it
// connected at all. One connection at a time on a thread of its own, closed after one answer.
#pragma once

#include <openssl/types.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace shell::updater::testing {

struct TestPki;

class LoopbackServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  // A plain server without `pki`, an https server with its certificate.
  explicit LoopbackServer(const TestPki* pki = nullptr);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  int port() const { return port_; }
  // The address of `target` on this server ("https://127.0.0.1:PORT/…" or "http://…").
  std::string url(const std::string& target) const;
  void serve(const std::string& target, Response response);
  // Answers `target` with a redirect to `location`.
  void redirect(const std::string& target, const std::string& location);

  // Request lines without their protocol ("GET /feed.json"), in order of arrival.
  std::vector<std::string> requests() const;
  int connections() const;

 private:
  void accept_loop();
  void handle(int socket);

  int listener_ = -1;
  int port_ = 0;
  SSL_CTX* tls_ = nullptr;
  mutable std::mutex mutex_;
  std::map<std::string, Response> responses_;
  std::vector<std::string> requests_;
  int connections_ = 0;
  std::thread thread_;
};

}  // namespace shell::updater::testing
