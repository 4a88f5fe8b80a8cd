// Running the command-line tools the tests use (openssl, minisign) and the temporary folders they
// work in. Tools run with an argument list, never through a shell, with their output appended to a
// log file in the folder instead of the test's own standard streams.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell::updater::testing {

class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs `argv` (looked up on PATH) in `folder`; stdin is /dev/null and stdout and stderr go to
// folder/tools.log. Throws std::runtime_error, naming the log, unless it exits with status 0.
void run_tool(const std::vector<std::string>& argv, const std::filesystem::path& folder);

void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

// A text's lines without their newlines, and lines joined back, each ending in a newline.
std::vector<std::string> split_lines(const std::string& text);
std::string join_lines(const std::vector<std::string>& lines);

std::string encode_base64(const std::string& bytes);

// Waits until `path` exists, for at most `timeout`; true when it does.
bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds timeout);

// Sets (or, with no value, removes) an environment variable until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace shell::updater::testing
