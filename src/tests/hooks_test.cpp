// The set-up and page-load hooks: the update check's start and its app-store exception, the first
// ".zarni" argument going to "main" before "main" counts as seen, and the injected script run at
// every page-load event with delivery once the page has finished loading.
#include "hooks.hpp"

#include "program_fixture.hpp"

namespace quvo {
namespace {
using ravik::PageLoadEvent;
using ravik::testing::write_file;

TEST(UpdateCheckWanted, UnlessTheExecutableLiesInAnAppStoreInstall) {
  // The folder name has to match as a whole component, in any case and with either separator:
  // "WINDOWSAPPS" counts, "WindowsApp" does not. An unknown executable path does not stop the
  // check.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true},
      {"/usr/bin/quvo3d", true},
      {"C:\\Program Files\\WindowsApps\\zarni3d\\quvo3d.exe", false},
      {"/opt/WINDOWSAPPS/quvo3d", false},
      {"/opt/WindowsApp/quvo3d", true},
  };
  for (const auto& [executable, wanted] : cases) EXPECT_EQ(update_check_wanted(executable), wanted) << *executable;
}

class HooksTest : public testing::ProgramTest {
 protected:
  // The callback counts instead of starting a real update check. It captures the fixture, so the
  // inputs must not outlive the test.
  SetupInputs inputs(std::vector<std::string> args, std::optional<std::string> executable = "/usr/bin/quvo3d") {
    return {std::move(args), std::move(executable), [this] { ++update_checks; }};
  }
  int update_checks = 0;
};

TEST_F(HooksTest, SetupStartsTheCheckAndOpensTheFirstProjectArgumentInMain) {
  write_file(dir / "first.ZARNI", "{\"objects\":[]}");
  write_file(dir / "second.zarni", "{}");
  // The first argument is the program itself and is skipped although it ends in .zarni; notes.txt
  // is passed over, and first.ZARNI wins over second.zarni.
  setup_app(*app, inputs({(dir / "quvo3d.zarni").string(), "notes.txt", (dir / "first.ZARNI").string(),
                          (dir / "second.zarni").string()}));
  // The file's read comes back as work posted to the main thread; until this runs, nothing has
  // been routed.
  host.run_posted();

  EXPECT_EQ(update_checks, 1);
  EXPECT_EQ(diagnostics, std::vector<std::string>{"UI_openfile: " + (dir / "first.ZARNI").string() + " -> Fenster main"});
  auto state = lock_open_file_state(*app);
  EXPECT_TRUE(state->main_ready());
  ASSERT_EQ(state->pending().size(), 1u);
  EXPECT_EQ(state->pending().at("main"), (OpenedFile{"first.ZARNI", "{\"objects\":[]}"}));
  // The page of "main" has not finished loading, so the file waits in pending() and no event is
  // sent yet.
  EXPECT_TRUE(host.events.empty());
}

TEST_F(HooksTest, SetupFromAnAppStoreInstallStillOpensTheFileAndMarksMain) {
  write_file(dir / "box.zarni", "{\"objects\":[]}");
  // The install place switches off the update check alone; the file and the mark on "main" do not
  // depend on it.
  setup_app(*app, inputs({"quvo3d", (dir / "box.zarni").string()}, "C:\\Program Files\\WindowsApps\\q.exe"));
  host.run_posted();
  EXPECT_EQ(update_checks, 0);
  auto state = lock_open_file_state(*app);
  EXPECT_TRUE(state->main_ready());
  EXPECT_TRUE(state->pending().contains("main"));
}

TEST_F(HooksTest, SetupWithoutMainLeavesItUnseen) {
  // Set-up marks "main" when its window exists, so the window has to go before the call.
  host.windows.clear();
  setup_app(*app, inputs({"quvo3d"}));
  EXPECT_FALSE(lock_open_file_state(*app)->main_ready());
}

TEST_F(HooksTest, EveryPageLoadEventRunsTheScriptAndAFinishedLoadDelivers) {
  write_file(dir / "box.zarni", "{\"objects\":[]}");
  setup_app(*app, inputs({"quvo3d", (dir / "box.zarni").string()}));
  host.run_posted();

  // Started runs the script but does not make the window ready, so the waiting file stays where it
  // is.
  on_page_load_handler(*app, "main", PageLoadEvent::Started);
  EXPECT_TRUE(host.events.empty());
  EXPECT_FALSE(lock_open_file_state(*app)->ready_labels().contains("main"));

  on_page_load_handler(*app, "main", PageLoadEvent::Finished);
  const std::string script = "main: " + std::string(injected_page_script());
  // One run for each of the two events so far.
  EXPECT_EQ(host.scripts, (std::vector<std::string>{script, script}));
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0], (ravik::testing::FakeHost::Event{"main", "quvo:open-file",
                                                              R"({"name":"box.zarni","text":"{\"objects\":[]}"})"}));
  EXPECT_TRUE(lock_open_file_state(*app)->ready_labels().contains("main"));

  // A reload finds nothing pending, because the first delivery took the file out.
  on_page_load_handler(*app, "main", PageLoadEvent::Finished);
  EXPECT_EQ(host.events.size(), 1u);
}

}  // namespace
}  // namespace quvo
