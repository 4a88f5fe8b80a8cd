// The worker's loop. It blocks on its control socket for the next connection, reads the request
// (the connection's own time-outs bound a tool that sends too slowly), runs it on its engine and
// writes the answer. Warm-up builds run between the probe and the first view, one by one, and stop
// as soon as the server has handed over a connection. A worker whose server is gone ends at its
// next report (the server also has the kernel kill its workers when it ends, however it ends).
#include "worker.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "script_host.hpp"
#include "warm_up.hpp"
#include "wire.hpp"

namespace quvo::maniquvo_cli::worker {
namespace {

struct Message {
  Step step;
  std::int64_t deadline;
};

bool send_message(int control, const Message& message, int connection = -1) {
  iovec bytes{const_cast<Message*>(&message), sizeof message};
  msghdr header{};
  header.msg_iov = &bytes;
  header.msg_iovlen = 1;
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  if (connection >= 0) {
    header.msg_control = space;
    header.msg_controllen = sizeof space;
    cmsghdr* attached = CMSG_FIRSTHDR(&header);
    attached->cmsg_level = SOL_SOCKET;
    attached->cmsg_type = SCM_RIGHTS;
    attached->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(attached), &connection, sizeof(int));
  }
  for (;;) {
    const ssize_t sent = ::sendmsg(control, &header, MSG_NOSIGNAL);
    if (sent == ssize_t(sizeof message)) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;
  }
}

// The next message and the socket attached to it (-1 for none); false where the socket has ended
// or, with `wait` false, no message is there.
bool receive_message(int control, Message& message, int& connection, bool wait) {
  iovec bytes{&message, sizeof message};
  msghdr header{};
  header.msg_iov = &bytes;
  header.msg_iovlen = 1;
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  header.msg_control = space;
  header.msg_controllen = sizeof space;
  ssize_t received;
  do {
    received = ::recvmsg(control, &header, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  } while (received < 0 && errno == EINTR);
  connection = -1;
  for (cmsghdr* attached = CMSG_FIRSTHDR(&header); attached; attached = CMSG_NXTHDR(&header, attached)) {
    if (attached->cmsg_level == SOL_SOCKET && attached->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&connection, CMSG_DATA(attached), sizeof(int));
    }
  }
  return received == ssize_t(sizeof message);
}

void report(int control, Step step, Clock::time_point deadline = {}) {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
  // A server that is gone takes this worker with it.
  if (!send_message(control, {step, nanoseconds.count()})) ::_exit(0);
}

bool connection_waiting(int control) {
  pollfd watched{control, POLLIN, 0};
  return ::poll(&watched, 1, 0) != 0;
}

void warm(ScriptHost& host, int control) {
  for (const std::string& payload : warm_up_payloads()) {
    if (connection_waiting(control)) return;
    host.run("build", payload);
  }
}

}  // namespace

bool hand_over(int control, int connection) { return send_message(control, {Step::started, 0}, connection); }

std::optional<Report> next_report(int control) {
  Message message{};
  int attached = -1;
  if (!receive_message(control, message, attached, false)) return std::nullopt;
  if (attached >= 0) ::close(attached);
  const auto deadline = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(message.deadline));
  return Report{message.step, Clock::time_point(deadline)};
}

void run(int control, const EngineFiles& files, bool warm_up) {
  choose_tiers(Tiers::resident);
  auto host = std::make_unique<ScriptHost>(files, true);
  bool warmed = warm_up;
  if (warm_up) warm(*host, control);
  for (;;) {
    Message message{};
    int connection = -1;
    if (!receive_message(control, message, connection, true)) ::_exit(0);
    if (connection < 0) continue;
    wire::Request request;
    if (wire::receive_request(connection, request)) {
      report(control, Step::started, request.deadline);
      const ToolOutcome outcome = host->run(request.op, request.payload);
      report(control, Step::answering);
      wire::send_outcome(connection, outcome);
    }
    ::close(connection);
    if (resident_bytes_of(::getpid()) > worker_memory_bound() / 2) {
      report(control, Step::retiring);
      ::_exit(0);
    }
    const bool probe = request.op == "probe";
    report(control, probe ? Step::probe_done : Step::done);
    if (probe && !warmed) warm(*host, control);
    warmed = warmed || probe;
  }
}

}  // namespace quvo::maniquvo_cli::worker
