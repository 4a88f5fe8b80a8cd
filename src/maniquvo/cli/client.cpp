// Finding or starting the resident engine. A tool that finds no server binds and listens on the
// name itself before it forks the server, so of tools that race only one gets the name, and the
// others connect and wait in the listening socket's backlog until the server takes them. A
// connection that ends before its answer is whole (the server or the worker computing the request
// died, killed or crashed) is tried again, on the same server's fresh worker or on a fresh
// server: that takes a moment, where running the request in this process would load and compile
// the engine anew, and a server killed with many requests under way would have all their tools do
// so at once. All of a server's workers may die together, and a request sent again may reach one
// that is dying before the server has seen its end, so it is tried again once for each worker a
// server keeps; only when all these attempts break does the tool run the request itself. The
// server is forked without exec (this process has not loaded JavaScriptCore, so it is still
// single-threaded; the server loads the engine half itself) and detached at once: a second fork after setsid, so it is no child of anyone
// who waits, the root as its folder, and /dev/null on its standard streams, so the pipes of the
// program that runs the tool close when the tool ends. It lives by the program that runs the tool:
// a pidfd of that process is taken before the fork, and checked to be of the right process.
#include "client.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_library.hpp"
#include "limits.hpp"
#include "rendezvous.hpp"

namespace quvo::maniquvo_cli {
namespace {

void close_all_but(std::vector<int> keep) {
  std::sort(keep.begin(), keep.end());
  unsigned from = 3;
  for (const int fd : keep) {
    if (unsigned(fd) > from) ::syscall(SYS_close_range, from, unsigned(fd) - 1, 0);
    from = std::max(from, unsigned(fd) + 1);
  }
  ::syscall(SYS_close_range, from, UINT_MAX, 0);
}

// Standard streams onto /dev/null, nothing else of the tool's open files, the root as folder.
void detach(int listener, int parent_pidfd) {
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  close_all_but({listener, parent_pidfd});
  if (::chdir("/") != 0) ::_exit(1);
}

bool start_server(int listener, const EngineFiles& files, pid_t parent) {
  const int parent_pidfd = int(::syscall(SYS_pidfd_open, parent, 0));
  if (parent_pidfd < 0) return false;
  // Had the parent ended before the pidfd was taken, the pid might name another process; this
  // process would then have a new parent.
  if (::getppid() != parent) {
    ::close(parent_pidfd);
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    detach(listener, parent_pidfd);
    if (::setsid() < 0) ::_exit(1);
    const pid_t server = ::fork();
    if (server != 0) ::_exit(server < 0 ? 1 : 0);
    // Where the engine half cannot be loaded, the tool's connection fails and it runs the request
    // itself, which reports why.
    std::string error;
    const auto library = load_engine_library(files.library, error);
    if (!library) ::_exit(1);
    library->serve(listener, parent_pidfd, files);
  }
  ::close(parent_pidfd);
  if (child < 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The answer, waited for until the request's deadline. At the deadline the tool closes its
// connection, which ends the request's work in the server, and fails: its time is up, so it does
// not run the request itself.
std::optional<ToolOutcome> exchange(int socket, const wire::Request& request) {
  ToolOutcome outcome;
  bool whole = wire::send_request(socket, request);
  if (whole) {
    const auto left = std::max(request.deadline - Clock::now(), Clock::duration(std::chrono::milliseconds(1)));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left - seconds);
    const timeval wait{seconds.count(), suseconds_t(micros.count())};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    whole = wire::receive_outcome(socket, outcome);
  }
  ::close(socket);
  if (!whole && Clock::now() >= request.deadline) return ToolOutcome{1, out_of_time_message(), {}};
  if (!whole) return std::nullopt;
  return outcome;
}

}  // namespace

bool resident_engine_wanted() {
  const char* setting = std::getenv("QUVO_MANIQUVO_RESIDENT");
  return !setting || std::strcmp(setting, "0") != 0;
}

namespace {

// The server's answer, or none where there is no server to be had (`broken` false) or the
// connection ended before the answer was whole (`broken` true).
std::optional<ToolOutcome> ask_once(const std::string& name, const EngineFiles& files, pid_t parent,
                                    const wire::Request& request, bool& broken) {
  broken = false;
  bool started = false;
  // Another tool that holds the name but is not yet listening is waited for, briefly.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int socket = connect_to(name);
    if (socket >= 0) {
      if (!peer_is_own_server(socket)) {
        ::close(socket);
        return std::nullopt;
      }
      auto outcome = exchange(socket, request);
      broken = !outcome;
      return outcome;
    }
    if (errno != ECONNREFUSED || started) return std::nullopt;
    const int listener = listen_on(name);
    if (listener >= 0) {
      started = start_server(listener, files, parent);
      ::close(listener);
      if (!started) return std::nullopt;
    } else if (errno == EADDRINUSE) {
      ::usleep(1000);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ToolOutcome> ask_resident_engine(const std::filesystem::path& tool, const EngineFiles& files,
                                               const wire::Request& request) {
  const pid_t parent = ::getppid();
  // A tool whose program has already ended has nothing to share an engine with.
  if (parent <= 1) return std::nullopt;
  const auto name = rendezvous_name(tool, files, parent);
  if (!name) return std::nullopt;
  bool broken = false;
  auto outcome = ask_once(*name, files, parent, request, broken);
  for (unsigned resent = 0; !outcome && broken && resent < worker_count(); ++resent) {
    outcome = ask_once(*name, files, parent, request, broken);
  }
  return outcome;
}

}  // namespace quvo::maniquvo_cli
