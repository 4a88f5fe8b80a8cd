// The resident engine's server process. Its one thread accepts connections of its own user, hands
// each to a worker process (worker.hpp) and watches everything at once: the program it serves (it
// ends when its pidfd becomes readable), the tools' connections, the workers' reports, their
// deadlines and their memory. It ends after ten minutes without a request, taking its workers with
// it, however they are stuck.
//
// A request waits in the server until a worker is free; a tool that ends meanwhile (its runner
// kills it at the request's deadline) closes its connection, and the request is dropped. A worker
// is ended and replaced by a fresh one where the tool of its request is gone, where the request's
// deadline has passed or where it holds more memory than its bound; in the last two cases the tool
// gets the failure from the server, and a tool that is gone gets nothing.
//
// There are two or three workers (limits.hpp), made as requests come: the page's start (a probe,
// then 19 builds at once) measured on eight busy cores took 5.2 s with one worker, 3.0 to 5.1 s
// with two or three, 3.5 to 7.3 s with four and 8.7 to 10.9 s with six, each worker's JIT compiles
// and collections competing with the others' builds; with two, a slow build leaves one worker to
// the others. Each worker keeps the engine's script, its compiled WebAssembly and an instance of
// the engine loaded and answers request after request on them, warm: with a fresh instance per
// request a moderate build was measured at about twice the time (330 ms against 155 ms). The
// engine keeps nothing of a request that ended well (operations.js), and one that failed leaves
// its instance behind for a fresh one, so no request's answer depends on those before it.
//
// The first request (the program's probe at launch, as a rule) starts one worker; its probe's
// answer makes the server start the others, and each worker, that one too, runs the warm-up builds
// (warm_up.hpp) once, so the page's first views, which it sends all at once after its own probe,
// meet loaded, warm engines. From then on a worker that is ended is replaced at once, warming up.
// JavaScriptCore's timed collections need a main run loop that a worker does not have, so a
// worker past half its memory bound after a request ends itself, which frees everything its VM
// held; an engine whose WebAssembly memory grew large is dropped by the script (operations.js).
#include "server.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "limits.hpp"
#include "rendezvous.hpp"
#include "wire.hpp"
#include "worker.hpp"

namespace quvo::maniquvo_cli {
namespace {

// A request's whole payload arrives at once; a peer that sends no more for this long is dropped.
constexpr timeval socket_timeout{30, 0};
// How often the server looks at the deadlines and the memory of busy workers.
constexpr int busy_poll_ms = 100;
constexpr int idle_poll_ms = 1000;

struct Worker {
  pid_t pid = -1;
  int control = -1;
  // The tool's connection it answers; -1 while it is free.
  int connection = -1;
  // Whether it has read the request (and knows its deadline), and whether it writes the answer.
  bool started = false;
  bool answering = false;
  Clock::time_point deadline = Clock::time_point::max();
  // Set once it is to be ended, with the failure its tool gets, if any.
  bool ending = false;
  std::optional<std::string> failure;

  bool busy() const { return connection >= 0; }
};

class Server {
 public:
  Server(int listener, int parent_pidfd, const EngineFiles& files)
      : listener_(listener), parent_pidfd_(parent_pidfd), files_(files) {}

  [[noreturn]] void serve() {
    for (;;) {
      if (!poll_once()) break;
      watch_busy_workers();
      sweep_ended_workers();
      dispatch();
      if (idle_too_long()) break;
    }
    for (const Worker& worker : workers_) ::kill(worker.pid, SIGKILL);
    ::_exit(0);
  }

 private:
  enum class Watched { listener, parent, control, connection, waiting };

  // One round of waiting and what it found; false once the server is to end.
  bool poll_once() {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}, {parent_pidfd_, POLLIN, 0}};
    std::vector<std::pair<Watched, std::size_t>> what{{Watched::listener, 0}, {Watched::parent, 0}};
    for (std::size_t i = 0; i < workers_.size(); ++i) {
      fds.push_back({workers_[i].control, POLLIN, 0});
      what.emplace_back(Watched::control, i);
      // No events asked for: a closed connection reports POLLHUP all the same, while the request's
      // unread bytes do not wake the server.
      if (workers_[i].busy() && !workers_[i].answering) {
        fds.push_back({workers_[i].connection, 0, 0});
        what.emplace_back(Watched::connection, i);
      }
    }
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
      fds.push_back({waiting_[i], 0, 0});
      what.emplace_back(Watched::waiting, i);
    }
    const bool busy = std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.busy(); });
    const int ready = ::poll(fds.data(), fds.size(), busy ? busy_poll_ms : idle_poll_ms);
    if (ready < 0) return errno == EINTR;
    std::vector<int> gone_waiting;
    bool accept = false;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      const short events = fds[k].revents;
      if (events == 0) continue;
      const auto [kind, i] = what[k];
      switch (kind) {
        case Watched::listener:
          if (!(events & POLLIN)) return false;
          accept = true;
          break;
        case Watched::parent:
          return false;
        case Watched::control:
          take_reports(workers_[i], events);
          break;
        case Watched::connection:
          // The tool is gone: what its worker computes would go nowhere.
          if (workers_[i].busy() && !workers_[i].answering) workers_[i].ending = true;
          break;
        case Watched::waiting:
          gone_waiting.push_back(waiting_[i]);
          break;
      }
    }
    for (const int connection : gone_waiting) {
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), connection));
      ::close(connection);
    }
    if (accept) accept_one();
    return true;
  }

  void take_reports(Worker& worker, short events) {
    while (const auto report = worker::next_report(worker.control)) {
      switch (report->step) {
        case worker::Step::started:
          worker.started = true;
          worker.deadline = report->deadline;
          break;
        case worker::Step::answering:
          worker.answering = true;
          break;
        case worker::Step::done:
        case worker::Step::probe_done:
        case worker::Step::retiring:
          free_worker(worker);
          if (report->step == worker::Step::probe_done) keep_all_workers_ = true;
          if (report->step == worker::Step::retiring) worker.ending = true;
          break;
      }
    }
    // A worker that ended by itself, or crashed: its tool finds its connection closed and sends
    // the request again, to a fresh worker.
    if (events & (POLLHUP | POLLERR)) worker.ending = true;
  }

  void free_worker(Worker& worker) {
    if (worker.connection >= 0) ::close(worker.connection);
    worker.connection = -1;
    worker.started = worker.answering = false;
    worker.deadline = Clock::time_point::max();
    last_request_ = Clock::now();
  }

  void watch_busy_workers() {
    const auto now = Clock::now();
    for (Worker& worker : workers_) {
      if (!worker.busy() || worker.ending) continue;
      if (worker.started && now > worker.deadline) {
        worker.ending = true;
        worker.failure = out_of_time_message();
      } else if (!worker.answering && resident_bytes_of(worker.pid) > worker_memory_bound()) {
        worker.ending = true;
        worker.failure = out_of_memory_message();
      }
    }
  }

  // Kills and reaps the workers that are to end; their tools get their failures, if any, unless
  // the answer is already being written.
  void sweep_ended_workers() {
    for (Worker& worker : workers_) {
      if (!worker.ending) continue;
      ::kill(worker.pid, SIGKILL);
      while (::waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      ::close(worker.control);
      if (worker.busy() && worker.failure && !worker.answering) {
        wire::send_outcome(worker.connection, ToolOutcome{1, *worker.failure, {}});
      }
      free_worker(worker);
    }
    std::erase_if(workers_, [](const Worker& worker) { return worker.ending; });
  }

  void accept_one() {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    if (!peer_is_own_user(connection)) {
      ::close(connection);
      return;
    }
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &socket_timeout, sizeof socket_timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &socket_timeout, sizeof socket_timeout);
    waiting_.push_back(connection);
    last_request_ = Clock::now();
  }

  // Hands waiting connections to free workers, starting workers while there are fewer than the
  // bound. From the first probe on, the server keeps all of them, each warmed up: a worker that
  // was ended is replaced at once. A free worker that cannot take a connection has died before its
  // end was seen (killed beside one that computed the request now sent again): it is ended, and
  // the connection goes to the next free or a fresh worker. Only when as many hand-overs failed in
  // a row as there may be workers is the tool's connection closed, and the tool answers the
  // request itself.
  void dispatch() {
    while (keep_all_workers_ && workers_.size() < worker_count() && start_worker(true)) {
    }
    std::size_t refused = 0;
    while (!waiting_.empty()) {
      auto free = std::find_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.busy(); });
      if (free == workers_.end()) {
        if (workers_.size() >= worker_count() || !start_worker(false)) return;
        free = workers_.end() - 1;
      }
      const int connection = waiting_.front();
      if (worker::hand_over(free->control, connection)) {
        waiting_.pop_front();
        free->connection = connection;
        refused = 0;
        continue;
      }
      free->ending = true;
      sweep_ended_workers();
      if (++refused >= worker_count()) {
        waiting_.pop_front();
        ::close(connection);
        refused = 0;
      }
    }
  }

  // Forks a worker. It dies with the server: the kernel kills it when the server ends.
  bool start_worker(bool warm_up) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t server = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != server) ::_exit(0);
      constexpr int control = 3;
      if (ends[1] != control && ::dup2(ends[1], control) != control) ::_exit(1);
      ::syscall(SYS_close_range, control + 1, UINT_MAX, 0);
      worker::run(control, files_, warm_up);
    }
    ::close(ends[1]);
    if (pid < 0) {
      ::close(ends[0]);
      return false;
    }
    Worker& worker = workers_.emplace_back();
    worker.pid = pid;
    worker.control = ends[0];
    return true;
  }

  bool idle_too_long() const {
    const bool busy = std::any_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.busy(); });
    return waiting_.empty() && !busy && Clock::now() - last_request_ > idle_limit();
  }

  const int listener_;
  const int parent_pidfd_;
  const EngineFiles files_;
  std::vector<Worker> workers_;
  std::deque<int> waiting_;
  bool keep_all_workers_ = false;
  Clock::time_point last_request_ = Clock::now();
};

}  // namespace

void serve(int listener, int parent_pidfd, const EngineFiles& files) {
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // Listening again makes the socket's credentials this process's own, which is what the tools
  // check; the tool that made the socket soon ends.
  ::listen(listener, SOMAXCONN);
  Server(listener, parent_pidfd, files).serve();
}

}  // namespace quvo::maniquvo_cli
