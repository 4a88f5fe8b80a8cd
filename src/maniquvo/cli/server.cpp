// The resident engine's process. The main thread accepts connections of its own user and ends the
// process when the program it serves ends (its pidfd becomes readable) or after ten minutes
// without a request; a request in flight when the program ends loses its connection, and its tool
// answers it itself. Requests are answered by a few worker threads, each with a JavaScriptCore context of its
// own (a JavaScriptCore VM belongs to one thread), made when a request finds no idle worker, up to
// half the cores and at most three: the page's start (a probe, then 19 builds at once) measured on
// eight busy cores took 5.2 s with one worker, 3.0 to 5.1 s with two or three, 3.5 to 7.3 s with
// four and 8.7 to 10.9 s with six, each worker's JIT compiles and collections competing with the
// others' builds. Each worker keeps the engine's script, its compiled WebAssembly
// and an instance of the engine loaded and answers request after request on them, warm: with a
// fresh instance per request a moderate build was measured at about twice the time (330 ms against
// 155 ms), the instance's own start (about 18 ms) being the least of it. The
// engine keeps nothing of a request that ended well (operations.js), and one that failed leaves
// its instance behind for a fresh one, so no request's answer depends on those before it.
//
// The first request (the program's probe at launch, as a rule) loads one worker; answering the probe
// then starts the other workers, and each worker, that one too, runs the warm-up builds
// (warm_up.hpp) once, so the page's first views, which it sends all at once after its own probe,
// meet loaded, warm engines. A worker stops warming up as soon as a request waits, so warming up
// never holds up a request by more than one small build.
// JavaScriptCore collects garbage as it allocates. Its timed collections are not run: they need a
// main run loop that this process does not have (run on a worker's own main context, the first
// timed full collection crashed inside JavaScriptCore). So a worker whose engine has let the
// process grow past a bound is made anew, which frees everything its VM held; an engine whose
// WebAssembly memory grew large is dropped by the script (operations.js).
#include "server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rendezvous.hpp"
#include "script_host.hpp"
#include "warm_up.hpp"
#include "wire.hpp"

namespace quvo::maniquvo_cli {
namespace {
using Clock = std::chrono::steady_clock;

constexpr auto idle_limit = std::chrono::minutes(10);
// A request's whole payload arrives at once; a peer that sends no more for this long is dropped.
constexpr timeval socket_timeout{30, 0};
// The resident memory per worker past which a worker makes its engine anew.
constexpr long memory_bound_per_worker = 1024L << 20;

long resident_bytes() {
  long pages = 0;
  long resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  std::fclose(statm);
  return read ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

class Pool {
 public:
  explicit Pool(const EngineFiles& files)
      : files_(files), max_workers_(std::clamp<unsigned>(std::thread::hardware_concurrency() / 2, 1, 3)) {}

  void submit(int socket) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(socket);
    ++in_flight_;
    last_request_ = Clock::now();
    if (idle_ < waiting_.size() && workers_ < max_workers_) start_worker(false);
    work_ready_.notify_one();
  }

  // True once no request is waiting or being answered and none came for the idle limit.
  bool idle_too_long() {
    std::lock_guard lock(mutex_);
    return in_flight_ == 0 && Clock::now() - last_request_ > idle_limit;
  }

 private:
  // Called with the lock held.
  void start_worker(bool warm_up) {
    ++workers_;
    std::thread([this, warm_up] { work(warm_up); }).detach();
  }

  void start_all_workers() {
    std::lock_guard lock(mutex_);
    while (workers_ < max_workers_) start_worker(true);
  }

  int take() {
    std::unique_lock lock(mutex_);
    ++idle_;
    work_ready_.wait(lock, [this] { return !waiting_.empty(); });
    --idle_;
    const int socket = waiting_.front();
    waiting_.pop_front();
    return socket;
  }

  void done() {
    std::lock_guard lock(mutex_);
    --in_flight_;
    last_request_ = Clock::now();
  }

  bool over_memory_bound() {
    std::lock_guard lock(mutex_);
    return resident_bytes() > memory_bound_per_worker * long(workers_);
  }

  bool requests_waiting() {
    std::lock_guard lock(mutex_);
    return !waiting_.empty();
  }

  void warm(ScriptHost& host) {
    for (const std::string& payload : warm_up_payloads_) {
      if (requests_waiting()) return;
      host.run("build", payload);
    }
  }

  void work(bool warm_up) {
    auto host = std::make_unique<ScriptHost>(files_, true);
    bool warmed = warm_up;
    if (warm_up) warm(*host);
    for (;;) {
      const int socket = take();
      wire::Request request;
      if (wire::receive_request(socket, request)) {
        wire::send_outcome(socket, host->run(request.op, request.payload));
      }
      ::close(socket);
      done();
      if (request.op == "probe") {
        start_all_workers();
        if (!warmed) warm(*host);
        warmed = true;
      }
      if (over_memory_bound()) {
        host.reset();
        host = std::make_unique<ScriptHost>(files_, true);
      }
    }
  }

  const EngineFiles files_;
  const std::vector<std::string> warm_up_payloads_ = warm_up_payloads();
  const unsigned max_workers_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<int> waiting_;
  unsigned workers_ = 0;
  std::size_t idle_ = 0;
  std::size_t in_flight_ = 0;
  Clock::time_point last_request_ = Clock::now();
};

void accept_one(int listener, Pool& pool) {
  const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (socket < 0) return;
  if (!peer_is_own_user(socket)) {
    ::close(socket);
    return;
  }
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &socket_timeout, sizeof socket_timeout);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &socket_timeout, sizeof socket_timeout);
  pool.submit(socket);
}

}  // namespace

void serve(int listener, int parent_pidfd, const EngineFiles& files) {
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // Listening again makes the socket's credentials this process's own, which is what the tools
  // check; the tool that made the socket soon ends.
  ::listen(listener, SOMAXCONN);
  choose_tiers(Tiers::resident);
  // Never destroyed: the process ends by _exit, with workers possibly inside the engine.
  auto* pool = new Pool(files);
  for (;;) {
    pollfd watched[2] = {{listener, POLLIN, 0}, {parent_pidfd, POLLIN, 0}};
    const int ready = ::poll(watched, 2, 1000);
    if (ready < 0 && errno != EINTR) break;
    if (watched[1].revents != 0) break;
    if (watched[0].revents & POLLIN) accept_one(listener, *pool);
    else if (watched[0].revents != 0) break;
    if (ready == 0 && pool->idle_too_long()) break;
  }
  ::close(listener);
  ::_exit(0);
}

}  // namespace quvo::maniquvo_cli
