// The geometry tool runner against small shell-script tools: lookup, exit codes and streams, text
// checks, large outputs and inputs, caps, the time limit with an injected clock, killing the tool's
// process group, runs side by side, and the two page commands.
#include <signal.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "program_fixture.hpp"
#include "sidecar_commands.hpp"
#include "sidecar_runner.hpp"

namespace quvo::maniquvo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ravik::testing::TempDir;
using ravik::testing::write_file;

// A tool "resources/maniquvo-cli" below a fresh folder, written as a shell script.
fs::path make_tool(const TempDir& dir, const std::string& body, bool executable = true) {
  fs::create_directories(dir / "resources");
  const fs::path tool = dir / "resources" / "maniquvo-cli";
  write_file(tool, "#!/bin/sh\n" + body + "\n");
  fs::permissions(tool, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  return tool;
}

std::string run(const std::string& body, std::string_view op = "build", std::string_view payload = "{}",
                RunnerLimits limits = {}) {
  TempDir dir;
  auto result = run_tool(make_tool(dir, body), op, payload, limits);
  return result ? result.value() : "error: " + result.error();
}

TEST(FindTool, ResourceDirectoryFirstThenDevelopmentDirectory) {
  TempDir resources, development;
  EXPECT_FALSE(find_tool(resources.path(), development.path()));
  const fs::path dev_tool = make_tool(development, "true");
  EXPECT_EQ(find_tool(resources.path(), development.path()), dev_tool);
  fs::create_directories(resources / "resources" / "maniquvo-cli");
  EXPECT_EQ(find_tool(resources.path(), development.path()), dev_tool);
  EXPECT_FALSE(find_tool(resources.path(), std::nullopt));
  fs::remove(resources / "resources" / "maniquvo-cli");
  write_file(resources / "resources" / "maniquvo-cli.exe", "");
  EXPECT_FALSE(find_tool(resources.path(), std::nullopt));
  const fs::path tool = make_tool(resources, "true");
  EXPECT_EQ(find_tool(resources.path(), development.path()), tool);
  EXPECT_EQ(find_tool(std::nullopt, development.path()), dev_tool);
}

// A tool that ends with exit 0 without reading its input may close the pipe before the payload is
// written, which is a write error; such cases here take an empty payload.
// Tools that are given input read it first, as the real one does: one that ends before reading it
// may leave the runner writing into a closed pipe.
TEST(RunTool, ExitCodesAndStreams) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {R"(printf '%s|' "$1"; cat)", "{\"a\":1}", "build|{\"a\":1}"},
      {"cat >/dev/null", "{}", ""},
      {"echo warning >&2; printf ok", "", "ok"},
      {R"(echo '{"ok":true}')", "", "{\"ok\":true}\n"},
      {"cat; echo done", "", "done\n"},
      {"cat >/dev/null; printf '  \\n\\t' >&2; exit 3", "{}", "error: maniquvo-cli build fehlgeschlagen (Exit Some(3))"},
      {"cat >/dev/null; printf '  Fehler im Modell \\n' >&2; echo out; exit 2", "{}", "error: Fehler im Modell"},
      {"cat >/dev/null; printf 'bad \\377 x\\n' >&2; exit 1", "{}", "error: bad \xEF\xBF\xBD x"},
      {"printf 'abc\\377'", "", "error: ungueltiges UTF-8 in stdout: invalid utf-8 sequence of 1 bytes from index 3"},
      {"printf 'ab\\342\\202'", "", "error: ungueltiges UTF-8 in stdout: incomplete utf-8 byte sequence from index 2"},
      {"cat >/dev/null; kill -9 $$", "{}", "error: maniquvo-cli build fehlgeschlagen (Signal 9)"},
  };
  for (const auto& [body, payload, expected] : cases) EXPECT_EQ(run(body, "build", payload), expected) << body;
}

TEST(RunTool, TheOperationIsOneArgument) {
  EXPECT_EQ(run(R"(cat >/dev/null; printf '%s;%s' "$#" "$1")", "cross section"), "1;cross section");
}

TEST(RunTool, StartFailures) {
  TempDir dir;
  auto result = run_tool(make_tool(dir, "true", false), "build", "{}", {});
  EXPECT_EQ(result.error(), "maniquvo-cli konnte nicht gestartet werden: Permission denied (os error 13)");
}

TEST(RunTool, LargeOutputsOnBothStreamsWhileTheInputIsStillComing) {
  const std::string payload(4'000'000, 'p');
  const std::string out = run("head -c 3000000 /dev/zero | tr '\\0' a; head -c 3000000 /dev/zero | tr '\\0' b >&2;"
                              " wc -c | tr -d ' ' >&2",
                              "build", payload);
  EXPECT_EQ(out, std::string(3'000'000, 'a'));
}

TEST(RunTool, OutputBeyondTheCapEndsTheRun) {
  RunnerLimits limits;
  limits.stdout_cap = 1000;
  EXPECT_EQ(run("head -c 5000 /dev/zero", "build", "{}", limits),
            "error: maniquvo-cli build: Ausgabe auf stdout groesser als 1000 Bytes, abgebrochen");
  limits = {};
  limits.stderr_cap = 10;
  EXPECT_EQ(run("echo a long complaint >&2; sleep 30", "multi_xml", "{}", limits),
            "error: maniquvo-cli multi_xml: Ausgabe auf stderr groesser als 10 Bytes, abgebrochen");
}

TEST(RunTool, AToolThatStopsReadingIsReportedByItsOwnExit) {
  const std::string payload(2'000'000, 'p');
  EXPECT_EQ(run("exit 0", "build", payload), "error: stdin-Schreibfehler: Broken pipe (os error 32)");
  EXPECT_EQ(run("echo 'kein JSON' >&2; exit 4", "build", payload), "error: kein JSON");
}

// A clock that stands at t0 for the start and at t0 + `later` for every look after it.
ravik::MonotonicClock clock_jumping_by(std::chrono::nanoseconds later) {
  auto calls = std::make_shared<int>(0);
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  return [calls, t0, later] { return (*calls)++ == 0 ? t0 : t0 + later; };
}

TEST(RunTool, ExactlyTheLimitStillWaits) {
  RunnerLimits limits;
  limits.clock = clock_jumping_by(600s);
  EXPECT_EQ(run("sleep 0.3; printf ok", "build", "{}", limits), "ok");
  limits.clock = clock_jumping_by(600s + 1ns);
  EXPECT_EQ(run("sleep 30", "build", "{}", limits), "error: maniquvo-cli Timeout: build nach 600 s abgebrochen");
}

TEST(RunTool, TheTimeLimitCoversTheWrite) {
  RunnerLimits limits;
  limits.time_limit = 1s;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run("sleep 30", "build_xml", std::string(8'000'000, 'p'), limits),
            "error: maniquvo-cli Timeout: build_xml nach 1 s abgebrochen");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// The tool's pipes close before it can be reaped; the run must end with the tool, not at the
// loop's next look, which here comes only after 100 s.
TEST(RunTool, ARunEndsWhenTheToolDoesNotAtTheNextLook) {
  RunnerLimits limits;
  limits.poll_interval = 100s;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run("cat >/dev/null; printf answer; exec >&- 2>&-; sleep 0.3", "build", "{}", limits), "answer");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 50s);
}

TEST(RunTool, ATimeOutKillsTheToolsWholeGroup) {
  TempDir dir;
  const fs::path pid_file = dir / "helper.pid";
  const fs::path tool = make_tool(dir, "sleep 100 & echo $! > '" + pid_file.string() + "'; sleep 100");
  RunnerLimits limits;
  // Long enough for a loaded machine to start the helper and note its number.
  limits.time_limit = 2s;
  EXPECT_EQ(run_tool(tool, "build", "{}", limits).error(), "maniquvo-cli Timeout: build nach 2 s abgebrochen");
  const pid_t helper = std::stoi(ravik::testing::read_file(pid_file));
  // The helper was killed; its parent is gone, so the system reaps it shortly.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ::kill(helper, 0) != 0 || !fs::exists("/proc/" + std::to_string(helper) + "/cmdline") ||
           ravik::testing::read_file("/proc/" + std::to_string(helper) + "/cmdline").empty();
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

TEST(RunTool, ShutdownStopsARun) {
  std::stop_source stop;
  RunnerLimits limits;
  limits.stop = stop.get_token();
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  EXPECT_EQ(run("sleep 30", "build", "{}", limits), "error: maniquvo-cli build abgebrochen: das Programm endet");
  stopper.join();
}

TEST(RunTool, TwoRunsAtOnceKeepTheirOwnProcesses) {
  // Both tools are written before either starts: a script still open for writing cannot be run.
  TempDir one, two;
  const fs::path first_tool = make_tool(one, R"(sleep 0.3; printf '%s:' "$1"; cat)");
  const fs::path second_tool = make_tool(two, R"(sleep 0.2; printf '%s:' "$1"; cat)");
  auto first = std::async(std::launch::async, [&] { return run_tool(first_tool, "build", "one", {}); });
  auto second = std::async(std::launch::async, [&] { return run_tool(second_tool, "cross_section", "two", {}); });
  EXPECT_EQ(first.get().value(), "build:one");
  EXPECT_EQ(second.get().value(), "cross_section:two");
}

class SidecarCommands : public quvo::testing::ProgramTest {
 protected:
  void SetUp() override {
    host.resources = tools.path();
    ProgramTest::SetUp();
  }
  TempDir tools;
};

TEST_F(SidecarCommands, ProbeRunsTheToolWithAnEmptyObject) {
#ifdef QUVO_DEVELOPMENT_DIR
  // Without a tool below the resource directory a development build runs the one it built.
  EXPECT_EQ(ravik::json::parse(call("maniquvo_probe").value().get<std::string>())["ok"], true);
#else
  EXPECT_EQ(text(call("maniquvo_probe")), "error: maniquvo-cli nicht gefunden (App-Ressource fehlt)");
#endif
  make_tool(tools, R"(printf '%s|' "$1"; cat; echo)");
  EXPECT_EQ(call("maniquvo_probe", {{"ignored", true}}).value(), "probe|{}\n");
  make_tool(tools, R"(cat >/dev/null; printf '{"ok":false}')");
  EXPECT_EQ(call("maniquvo_probe").value(), R"({"ok":false})");
  make_tool(tools, "exit 7");
  EXPECT_EQ(text(call("maniquvo_probe")), "error: maniquvo-cli probe fehlgeschlagen (Exit Some(7))");
}

TEST_F(SidecarCommands, RunTakesOnlyTheEnginesOperations) {
  make_tool(tools, R"(printf '%s|' "$1"; cat)");
  for (const char* op : {"build", "build_xml", "multi_xml", "cross_section"}) {
    EXPECT_EQ(call("maniquvo_run", {{"op", op}, {"payloadJson", "{\"objects\":[]}"}}).value(),
              std::string(op) + "|{\"objects\":[]}");
  }
  EXPECT_EQ(call("maniquvo_run", {{"op", "build"}, {"payloadJson", ""}}).value(), "build|");
  for (const char* op : {"probe", "", "--help", "build "}) {
    EXPECT_EQ(text(call("maniquvo_run", {{"op", op}, {"payloadJson", "{}"}})),
              std::string("error: maniquvo-cli kennt die Operation \"") + op + "\" nicht");
  }
  EXPECT_EQ(text(call("maniquvo_run", {{"op", "build"}})),
            "error: invalid args `payloadJson` for command `maniquvo_run`: command maniquvo_run missing required key "
            "payloadJson");
  EXPECT_EQ(text(call("maniquvo_run", {{"op", 3}})),
            "error: invalid args `op` for command `maniquvo_run`: invalid type: integer `3`, expected a string");
}

TEST_F(SidecarCommands, LargePayloadsPassWhole) {
  make_tool(tools, "wc -c | tr -d ' \\n'");
  const std::string payload(5'000'000, 'x');
  EXPECT_EQ(call("maniquvo_run", {{"op", "build"}, {"payloadJson", payload}}).value(), "5000000");
}

}  // namespace
}  // namespace quvo::maniquvo
