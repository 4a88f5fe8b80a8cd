// The tests' loopback server (see loopback_server.h). Stopping it shuts the listening socket down,
// which wakes the blocked accept() on Linux.
#include "shell/updater/testing/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "shell/updater/testing/test_pki.h"

namespace shell::updater::testing {
namespace {

// Runs an HTTP server on one thread: the constructor binds, listens and starts accept_loop(),
// which passes each connection to handle() and then closes it. The test fills the response table
// through serve() and redirect() and reads the records through requests() and connections(); both
// sides reach this shared state under mutex_. The listener, port and TLS context are set before
// the thread starts and released after it is joined, so they need no lock.
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

}  // namespace

LoopbackServer::LoopbackServer(const TestPki* pki) {
  // A client that gives up mid-answer must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  if (pki) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, pki->certificate_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, pki->key_file.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("the loopback server cannot load its certificate");
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still zero, so bind() takes a free port that the system picks, and getsockname()
  // writes it back into `address`. Several servers can thus run side by side.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the loopback server cannot listen");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() {
  // The order matters: shutdown() makes accept4() fail, which ends the loop, and the descriptor is
  // closed after the join so that its number cannot be reused while the thread still accepts on
  // it.
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
  SSL_CTX_free(tls_);
}

std::string LoopbackServer::url(const std::string& target) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + target;
}

// A second call for the same target replaces the answer, so a test can change what a running
// server says.
void LoopbackServer::serve(const std::string& target, Response response) {
  std::lock_guard lock(mutex_);
  responses_[target] = std::move(response);
}

void LoopbackServer::redirect(const std::string& target, const std::string& location) {
  serve(target, Response{302, "", {{"Location", location}}});
}

// Returns a copy made under the lock, since the server thread may append while the caller reads.
std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackServer::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void LoopbackServer::accept_loop() {
  for (;;) {
    int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      // Neither error concerns the listener: a signal interrupted the call, or the client left
      // before it was accepted. Other errors, such as the one after shutdown(), end the thread.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    {
      // Counted before the TLS handshake, so a client that rejects the certificate adds a
      // connection but no request.
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    // A read gives up after five seconds, so a silent client cannot block the thread, and with it
    // the destructor's join, forever.
    timeval timeout{5, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    handle(socket);
    close(socket);
  }
}

void LoopbackServer::handle(int socket) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  auto receive = [&](char* buffer, int size) {
    return ssl ? SSL_read(ssl, buffer, size) : static_cast<int>(recv(socket, buffer, size, 0));
  };
  auto send_all = [&](const std::string& data) {
    // One write may take just part of the data, so the loop goes on from `sent`. A failed write
    // drops the rest without an error.
    for (std::size_t sent = 0; sent < data.size();) {
      int n = ssl ? SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent))
                  : static_cast<int>(::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL));
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  };

  std::string head;
  char buffer[4096];
  // The head may arrive in pieces, so reading goes on until the blank line, the size limit, or the
  // end or failure of the input.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    int n = receive(buffer, sizeof buffer);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  std::string line = head.substr(0, head.find("\r\n"));
  // For "GET /feed.json HTTP/1.1" method_end is 3 and target_end is 14, which gives "GET" and the
  // ten characters of "/feed.json". Without a space, method_end + 1 wraps to 0, the second search
  // fails too, and no answer is sent.
  std::size_t method_end = line.find(' ');
  std::size_t target_end = line.find(' ', method_end + 1);
  if (method_end != std::string::npos && target_end != std::string::npos) {
    std::string method = line.substr(0, method_end);
    std::string target = line.substr(method_end + 1, target_end - method_end - 1);
    Response response{404, "not here\n", {}};
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(method + " " + target);
      // A method other than GET is recorded but keeps the 404. The answer is copied so that the
      // lock is not held while sending.
      if (auto found = responses_.find(target); method == "GET" && found != responses_.end())
        response = found->second;
    }
    std::string answer = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) +
                         "\r\nContent-Length: " + std::to_string(response.body.size()) +
                         "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers) answer += name + ": " + value + "\r\n";
    send_all(answer + "\r\n" + response.body);
  }
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

}  // namespace shell::updater::testing
