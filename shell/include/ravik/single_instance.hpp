// The single-instance guard: one running instance per user and application. The first launch takes
// an exclusive lock on "<name>.lock" in the user's runtime directory and listens on the Unix socket
// "<name>.sock" beside it; a later launch finds the lock taken, sends its arguments and working
// directory through the socket and ends, before it has opened any window. No message bus and no
// display are needed.
//
// Both ends check that the peer process belongs to the same user, and the running instance reads at
// most `max_launch_bytes` of a message and waits at most a few seconds for it, so no other user and
// no stuck sender can feed it or hold it up. A message is the working directory followed by each
// argument, each ended by a NUL byte (neither can contain one), so arguments that are not UTF-8
// arrive unchanged. The running instance answers one byte once it has taken the launch.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "ravik/app.hpp"
#include "ravik/result.hpp"
#include "ravik/unique_fd.hpp"

namespace ravik {

struct Launch {
  // The process's arguments, the first being the executable.
  std::vector<std::string> args;
  std::string working_dir;
  bool operator==(const Launch&) const = default;
};

inline constexpr std::size_t max_launch_bytes = 1 << 20;

std::string encode_launch(const Launch& launch);
Result<Launch> decode_launch(std::string_view message);

// $XDG_RUNTIME_DIR; without it (or with a relative one) the user's cache folder, as GLib does.
std::filesystem::path user_runtime_dir();

class SingleInstance {
 public:
  // Called on the guard's own thread for every launch handed over.
  using Receiver = std::function<void(Launch)>;

  // This launch was handed to the running instance.
  struct Forwarded {};
  using Outcome = std::variant<std::unique_ptr<SingleInstance>, Forwarded>;

  // Becomes the running instance (creating `dir` if needed) or hands `launch` to the one that runs.
  // Fails when neither works: the folder, lock or socket cannot be made, or the running instance
  // cannot be reached or does not belong to this user.
  static Result<Outcome> acquire(const std::filesystem::path& dir, std::string_view name, const Launch& launch,
                                 Receiver receiver);

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  // Calls `release`.
  ~SingleInstance();

  // Stops listening, removes the socket and releases the lock, so that the next launch becomes the
  // running instance; later calls do nothing. Any thread may call it.
  void release();

  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  SingleInstance(UniqueFd lock, UniqueFd listener, std::filesystem::path socket_path, Receiver receiver);
  void listen();
  void take_connection(int connection) const;

  UniqueFd lock_;
  UniqueFd listener_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;
  std::filesystem::path socket_path_;
  Receiver receiver_;
  std::thread thread_;
  std::once_flag released_;
};

// Thrown by the guard plugin's set-up in a launch that was handed to the running instance: the build
// stops there and the process ends with exit code 0.
struct LaunchForwarded {};

// The lock and the socket are named by the application identifier and lie in `user_runtime_dir()`.
struct SingleInstanceOptions {
  Launch launch;
  // The program's callback for a later launch, run on the main thread through the host's
  // `post_to_main` (which drops it once the host's loop has ended).
  std::function<void(App&, const Launch&)> on_second_instance;
};

// The guard as the first plugin of a program. Its set-up throws `LaunchForwarded` in a later launch
// and std::runtime_error when the guard cannot be set up; the running instance keeps the guard as
// managed state for as long as the application lives.
Plugin single_instance_plugin(SingleInstanceOptions options);

}  // namespace ravik
