// maniquvo-cli, the external geometry tool that the program's sidecar runner starts once per
// request: the one argument is the operation ("probe", "build", "build_xml", "multi_xml",
// "cross_section"), the payload's JSON text comes on standard input until its end. On success the
// tool writes exactly one JSON text (and a line feed) to standard output and exits with 0; on
// failure it writes one line to standard error and exits with 2 for a wrong request or 1 for a
// failure of the engine or of the tool itself.
//
// The engine runs in JavaScriptCore from the files beside the executable: maniquvo-engine.so (the
// tool's half that links JavaScriptCore), maniquvo-classic.js (the engine's classic script with the
// tool's operations) and maniquvo.wasm. The engine's report lines go to standard error after the
// answer, so that a failure stays one line.
//
// A fresh process pays for starting JavaScriptCore, loading the engine and running code that is not
// yet compiled, several times the work of a request. So the tool hands a checked request to the
// resident engine that serves the program running it (client.hpp), started by the first request,
// and prints its answer; where there is none to be had, or QUVO_MANIQUVO_RESIDENT=0 switches it
// off, the tool runs the request itself. Either way the answer is the same. The request carries
// the runner's deadline: a request still unanswered then fails, and its work is dropped.
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client.hpp"
#include "engine_library.hpp"
#include "limits.hpp"
#include "tool_outcome.hpp"

namespace {
namespace fs = std::filesystem;
using namespace quvo::maniquvo_cli;

constexpr int wrong_request = 2;
constexpr int tool_failure = 1;

int fail(int exit_code, std::string_view message) {
  std::fprintf(stderr, "maniquvo-cli: %.*s\n", int(message.size()), message.data());
  return exit_code;
}

bool read_standard_input(std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, std::size_t(count));
    } else if (count == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

bool write_all(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

ToolOutcome run_in_this_process(const EngineFiles& files, std::string_view op, std::string_view payload) {
  std::string error;
  const auto library = load_engine_library(files.library, error);
  if (!library) return ToolOutcome{tool_failure, "Engine-Bibliothek nicht ladbar: " + error, {}};
  return library->run_one_request(files, op, payload);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail(wrong_request, "Aufruf: maniquvo-cli OPERATION, die Eingabe als JSON auf stdin");
  const std::string_view op = argv[1];
  if (!g_utf8_validate(op.data(), gssize(op.size()), nullptr)) return fail(wrong_request, "Operation ist kein UTF-8");

  // The runner's time limit counts from about now; the payload follows at once.
  const auto deadline = Clock::now() + request_time_limit();
  std::string payload;
  if (!read_standard_input(payload)) return fail(tool_failure, std::string("stdin nicht lesbar: ") + std::strerror(errno));
  if (!g_utf8_validate(payload.data(), gssize(payload.size()), nullptr)) {
    return fail(wrong_request, "Eingabe ist kein gueltiges UTF-8");
  }

  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return fail(tool_failure, "eigener Ort unbekannt: " + error.message());
  const fs::path folder = executable.parent_path();

  const EngineFiles files{folder / "maniquvo-engine.so", folder / "maniquvo-classic.js", folder / "maniquvo.wasm"};
  const wire::Request request{std::string(op), std::move(payload), deadline};
  std::optional<ToolOutcome> resident;
  if (resident_engine_wanted()) resident = ask_resident_engine(executable, files, request);
  const ToolOutcome outcome = resident ? std::move(*resident) : run_in_this_process(files, request.op, request.payload);
  if (outcome.exit_code != 0) return fail(outcome.exit_code, outcome.text);
  if (!write_all(stdout, outcome.text) || !write_all(stdout, "\n")) {
    return fail(tool_failure, std::string("stdout-Schreibfehler: ") + std::strerror(errno));
  }
  write_all(stderr, outcome.report);
  return 0;
}
