// The dispatcher's name matching and the sync commands: full screen, the opened-file hand-over and
// the Android commands of the desktop build.
#include "program_fixture.hpp"

namespace quvo {
namespace {

using Dispatcher = testing::ProgramTest;

// Near misses of real names: cut short, in other letter case, with a space before or after, or
// empty. The reply has to repeat the name unchanged, so the empty name gives "error: command  not
// found" with two spaces.
TEST_F(Dispatcher, DeclinesEveryNameThatIsNotExactlyACommand) {
  const char* names[] = {
      "maniquvo_ru",                     // 11 bytes
      "quvo_android_take_opened_file_",  // 30 bytes
      "quvo_export_re",                  // a length no command has
      "Quvo_take_opened_file",           // other letter case
      "quvo_read_file_chunK",            // 20 bytes, last byte differs
      " quvo_export_remove",
      "set_app_fullscreen ",
      "",
  };
  for (const char* name : names) {
    EXPECT_EQ(text(call(name)), std::string("error: command ") + name + " not found") << name;
  }
  // A loose match of "set_app_fullscreen " would have left a window call behind.
  EXPECT_TRUE(host.window_calls.empty());
}

// Switching on sends one request without asking for the state. Switching off asks first, then
// sends one request, or two where the window was in full screen. Arguments that are missing or not
// a boolean, the number 1 included, are refused before the window is touched.
TEST_F(Dispatcher, SetAppFullscreen) {
  struct Case {
    ravik::json body;
    bool starts_fullscreen;
    std::vector<std::string> calls;
    const char* reply;
  } cases[] = {
      {{{"enable", true}}, false, {"main set_fullscreen true"}, "null"},
      {{{"enable", false}}, false, {"main is_fullscreen", "main set_fullscreen false"}, "null"},
      {{{"enable", false}}, true,
       {"main is_fullscreen", "main set_fullscreen false", "main set_fullscreen false"}, "null"},
      {ravik::json::object(), false, {},
       "error: invalid args `enable` for command `set_app_fullscreen`: command set_app_fullscreen missing "
       "required key enable"},
      {{{"enable", "true"}}, false, {},
       "error: invalid args `enable` for command `set_app_fullscreen`: invalid type: string \"true\", expected a "
       "boolean"},
      {{{"enable", 1}}, false, {},
       "error: invalid args `enable` for command `set_app_fullscreen`: invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    // The host is shared by all cases, so the calls recorded by the case before have to go first.
    host.window_calls.clear();
    host.windows["main"].fullscreen = c.starts_fullscreen;
    EXPECT_EQ(text(call("set_app_fullscreen", c.body)), c.reply);
    EXPECT_EQ(host.window_calls, c.calls);
  }
}

// A failed state query is not passed on: the command goes on as for a window that is not in full
// screen, with a single request, and answers null. A failed request does reach the caller. The
// query error is still set in the second half but plays no part there, since switching on does not
// query.
TEST_F(Dispatcher, SetAppFullscreenFailures) {
  host.fullscreen_query_error = "no answer";
  EXPECT_EQ(text(call("set_app_fullscreen", {{"enable", false}})), "null");
  EXPECT_EQ(host.window_calls, (std::vector<std::string>{"main is_fullscreen", "main set_fullscreen false"}));
  host.fullscreen_request_error = "window is busy";
  EXPECT_EQ(text(call("set_app_fullscreen", {{"enable", true}})), "error: window is busy");
}

TEST_F(Dispatcher, TakeOpenedFileAnswersOnceAndMarksTheWindowReady) {
  // The locked state is a temporary here and is released at the end of the statement, before the
  // command below needs the same state.
  lock_open_file_state(*app)->store("doc-3", OpenedFile{"box.zarni", "{}"});
  EXPECT_EQ(text(call("quvo_take_opened_file", ravik::json::object(), "doc-3")), R"({"name":"box.zarni","text":"{}"})");
  // The first call took the file out, so the same window now gets null. "main" gets null too, as
  // nothing was stored under its label.
  EXPECT_EQ(text(call("quvo_take_opened_file", ravik::json::object(), "doc-3")), "null");
  EXPECT_EQ(text(call("quvo_take_opened_file", ravik::json::object(), "main")), "null");
  // Held until the end of the test, so it is taken only after the last command has run.
  auto state = lock_open_file_state(*app);
  EXPECT_TRUE(state->ready_labels().contains("doc-3"));
  EXPECT_TRUE(state->ready_labels().contains("main"));
  // Asking for a file records the label "main" as ready but does not set this separate flag.
  EXPECT_FALSE(state->main_ready());
}

// A file is stored for "main" first, so that the null from `quvo_android_take_opened_file` shows
// that the command leaves the desktop's waiting file alone; the count of one at the end confirms
// it.
TEST_F(Dispatcher, AndroidCommandsOfTheDesktopBuild) {
  lock_open_file_state(*app)->store("main", OpenedFile{"box.zarni", "{}"});
  const std::pair<const char*, ravik::json> calls[] = {
      {"android_toggle_split_screen", ravik::json::object()},
      {"android_app_to_background", ravik::json::object()},
      {"quvo_android_take_opened_file", ravik::json::object()},
      {"quvo_android_take_opened_file", {{"anything", 1}}},
      {"android_copy_file_to_uri", {{"src", "/etc/passwd"}, {"dest", "content://x"}}},
      {"android_copy_file_to_uri", {{"dest", "x"}}},
      {"android_copy_file_to_uri", {{"src", "x"}, {"dest", 5}}},
  };
  // Reply i belongs to call i, so both lists have to change together. Arguments are checked before
  // the plugin is looked for: a missing `src` or a numeric `dest` is reported as such, and only
  // the call with two valid strings gets as far as the missing plugin.
  const char* replies[] = {
      "false", "null", "null", "null", "error: QuvoAndroidPlugin nicht registriert",
      "error: invalid args `src` for command `android_copy_file_to_uri`: command android_copy_file_to_uri missing "
      "required key src",
      "error: invalid args `dest` for command `android_copy_file_to_uri`: invalid type: integer `5`, expected a string",
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(text(call(calls[i].first, calls[i].second)), replies[i]);
  EXPECT_EQ(lock_open_file_state(*app)->pending().size(), 1u);
  EXPECT_TRUE(host.window_calls.empty());
}

// The program is rebuilt without the `QuvoAndroid` state. Both commands then fail with an error
// about `state`, where with an empty handle they answer false and null.
TEST_F(Dispatcher, AndroidWindowCommandsNeedTheirState) {
  app = build_program(false);
  EXPECT_EQ(text(call("android_toggle_split_screen")),
            "error: invalid args `state` for command `android_toggle_split_screen`: state QuvoAndroid is not managed");
  EXPECT_EQ(text(call("android_app_to_background")),
            "error: invalid args `state` for command `android_app_to_background`: state QuvoAndroid is not managed");
}

// The free bytes of the disk under the pages' storage, as the system counts them for the user; a
// folder that is not known, or gone, is refused.
TEST_F(Dispatcher, StorageRoomIsTheFreeSpaceOfThePagesStorage) {
  // Three stages: no folder set, a folder set but not yet created, which passes on the system's
  // error, and an existing folder, which gives a number.
  EXPECT_EQ(text(call("quvo_storage_room")), "error: the folder of the pages' storage is not known");
  host.web_data_dir = dir / "web";
  EXPECT_EQ(text(call("quvo_storage_room")), "error: No such file or directory (os error 2)");
  std::filesystem::create_directories(dir / "web");
  const auto room = ravik::json::parse(text(call("quvo_storage_room")));
  ASSERT_TRUE(room.is_number_unsigned()) << room;
  // Other programs write on the same disk meanwhile.
  const double available = double(std::filesystem::space(dir / "web").available);
  // The two readings are taken one after the other, so they may differ by up to 256 MiB, which is
  // 268435456 bytes.
  EXPECT_NEAR(double(room.get<std::uint64_t>()), available, 256.0 * 1024 * 1024);
}

// Both names are 18 bytes long, so length alone cannot tell them apart. The empty call list shows
// that the full-screen command did not run in place of the removal.
TEST_F(Dispatcher, SameLengthNamesReachTheirOwnCommand) {
  // "quvo_export_remove" has the length of "set_app_fullscreen".
  EXPECT_EQ(text(call("quvo_export_remove", {{"path", (dir / "cache" / "zarni3d-export-1-a.tmp").string()}})), "null");
  EXPECT_TRUE(host.window_calls.empty());
}

}  // namespace
}  // namespace quvo
