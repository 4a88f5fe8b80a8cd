// The single-instance guard on a lock file and a Unix socket (see the header). The listener runs on a
// thread of its own that polls the socket and a stop pipe, so the destructor can end it at once.
#include "ravik/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "ravik/os_error.hpp"

namespace ravik {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono_literals;

// How long the running instance waits for a launch's bytes (a launch is a few hundred), and how long
// a later launch waits for its answer: longer, since the running instance may first have to wait
// out another sender.
constexpr auto receive_timeout = 3s;
constexpr auto answer_timeout = 10s;
// How long a later launch keeps trying to reach a running instance that holds the lock but is not
// listening yet (it is between taking the lock and binding the socket).
constexpr auto connect_patience = 5s;
// The one byte that confirms a launch; hand_over treats another byte or a closed connection as a
// refusal.
constexpr char taken_reply = '\1';

// sun_path is a fixed array that must also hold the terminating zero, so a path exactly as long as
// the array is refused, not cut short.
Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// The kernel supplies the peer's user id, so it does not depend on anything the peer sends. A
// failed query counts as another user. Both ends of a connection ask this.
bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::geteuid();
}

// Once the time is up, a blocked recv or send fails with EAGAIN, which the loops below report as
// an error, so a silent peer cannot hold the call forever.
void set_timeouts(int fd, std::chrono::seconds timeout) {
  timeval tv{static_cast<time_t>(timeout.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which by
    // default ends the process; with it the call fails with EPIPE.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(last_os_error_text());
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Reads until the sender closes its side; fails past `limit` bytes.
Result<std::string> read_until_end(int fd, std::size_t limit) {
  std::string data;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_os_error_text());
    if (n == 0) return data;
    // Tested before the append, so data never exceeds limit; a message of exactly limit bytes
    // passes.
    if (data.size() + static_cast<std::size_t>(n) > limit) return fail("message too long");
    data.append(buffer, static_cast<std::size_t>(n));
  }
}

Result<UniqueFd> connect_to(const fs::path& path) {
  auto address = socket_address(path);
  if (!address) return std::move(address).take_error();
  const auto deadline = std::chrono::steady_clock::now() + connect_patience;
  for (;;) {
    // Each attempt takes a new socket, since the state of one whose connect has failed is not
    // specified.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail(last_os_error_text());
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) return fd;
    const int error = errno;
    // ENOENT means there is no socket file yet, ECONNREFUSED that nobody listens on it; both can
    // pass while the lock's holder starts up. Other errors fail at once.
    if ((error != ENOENT && error != ECONNREFUSED) || std::chrono::steady_clock::now() >= deadline) {
      return fail(os_error_text(error));
    }
    std::this_thread::sleep_for(50ms);
  }
}

// The sender's half of the exchange with take_connection. It closes only its sending side after
// the message, which ends read_until_end over there while the reply can still come back.
Status hand_over(const fs::path& socket_path, const Launch& launch) {
  const std::string message = encode_launch(launch);
  // The receiver reads with the same limit, so an overlong launch is refused here, before
  // connecting, with a message that says why.
  if (message.size() > max_launch_bytes) return fail("the arguments are too long to hand over");
  auto fd = connect_to(socket_path);
  if (!fd) return std::move(fd).take_error();
  // Asked before anything is sent, so another user's process does not get to see the arguments.
  if (!peer_is_this_user(fd->get())) return fail("the socket belongs to another user");
  set_timeouts(fd->get(), answer_timeout);
  if (auto sent = write_all(fd->get(), message); !sent) return sent;
  ::shutdown(fd->get(), SHUT_WR);
  char reply = 0;
  const ssize_t n = ::recv(fd->get(), &reply, 1, 0);
  if (n != 1 || reply != taken_reply) return fail("the running instance did not take the launch");
  return {};
}

}  // namespace

// Each part ends in a zero byte, so empty arguments survive: the directory "/w" with the arguments
// "a" and "" becomes "/w", 0, "a", 0, 0. No part may contain a zero byte itself, which holds for
// paths and command-line arguments.
std::string encode_launch(const Launch& launch) {
  std::string message = launch.working_dir;
  message.push_back('\0');
  for (const std::string& arg : launch.args) {
    message += arg;
    message.push_back('\0');
  }
  return message;
}

Result<Launch> decode_launch(std::string_view message) {
  // The final zero byte shows that the last part is whole. It also guarantees that each find below
  // succeeds and that parts has a front element, the working directory.
  if (message.empty() || message.back() != '\0') return fail("incomplete launch message");
  std::vector<std::string> parts;
  while (!message.empty()) {
    const auto end = message.find('\0');
    parts.emplace_back(message.substr(0, end));
    message.remove_prefix(end + 1);
  }
  Launch launch;
  launch.working_dir = std::move(parts.front());
  launch.args.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  return launch;
}

// A relative value in either XDG variable is passed over: launches from different working
// directories would otherwise look for the lock in different places.
fs::path user_runtime_dir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && fs::path(runtime).is_absolute()) {
    return runtime;
  }
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && fs::path(cache).is_absolute()) return cache;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".cache";
}

// The lock decides who is the running instance; the socket only carries launches to it. Whoever
// gets the lock listens and returns the guard, whoever finds it held hands its launch over and
// returns Forwarded. If the handover fails, the result is an error, not a second instance.
Result<SingleInstance::Outcome> SingleInstance::acquire(const fs::path& dir, std::string_view name,
                                                        const Launch& launch, Receiver receiver) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());
  const fs::path lock_path = dir / (std::string(name) + ".lock");
  const fs::path socket_path = dir / (std::string(name) + ".sock");

  // No link is followed, so nobody can make this process create or lock a file elsewhere.
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return fail("cannot open " + lock_path.string() + ": " + last_os_error_text());
  // LOCK_NB makes a held lock answer at once with EWOULDBLOCK, the sign of a running instance. The
  // kernel drops the lock when its holder ends, even by a crash, so a leftover lock file does no
  // harm.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail("cannot lock " + lock_path.string() + ": " + last_os_error_text());
    if (auto handed = hand_over(socket_path, launch); !handed) {
      return fail("cannot reach the running instance at " + socket_path.string() + ": " + handed.error());
    }
    return Outcome(Forwarded{});
  }

  auto address = socket_address(socket_path);
  if (!address) return std::move(address).take_error();
  // A socket left by an instance that ended without cleaning up; the lock proves nobody uses it.
  ::unlink(socket_path.c_str());
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return fail("cannot create a socket: " + last_os_error_text());
  // The mode is narrowed between bind and listen, before a connection can be made. Launches that
  // arrive in between are refused and try again in connect_to.
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
      ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listener.get(), 8) != 0) {
    return fail("cannot listen on " + socket_path.string() + ": " + last_os_error_text());
  }
  return Outcome(std::unique_ptr<SingleInstance>(
      new SingleInstance(std::move(lock), std::move(listener), socket_path, std::move(receiver))));
}

SingleInstance::SingleInstance(UniqueFd lock, UniqueFd listener, fs::path socket_path, Receiver receiver)
    : lock_(std::move(lock)),
      listener_(std::move(listener)),
      socket_path_(std::move(socket_path)),
      receiver_(std::move(receiver)) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  stop_read_.reset(pipe_fds[0]);
  stop_write_.reset(pipe_fds[1]);
  // Started last, because listen() uses the listener and the stop pipe at once. The thread keeps
  // this pointer, so the object must stay at its address until release() has joined it.
  thread_ = std::thread([this] { listen(); });
}

SingleInstance::~SingleInstance() { release(); }

// An explicit call and the destructor may both come here; only the first does the work. It must
// not be called from the receiver, which runs on the very thread joined here.
void SingleInstance::release() {
  std::call_once(released_, [this] {
    const char stop = 0;
    (void)!::write(stop_write_.get(), &stop, 1);
    thread_.join();
    // Removed while the lock is still held, so no new instance's socket is removed by mistake.
    ::unlink(socket_path_.c_str());
    listener_.reset();
    lock_.reset();
  });
}

// Serves one connection at a time; further launches wait in the socket's queue meanwhile.
void SingleInstance::listen() {
  pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop pipe is looked at before the listener, so a stop wins over a launch that is
    // waiting.
    if (fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return;
    if (!(fds[0].revents & POLLIN)) continue;
    UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (connection) take_connection(connection.get());
  }
}

// Runs on the listener thread. A launch that is refused or unreadable gets no reply: listen()
// closes the connection, and the sender sees the end instead of the byte.
void SingleInstance::take_connection(int connection) const {
  if (!peer_is_this_user(connection)) return;
  set_timeouts(connection, receive_timeout);
  auto message = read_until_end(connection, max_launch_bytes);
  if (!message) return;
  auto launch = decode_launch(*message);
  if (!launch) return;
  (void)write_all(connection, std::string_view(&taken_reply, 1));
  // Called after the reply, so the sender does not wait for what the receiver does.
  receiver_(std::move(launch).value());
}

Plugin single_instance_plugin(SingleInstanceOptions options) {
  return {"single-instance", [options = std::move(options)](App& app) {
            auto receive = [&app, callback = options.on_second_instance](Launch launch) {
              // The receiver is called on the listener thread; posting hands the launch to the
              // main thread, where the callback may use the app.
              app.host().post_to_main([&app, callback, launch = std::move(launch)] { callback(app, launch); });
            };
            auto outcome =
                SingleInstance::acquire(user_runtime_dir(), app.settings().identifier, options.launch, std::move(receive));
            if (!outcome) throw std::runtime_error("single-instance guard: " + outcome.error());
            // A type of its own lets the caller tell a launch that was handed over from the
            // failure above.
            if (std::holds_alternative<SingleInstance::Forwarded>(*outcome)) throw LaunchForwarded{};
            // The app's states now own the guard; were it dropped here, its destructor would stop
            // the listener and give up the lock.
            app.states().manage(std::shared_ptr<SingleInstance>(std::move(std::get<0>(*outcome))));
          }};
}

}  // namespace ravik
