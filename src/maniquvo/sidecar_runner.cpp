// One tool run as a single poll loop on the calling (blocking-pool) thread: it writes the payload,
// reads both output pipes and checks the exit every poll interval, so no thread is left behind and
// neither side can wait on the other. The poll also watches the child's pidfd, so the loop wakes as
// the tool ends: its pipes close a moment before it can be reaped, and a loop that slept out the
// interval then would add that interval to every answer.
#include "sidecar_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "ravik/os_error.hpp"
#include "ravik/unique_fd.hpp"
#include "ravik/utf8.hpp"

extern char** environ;

namespace quvo::maniquvo {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view not_found = "maniquvo-cli nicht gefunden (App-Ressource fehlt)";

// SIGPIPE of a write to a tool that has closed its input would end the whole program; it is blocked
// on this thread while the run lasts, and one that arrived is taken away before the mask returns.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeBlocked() {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
};

// The child and its process group, killed and reaped unless it has ended by itself.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (!reaped_) kill_group();
  }

  pid_t pid() const { return pid_; }
  bool reaped() const { return reaped_; }
  int status() const { return status_; }

  // Non-blocking exit check; false with `errno` set when the check itself fails.
  bool poll_exit() {
    while (!reaped_) {
      const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
      if (r == pid_) reaped_ = true;
      if (r >= 0) return true;
      if (errno != EINTR) return false;
    }
    return true;
  }
  // Kills the group and reaps the child if that has not happened. After a run that ended by itself the
  // group is left alone: once the child is reaped its number may be given to another process.
  void kill_group() {
    ::killpg(pid_, SIGKILL);
    while (!reaped_) {
      if (::waitpid(pid_, &status_, 0) == pid_ || errno != EINTR) reaped_ = true;
    }
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
  int status_ = 0;
};

bool set_nonblocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Decodes one code point starting at `i` of valid UTF-8 (the text is decoded leniently first).
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(s[i]);
  length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t cp = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_unicode_space(const std::string& text) {
  std::vector<std::pair<std::size_t, bool>> starts;  // each code point's offset and whether it is space
  for (std::size_t i = 0, len = 0; i < text.size(); i += len) starts.emplace_back(i, is_unicode_space(code_point_at(text, i, len)));
  std::size_t first = 0, last = starts.size();
  while (first < last && starts[first].second) ++first;
  while (last > first && starts[last - 1].second) --last;
  if (first == last) return {};
  const std::size_t end = last < starts.size() ? starts[last].first : text.size();
  return text.substr(starts[first].first, end - starts[first].first);
}

SidecarResult outcome(std::string_view op, int status, const std::string& out, const std::string& err,
                      const std::optional<std::string>& write_error) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (write_error) return ravik::fail("stdin-Schreibfehler: " + *write_error);
    if (auto bad = ravik::check_utf8(out)) return ravik::fail("ungueltiges UTF-8 in stdout: " + bad->text());
    return out;
  }
  const std::string message = trim_unicode_space(ravik::decode_utf8_lossy(err));
  if (!message.empty()) return ravik::fail(message);
  if (WIFSIGNALED(status)) {
    return ravik::fail("maniquvo-cli " + std::string(op) + " fehlgeschlagen (Signal " + std::to_string(WTERMSIG(status)) + ")");
  }
  return ravik::fail("maniquvo-cli " + std::string(op) + " fehlgeschlagen (Exit Some(" +
                     std::to_string(static_cast<std::int32_t>(WEXITSTATUS(status))) + "))");
}

struct Pipe {
  ravik::UniqueFd read, write;
};

bool make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return true;
}

}  // namespace

std::optional<fs::path> find_tool(const std::optional<fs::path>& resource_dir,
                                  const std::optional<fs::path>& development_dir) {
  for (const auto& base : {resource_dir, development_dir}) {
    if (!base) continue;
    const fs::path candidate = *base / "resources" / "maniquvo-cli";
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

SidecarResult run_tool(const fs::path& tool, std::string_view op, std::string_view payload, const RunnerLimits& limits) {
  const std::string op_text(op);
  Pipe in, out, err;
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
    return ravik::fail("maniquvo-cli konnte nicht gestartet werden: " + ravik::last_os_error_text());
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  const std::string program = tool.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(op_text.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return ravik::fail("maniquvo-cli konnte nicht gestartet werden: " + ravik::os_error_text(spawned));

  const auto start = limits.clock();
  Child child(pid);
  // Without pidfds (a kernel before 5.3) the loop sleeps out the interval between exit checks.
  ravik::UniqueFd exited(int(::syscall(SYS_pidfd_open, pid, 0)));
  in.read.reset();
  out.write.reset();
  err.write.reset();
  SigpipeBlocked sigpipe_blocked;
  for (int fd : {in.write.get(), out.read.get(), err.read.get()}) set_nonblocking(fd);

  std::string stdout_bytes, stderr_bytes;
  std::optional<std::string> write_error;
  std::size_t written = 0;
  if (payload.empty()) in.write.reset();
  auto killed = [&](std::string text) -> SidecarResult {
    child.kill_group();
    return ravik::fail(std::move(text));
  };

  while (true) {
    pollfd fds[4];
    nfds_t count = 0;
    if (exited && !child.reaped()) fds[count++] = {exited.get(), POLLIN, 0};
    if (in.write) fds[count++] = {in.write.get(), POLLOUT, 0};
    if (out.read) fds[count++] = {out.read.get(), POLLIN, 0};
    if (err.read) fds[count++] = {err.read.get(), POLLIN, 0};
    if (count > 0 && ::poll(fds, count, int(limits.poll_interval.count())) < 0 && errno != EINTR) {
      return killed("wait fehlgeschlagen: " + ravik::last_os_error_text());
    }
    if (count == 0 && !child.reaped()) ::usleep(useconds_t(limits.poll_interval.count() * 1000));

    if (in.write) {
      const ssize_t n = ::write(in.write.get(), payload.data() + written, std::min<std::size_t>(payload.size() - written, 65536));
      if (n > 0) written += std::size_t(n);
      if (n < 0 && errno == EPIPE) {
        // The tool stopped reading; its own exit tells more than the broken pipe.
        write_error = ravik::last_os_error_text();
        in.write.reset();
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return killed("stdin-Schreibfehler: " + ravik::last_os_error_text());
      } else if (n == 0) {
        return killed("stdin-Schreibfehler: failed to write whole buffer");
      }
      if (written == payload.size()) in.write.reset();
    }
    for (auto [pipe, bytes, cap, name] : {std::tuple{&out.read, &stdout_bytes, limits.stdout_cap, "stdout"},
                                          std::tuple{&err.read, &stderr_bytes, limits.stderr_cap, "stderr"}}) {
      if (!*pipe) continue;
      char buf[65536];
      const ssize_t n = ::read(pipe->get(), buf, sizeof buf);
      if (n > 0) bytes->append(buf, std::size_t(n));
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) pipe->reset();
      if (bytes->size() > cap) {
        return killed("maniquvo-cli " + op_text + ": Ausgabe auf " + name + " groesser als " + std::to_string(cap) +
                      " Bytes, abgebrochen");
      }
    }

    if (!child.poll_exit()) return killed("wait fehlgeschlagen: " + ravik::last_os_error_text());
    if (child.reaped() && !out.read && !err.read) break;
    if (limits.stop.stop_requested()) return killed("maniquvo-cli " + op_text + " abgebrochen: das Programm endet");
    if (limits.clock() - start > limits.time_limit) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.time_limit).count();
      return killed("maniquvo-cli Timeout: " + op_text + " nach " + std::to_string(seconds) + " s abgebrochen");
    }
  }
  return outcome(op, child.status(), stdout_bytes, stderr_bytes, write_error);
}

SidecarResult run_maniquvo_cli(ravik::App& app, std::string_view op, std::string_view payload) {
#ifdef QUVO_DEVELOPMENT_DIR
  const std::optional<fs::path> development_dir = fs::path(QUVO_DEVELOPMENT_DIR);
#else
  const std::optional<fs::path> development_dir;
#endif
  auto tool = find_tool(app.host().resource_dir(), development_dir);
  if (!tool) return ravik::fail(std::string(not_found));
  RunnerLimits limits;
  limits.clock = [&app] { return app.now(); };
  limits.stop = app.blocking().stop_token();
  return run_tool(*tool, op, payload, limits);
}

}  // namespace quvo::maniquvo
