// Detached start of the package (see linux_installer.h). A double fork leaves the package a child
// of init, so no zombie remains in this process; between fork and exec only async-signal-safe calls
// are made, since other threads of the program keep running. A close-on-exec pipe carries the
// errno of a failed exec back: end of file on it means the package is running.
#include "shell/updater/linux_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "shell/updater/update_error.h"

extern char** environ;

namespace shell::updater {
namespace {

UpdateError system_error(const std::string& what, int error) {
  return UpdateError(what + ": " + std::strerror(error));
}

[[noreturn]] void start_grandchild(const char* program, int report) {
  if (setsid() < 0) _exit(127);
  pid_t grandchild = fork();
  if (grandchild < 0) {
    int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
  }
  if (grandchild > 0) _exit(0);
  // Ignored signals and the blocked set survive exec; the package starts from the defaults.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  char* const argv[] = {const_cast<char*>(program), nullptr};
  execve(program, argv, environ);
  int error = errno;
  (void)!write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

void LinuxInstaller::start(const std::filesystem::path& package) {
  if (chmod(package.c_str(), S_IRWXU) != 0)
    throw system_error("cannot make " + package.string() + " executable", errno);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw system_error("cannot start the installer", errno);
  pid_t child = fork();
  if (child < 0) {
    int error = errno;
    close(report[0]);
    close(report[1]);
    throw system_error("cannot start the installer", error);
  }
  if (child == 0) {
    close(report[0]);
    start_grandchild(package.c_str(), report[1]);
  }
  close(report[1]);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) throw system_error("cannot start " + package.string(), error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw UpdateError("cannot start the installer");
}

}  // namespace shell::updater
