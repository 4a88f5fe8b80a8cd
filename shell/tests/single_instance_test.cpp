// The single-instance guard: the first launch runs, a later one hands over its arguments and working
// directory; the running instance takes launches only from its own user, drops oversized or silent
// senders without being held up, and a socket left behind by a crash does not stop the next start.
#include "ravik/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "temp_dir.hpp"

namespace ravik {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Launches received by a running instance, waited for by the test.
class Inbox {
 public:
  // The returned function keeps a pointer to this inbox, so the tests declare the inbox before the
  // instance that calls it.
  SingleInstance::Receiver receiver() {
    return [this](Launch launch) {
      std::lock_guard lock(mutex_);
      launches_.push_back(std::move(launch));
      arrived_.notify_all();
    };
  }
  std::optional<Launch> next(std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so a launch that arrived earlier is returned at
    // once. When the limit passes with nothing there, the result is empty.
    if (!arrived_.wait_for(lock, limit, [&] { return !launches_.empty(); })) return std::nullopt;
    Launch launch = std::move(launches_.front());
    launches_.pop_front();
    return launch;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Launch> launches_;
};

// Gives null when acquire fails or when the launch was forwarded to another instance, so callers
// assert the pointer before using it.
std::unique_ptr<SingleInstance> running(const fs::path& dir, Inbox& inbox) {
  auto outcome = SingleInstance::acquire(dir, "example.app", Launch{{"app"}, "/"}, inbox.receiver());
  if (!outcome) ADD_FAILURE() << outcome.error();
  if (!outcome || !std::holds_alternative<std::unique_ptr<SingleInstance>>(*outcome)) return nullptr;
  return std::move(std::get<0>(*outcome));
}

bool forwards(const fs::path& dir, const Launch& launch) {
  // This receiver must never run: a launch reaching it would mean that the forwarding call had
  // become a listener itself.
  auto outcome = SingleInstance::acquire(dir, "example.app", launch, [](Launch) { ADD_FAILURE() << "second listener"; });
  if (!outcome) ADD_FAILURE() << outcome.error();
  return outcome && std::holds_alternative<SingleInstance::Forwarded>(*outcome);
}

// Reaches the socket without SingleInstance, so a test can send what a proper launch would not, or
// nothing at all. The caller closes the descriptor; -1 means that no connection was made.
int connect_raw(const fs::path& socket_path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(LaunchMessage, CarriesEveryByteOfTheArguments) {
  // The byte e9 alone is not valid UTF-8 and one argument is empty: both have to survive, as does
  // a launch with no arguments and no directory.
  const Launch launches[] = {
      {{"/usr/bin/quvo3d", "box.zarni", "", "caf\xe9 (latin-1).zarni"}, "/home/u/Schreibtisch"},
      {{}, ""},
  };
  for (const Launch& launch : launches) {
    auto decoded = decode_launch(encode_launch(launch));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, launch);
  }
  EXPECT_FALSE(decode_launch("").ok());
  // The length is given because the text holds a zero byte: 5 for /home, 1 for the zero and 6 for
  // quvo3d make 12.
  EXPECT_FALSE(decode_launch(std::string("/home\0quvo3d", 12)).ok());
}

TEST(SingleInstance, ALaterLaunchHandsItsArgumentsToTheRunningOne) {
  testing::TempDir dir;
  // Neither folder exists yet, so acquire has to create both.
  const fs::path runtime = dir / "run" / "user";
  Inbox inbox;
  auto first = running(runtime, inbox);
  ASSERT_TRUE(first);
  EXPECT_EQ(fs::status(first->socket_path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const Launch second{{"/usr/bin/quvo3d", "b.zarni"}, "/home/u/projekte"};
  EXPECT_TRUE(forwards(runtime, second));
  EXPECT_EQ(inbox.next(), second);
  const Launch third{{"/usr/bin/quvo3d"}, "/tmp"};
  EXPECT_TRUE(forwards(runtime, third));
  EXPECT_EQ(inbox.next(), third);

  // Destroying the instance removes its socket file, and the next start runs as the first one
  // again.
  first.reset();
  EXPECT_FALSE(fs::exists(runtime / "example.app.sock"));
  Inbox next_inbox;
  EXPECT_TRUE(running(runtime, next_inbox));
}

// A running instance that hands over to another program (an update's new version) lets go while it
// still runs: the next launch becomes the running instance instead of handing its arguments over.
TEST(SingleInstance, AReleasedInstanceLetsTheNextLaunchRun) {
  testing::TempDir dir;
  Inbox inbox;
  auto first = running(dir.path(), inbox);
  ASSERT_TRUE(first);
  first->release();
  EXPECT_FALSE(fs::exists(dir / "example.app.sock"));
  Inbox next_inbox;
  auto next = running(dir.path(), next_inbox);
  ASSERT_TRUE(next);
  // By now the path belongs to next. A second release, and the destructor after it, must leave the
  // new socket file alone.
  first->release();
  first.reset();
  EXPECT_TRUE(fs::exists(dir / "example.app.sock"));
  EXPECT_TRUE(forwards(dir.path(), Launch{{"app", "x.zarni"}, "/"}));
  EXPECT_EQ(next_inbox.next(), (Launch{{"app", "x.zarni"}, "/"}));
  EXPECT_FALSE(inbox.next(100ms));
}

TEST(SingleInstance, ASocketLeftBehindDoesNotStopTheNextStart) {
  testing::TempDir dir;
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (dir / "example.app.sock").c_str());
    // bind creates the socket file and closing the descriptor does not remove it, so the name
    // stays taken with nobody listening, as after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  Inbox inbox;
  auto first = running(dir.path(), inbox);
  ASSERT_TRUE(first);
  const Launch later{{"quvo3d", "x.zarni"}, "/"};
  EXPECT_TRUE(forwards(dir.path(), later));
  EXPECT_EQ(inbox.next(), later);
}

TEST(SingleInstance, OversizedAndSilentSendersAreDroppedWithoutHoldingItUp) {
  testing::TempDir dir;
  Inbox inbox;
  auto first = running(dir.path(), inbox);
  ASSERT_TRUE(first);

  int oversized = connect_raw(first->socket_path());
  ASSERT_GE(oversized, 0);
  // One byte above the limit. The receiver may close while this is still being sent, so
  // MSG_NOSIGNAL keeps SIGPIPE from ending the test and the result of send is ignored.
  const std::string huge(max_launch_bytes + 1, 'a');
  (void)!::send(oversized, huge.data(), huge.size(), MSG_NOSIGNAL);
  ::shutdown(oversized, SHUT_WR);
  char answer = 0;
  // 0 is an orderly close and -1 an error such as a reset; 1 would mean that the sender got an
  // answer.
  EXPECT_LE(::recv(oversized, &answer, 1, 0), 0);
  ::close(oversized);

  // This connection stays open and unused while the next launch is handed over, so waiting for it
  // must not block the others.
  int silent = connect_raw(first->socket_path());
  ASSERT_GE(silent, 0);
  const Launch later{{"quvo3d", "after.zarni"}, "/"};
  EXPECT_TRUE(forwards(dir.path(), later));
  EXPECT_EQ(inbox.next(), later);
  EXPECT_EQ(inbox.next(100ms), std::nullopt);
  ::close(silent);
}

TEST(SingleInstance, LaunchesOfAnotherUserAreRefused) {
  // Only root can switch to another user id, which the child below has to do.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  testing::TempDir dir;
  Inbox inbox;
  auto first = running(dir.path(), inbox);
  ASSERT_TRUE(first);
  // Only the peer check stands between the other user and the socket now.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(first->socket_path().c_str(), 0666);

  // Made before the fork: the child of a threaded process only makes system calls.
  const std::string message = encode_launch(Launch{{"quvo3d", "evil.zarni"}, "/"});
  const fs::path socket_path = first->socket_path();
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since setgid would fail once root is given up. The child leaves
    // through _exit, which skips the exit handlers copied from the test process. Its codes: 2 for
    // a failed switch, 3 for no connection, 4 for an answer received, 0 for a refusal.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int fd = connect_raw(socket_path);
    if (fd < 0) ::_exit(3);
    (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 4 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The missing answer alone would not prove the refusal, so the inbox has to stay empty as well.
  EXPECT_EQ(inbox.next(200ms), std::nullopt);
}

}  // namespace
}  // namespace ravik
