// Opened files: a launch's file and what "main" is told of it, the window choice, document windows,
// exactly-once hand-over in every order, files that cannot be read or delivered, and second launches.
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "program_fixture.hpp"

namespace quvo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ravik::testing::write_file;

TEST(OpenedFileJson, CompactWithNameBeforeText) {
  EXPECT_EQ(opened_file_to_json(std::nullopt), "null");
  // The text is itself JSON, so its quotes, backslash and line break are escaped once more, and
  // name comes before text.
  EXPECT_EQ(opened_file_to_json(OpenedFile{"box.zarni", "{\"a\":\"\\\"\n\"}"}),
            R"({"name":"box.zarni","text":"{\"a\":\"\\\"\n\"}"})");
  EXPECT_EQ(serialize_opened_file(OpenedFile{"ä.zarni", "\t\x01"}), R"({"name":"ä.zarni","text":"\t\u0001"})");
}

TEST(ZarniExtension, ByTheLastComponentInAnyCase) {
  // ".zarni" alone is a name with a leading dot and has no extension. In "dir.zarni/file" the
  // folder's ending does not count, while the slash at the end of "box.zarni/" is ignored.
  const std::pair<const char*, bool> cases[] = {
      {"/home/u/box.zarni", true}, {"box.ZARNI", true},       {"C:/x/Box.Zarni", true}, {"a.b.zarni", true},
      {"box.zarni.bak", false},    {"/home/u/.zarni", false}, {"zarni", false},         {"box.zarn", false},
      {"dir.zarni/file", false},   {"..", false},             {"", false},              {"box.zarni/", true},
  };
  for (const auto& [path, qualifies] : cases) EXPECT_EQ(has_zarni_extension(path), qualifies) << path;
}

TEST(LaunchFile, TheFirstProjectArgumentAndWhatMainIsToldOfIt) {
  using Args = std::vector<std::string>;
  const std::string none = "window.QUVO3D_noHandedFile = true;\n";
  // Each case holds the arguments, the window label, the expected file and the expected start
  // script. The script tells "main" that no file is coming, so it is empty as soon as there is
  // one, and it is empty for document windows in either case. An empty argument list is handled
  // like one without a file.
  const std::tuple<Args, std::string_view, std::optional<std::string>, std::string> cases[] = {
      {{"zarni3d"}, "main", std::nullopt, none},
      {{"zarni3d", "notes.txt", "--flag"}, "main", std::nullopt, none},
      {{"box.zarni"}, "main", std::nullopt, none},  // the executable itself does not count
      {{"zarni3d", "a.txt", "b.ZARNI", "c.zarni"}, "main", "b.ZARNI", ""},
      {{"zarni3d"}, "doc-0", std::nullopt, ""},
      {{"zarni3d", "c.zarni"}, "doc-3", "c.zarni", ""},
      {{}, "main", std::nullopt, none},
  };
  for (const auto& [args, label, file, script] : cases) {
    EXPECT_EQ(launch_file_argument(args), file) << ::testing::PrintToString(args);
    EXPECT_EQ(window_start_script(args, label), script) << ::testing::PrintToString(args) << " " << label;
  }
}

TEST(OpenFileStateRouting, ChoosesMainOnceThenDocumentWindows) {
  // Routing gets the time as an argument, so the test picks its own moments and does not have to
  // wait.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  struct Step {
    bool main_exists;
    std::chrono::milliseconds at;
    const char* target;
  };
  // "main" is given out once, even while its window does not exist yet; each later file gets the
  // next document number. In the second scenario the claim made at 0 ms still holds at 5000 ms,
  // when the window has appeared.
  const std::vector<std::vector<Step>> scenarios = {
      {{true, 0ms, "main"}, {true, 1ms, "doc-0"}, {true, 2ms, "doc-1"}},
      {{false, 0ms, "main"}, {false, 4900ms, "doc-0"}, {true, 5000ms, "doc-1"}},
      {{false, 0ms, "main"}, {false, 0ms, "doc-0"}},
  };
  for (const auto& steps : scenarios) {
    // A fresh state for each scenario, because the claim on "main" and the document numbers are
    // kept in it.
    OpenFileState state;
    for (const Step& s : steps) EXPECT_EQ(state.route(s.main_exists, t0 + s.at), s.target);
    EXPECT_TRUE(state.main_claimed());
  }
  OpenFileState seen;
  // Once "main" has been seen, a missing window means that it was closed and not that it is still
  // to come, so even the first file goes to a document window.
  seen.mark_main_seen();
  EXPECT_EQ(seen.route(false, t0), "doc-0");
}

TEST(OpenFileStateRouting, GraceCountsWholeSeconds) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  // The elapsed time is cut to whole seconds before it is compared: 4900 ms count as 4 and are
  // within the grace, 5000 ms count as 5 and are not.
  const std::pair<std::chrono::milliseconds, bool> cases[] = {{0ms, true}, {4000ms, true}, {4900ms, true},
                                                              {5000ms, false}, {60000ms, false}};
  for (const auto& [elapsed, within] : cases) {
    EXPECT_EQ(within_open_grace(t0, t0 + elapsed), within) << elapsed.count();
  }
}

// Reads end in any order; the files go to their windows in the order they were asked for.
TEST(OpenFileStateArrivals, RouteInRequestOrder) {
  OpenFileState state;
  // The tickets fix the order of the requests; the initialisers in one declaration run from left
  // to right.
  const std::uint64_t first = state.take_ticket(), second = state.take_ticket(), third = state.take_ticket();
  auto paths = [](const std::vector<FileRead>& reads) {
    std::vector<std::string> out;
    for (const FileRead& r : reads) out.push_back(r.path);
    return out;
  };
  // Two earlier tickets are still open, so this read is held back and the call returns nothing.
  EXPECT_TRUE(state.arrive(third, {"c", {"{}"}}).empty());
  // A refused read takes its turn like the others; if it were dropped, the tickets behind it would
  // wait for ever.
  EXPECT_TRUE(state.arrive(second, {"b", {{}, Unopenable{"weg", "gone"}}}).empty());
  // The first ticket closes the gap, and this one call returns all three reads in the order of
  // their requests.
  EXPECT_EQ(paths(state.arrive(first, {"a", {"{}"}})), (std::vector<std::string>{"a", "b", "c"}));
  // No earlier ticket is open any more, so the read comes straight back.
  EXPECT_EQ(paths(state.arrive(state.take_ticket(), {"d", {"{}"}})), std::vector<std::string>{"d"});
}

class OpenFileTest : public testing::ProgramTest {
 protected:
  // The default text is the least that the project check accepts, an object with an "objects"
  // list. The file is written at once, and writing the same name again replaces it.
  std::string project(const std::string& name, const std::string& text = "{\"objects\":[]}") {
    const fs::path path = dir / name;
    write_file(path, text);
    return path.string();
  }
  // Asks to open `path` and lets its read come back to the main thread.
  void open(const std::string& path) {
    open_file_request(*app, path);
    host.run_posted();
  }
  // Returns copies, so a result keeps its content when the host records more events or is cleared.
  std::vector<ravik::testing::FakeHost::Event> opened_events() const {
    std::vector<ravik::testing::FakeHost::Event> out;
    for (const auto& e : host.events) if (e.event == "quvo:open-file") out.push_back(e);
    return out;
  }
};

TEST_F(OpenFileTest, FirstFileGoesToMainAndWaitsForItsPage) {
  // The window is known, but its page has not loaded: the file is routed to "main" and has to wait
  // there.
  note_main_window_present(*app);
  const std::string path = project("box.zarni");
  open(path);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(diagnostics, (std::vector<std::string>{"UI_openfile: " + path + " -> Fenster main"}));
  page_finished_loading(*app, "main");
  EXPECT_EQ(host.events, (std::vector<ravik::testing::FakeHost::Event>{
                             {"main", "quvo:open-file", R"({"name":"box.zarni","text":"{\"objects\":[]}"})"}}));
  // The delivery emptied the pending entry, so a second load sends nothing.
  page_finished_loading(*app, "main");
  EXPECT_EQ(host.events.size(), 1u);
}

TEST_F(OpenFileTest, LaterFilesOpenDocumentWindowsWithTheTitleOfMain) {
  page_finished_loading(*app, "main");
  open(project("a.zarni"));
  // The title is changed after the first file so that the check below shows a document window
  // taking the title "main" has at that moment.
  host.windows["main"].title = "ZARNI3D tuvel - a";
  open(project("b.zarni"));
  open(project("c.Zarni"));
  ASSERT_EQ(host.created.size(), 2u);
  const ravik::NewWindow& doc = host.created[0];
  EXPECT_EQ(doc.label, "doc-0");
  EXPECT_EQ(doc.title, "ZARNI3D tuvel - a");
  EXPECT_EQ(doc.url, "index.html");
  EXPECT_EQ(std::make_tuple(doc.width, doc.height, doc.resizable, doc.decorations, doc.https_scheme),
            std::make_tuple(1440.0, 900.0, true, false, true));
  EXPECT_EQ(host.created[1].label, "doc-1");
  EXPECT_EQ(opened_events().size(), 1u);  // only "main" is ready so far
  // The second document window finishes first and must get its own file, c.Zarni, while b.zarni
  // goes on waiting for doc-0.
  page_finished_loading(*app, "doc-1");
  ASSERT_EQ(opened_events().size(), 2u);
  EXPECT_EQ(opened_events()[1].label, "doc-1");
  EXPECT_EQ(ravik::json::parse(opened_events()[1].payload)["name"], "c.Zarni");
}

TEST_F(OpenFileTest, DocumentTitleFallsBackWhenMainIsGone) {
  page_finished_loading(*app, "main");
  // "main" was seen before it went, so the file does not wait for it but opens doc-0, with the
  // fixed title, as there is no window to copy one from.
  host.windows.erase("main");
  open(project("a.zarni"));
  ASSERT_EQ(host.created.size(), 1u);
  EXPECT_EQ(host.created[0].label, "doc-0");
  EXPECT_EQ(host.created[0].title, "ZARNI3D");
}

TEST_F(OpenFileTest, LabelNumbersSurviveAFailedWindow) {
  page_finished_loading(*app, "main");
  open(project("first.zarni"));
  // The host refuses this one window, so the file has been routed to doc-0 and then has nowhere to
  // go.
  host.failing_create.insert("doc-0");
  const std::string lost = project("second.zarni");
  open(lost);
  EXPECT_EQ(diagnostics.back(), "UI_openfile: Fenster doc-0 nicht anlegbar: window system refused doc-0");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].title, "ZARNI3D tuvel");
  EXPECT_EQ(host.messages[0].text, "\"" + lost + "\" konnte nicht geoeffnet werden: Es konnte kein Fenster dafür geöffnet werden.");
  // The entry must go with the failed window, or the file would wait under a label whose page
  // never loads.
  EXPECT_FALSE(lock_open_file_state(*app)->pending().contains("doc-0"));
  // The number 0 stays used after the failure, so the next window is doc-1 and no label is given
  // out twice.
  open(project("third.zarni"));
  EXPECT_EQ(host.created.back().label, "doc-1");
}

// Every order of opening, the page's load and the page's own request hands the file over exactly once.
TEST_F(OpenFileTest, ExactlyOnceInEveryOrder) {
  enum Step { Open, Loaded, Take, TakeAgain };
  // next_permutation reaches all 24 orders only from the sorted one, so this list must follow the
  // order of the enum.
  std::vector<Step> order = {Open, Loaded, Take, TakeAgain};
  const std::string path = project("box.zarni");
  do {
    SCOPED_TRACE(::testing::PrintToString(order));
    host.events.clear();
    host.windows.erase("doc-0");
    // Each order starts with new program state. The host lives on, which is why its events and the
    // doc-0 window are cleared by hand above.
    app = build_program();
    note_main_window_present(*app);
    open(project("main.zarni"));  // "main" has its file; box.zarni goes to doc-0
    page_finished_loading(*app, "main");
    // Drops the event for main.zarni, so that the count below holds deliveries of box.zarni alone.
    host.events.clear();
    int handed_over = 0;
    for (Step step : order) {
      if (step == Open) open(path);
      // doc-0 comes into being when the file is opened; a page cannot finish loading in a window
      // that does not exist.
      if (step == Loaded && host.window_exists("doc-0")) page_finished_loading(*app, "doc-0");
      if (step == Take || step == TakeAgain) {
        // The label says which window's page is asking; without it the request would not be for
        // doc-0's file.
        auto reply = call("quvo_take_opened_file", ravik::json::object(), "doc-0");
        if (reply.json_text() != "null") {
          EXPECT_EQ(reply.json_text(), R"({"name":"box.zarni","text":"{\"objects\":[]}"})");
          ++handed_over;
        }
      }
    }
    // Adds the deliveries by event to those by request. When Open comes last, the load was skipped
    // and both requests got "null", so the total reaches 1 only because an early request already
    // counts as a ready page and the file is then sent as an event.
    handed_over += int(opened_events().size());
    // Loading before the window exists does nothing; the file then waits for the page's request.
    EXPECT_EQ(handed_over, 1);
    EXPECT_TRUE(lock_open_file_state(*app)->pending().empty());
  } while (std::next_permutation(order.begin(), order.end()));
}

// The page's own readers drop a leading byte-order mark; the shell hands over the same text.
TEST_F(OpenFileTest, ALeadingByteOrderMarkIsDropped) {
  // Only a mark at the very start is dropped; the same three bytes inside a string belong to the
  // project and stay.
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF{\"objects\":[]}", "{\"objects\":[]}"},
      {"{\"name\":\"\xEF\xBB\xBF\",\"objects\":[]}", "{\"name\":\"\xEF\xBB\xBF\",\"objects\":[]}"},
  };
  for (const auto& [content, text] : cases) {
    const HandedProject read = read_handed_project(project("bom.zarni", content));
    EXPECT_FALSE(read.refused.has_value());
    EXPECT_EQ(read.text, text);
  }
  // A second mark is no longer white space before the project.
  EXPECT_TRUE(read_handed_project(project("bom.zarni", "\xEF\xBB\xBF\xEF\xBB\xBF{\"objects\":[]}")).refused);
  page_finished_loading(*app, "main");
  // The same through the whole path, up to the payload that the page receives.
  open(project("box.zarni", "\xEF\xBB\xBF{\"objects\":[]}"));
  ASSERT_EQ(opened_events().size(), 1u);
  EXPECT_EQ(opened_events()[0].payload, R"({"name":"box.zarni","text":"{\"objects\":[]}"})");
}

TEST_F(OpenFileTest, AFileWhoseEventFailsWaitsForThePagesRequest) {
  const std::string path = project("box.zarni");
  page_finished_loading(*app, "main");
  // The page is ready but the event fails, so the file must go back to waiting instead of being
  // lost.
  host.failing_emit.insert("main");
  open(path);
  EXPECT_EQ(diagnostics.back(), "UI_openfile: Zustellung an main fehlgeschlagen: page of main gone");
  EXPECT_EQ(lock_open_file_state(*app)->pending().size(), 1u);
  host.failing_emit.clear();
  EXPECT_EQ(text(call("quvo_take_opened_file")), R"({"name":"box.zarni","text":"{\"objects\":[]}"})");
  // The first request took the file out, so the second finds nothing.
  EXPECT_EQ(text(call("quvo_take_opened_file")), "null");
  EXPECT_TRUE(host.events.empty());
}

// Whatever cannot be opened is refused before it is routed: with "main" holding a file already, no
// document window opens, nothing waits and nothing is claimed; the message says why in plain words
// over "main", and standard error has the system's or the parser's own text.
TEST_F(OpenFileTest, FilesThatCannotBeOpenedLeaveEveryWindowAsItWas) {
  page_finished_loading(*app, "main");
  open(project("first.zarni"));
  ASSERT_EQ(opened_events().size(), 1u);
  diagnostics.clear();

  const std::string missing = (dir / "missing.zarni").string();
  const std::string folder = (dir / "folder.zarni").string();
  fs::create_directory(folder);
  // A FIFO without a writer would block its reader for ever, a device like /dev/zero never ends:
  // neither is opened.
  const std::string fifo = (dir / "fifo.zarni").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = (dir / "zero.zarni").string();
  fs::create_symlink("/dev/zero", device);
  // The detail is the raw text for the diagnostics, the reason the plain sentence for the message
  // box.
  struct Case {
    std::string path;
    std::string detail;
    std::string reason;
  };
  // The project() entries write their files while the array is built. The byte \xff in
  // latin1.zarni is at index 10, behind the ten bytes up to and including x. cut.zarni has 37
  // characters, so the parser reports the end of the input at column 38.
  const Case cases[] = {
      {missing, "No such file or directory (os error 2)", "Die Datei wurde nicht gefunden."},
      {folder, "Is a directory (os error 21)", "Das ist ein Ordner, keine Datei."},
      {fifo, "not a regular file", "Das ist keine gewöhnliche Datei."},
      {device, "not a regular file", "Das ist keine gewöhnliche Datei."},
      {project("empty.zarni", ""), "empty", "Die Datei ist leer."},
      {project("latin1.zarni", "{\"name\":\"x\xff\"}"), "invalid utf-8 sequence of 1 bytes from index 10",
       "Die Datei enthält keinen Text."},
      {project("cut.zarni", "{\"name\":\"Haus\",\"objects\":[{\"type\":\"cu"),
       "[json.exception.parse_error.101] parse error at line 1, column 38: syntax error while parsing value - invalid "
       "string: missing closing quote; last read: '\"cu'",
       "Die Datei ist abgeschnitten oder beschädigt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared for each case, so that the exact comparison below sees this file's line and message
    // alone.
    diagnostics.clear();
    host.messages.clear();
    open(c.path);
    EXPECT_EQ(diagnostics, (std::vector<std::string>{"UI_openfile: " + c.path + " nicht lesbar: " + c.detail}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "ZARNI3D tuvel");
    EXPECT_EQ(host.messages[0].text, "\"" + c.path + "\" konnte nicht geoeffnet werden: " + c.reason);
  }
  EXPECT_TRUE(host.created.empty());
  EXPECT_EQ(opened_events().size(), 1u);
  // The state is locked from here to the end of the test, so it is taken after the last open(),
  // which needs the state itself.
  auto state = lock_open_file_state(*app);
  EXPECT_TRUE(state->pending().empty());
  // Still 0: a refused file does not use up a document number either.
  EXPECT_EQ(state->next_doc(), 0u);
  EXPECT_TRUE(host.window_calls.empty());
}

TEST_F(OpenFileTest, AFileRefusedAtTheStartLeavesMainFreeForTheNextOne) {
  note_main_window_present(*app);
  open(project("leer.zarni", "  \n"));
  // The refusal comes before the routing, so "main" is still free and box.zarni below goes there
  // and not to a document window.
  EXPECT_FALSE(lock_open_file_state(*app)->main_claimed());
  open(project("box.zarni"));
  EXPECT_EQ(diagnostics.back(), "UI_openfile: " + (dir / "box.zarni").string() + " -> Fenster main");
  EXPECT_TRUE(host.created.empty());
}

TEST_F(OpenFileTest, OtherExtensionsAreIgnoredSilently) {
  // The content is a valid project, so the ending .bak is the one thing that keeps it from being
  // opened.
  open_file_request(*app, project("box.zarni.bak"));
  EXPECT_TRUE(diagnostics.empty());
  EXPECT_FALSE(lock_open_file_state(*app)->main_claimed());
}

TEST_F(OpenFileTest, SecondLaunchOpensItsFirstProjectBelowItsWorkingDirectory) {
  fs::create_directories(dir / "work");
  write_file(dir / "work" / "rel.zarni", "{\"objects\":[]}");
  write_file(dir / "work" / "other.zarni", "{\"objects\":[]}");
  // The relative name is resolved against the second launch's own working directory, which is
  // handed over with its arguments. The program name and the flag are passed over, and other.zarni
  // is not opened, since the first project wins.
  on_second_instance(*app, {"/usr/bin/zarni3d", "--flag", "rel.zarni", "other.zarni"}, (dir / "work").string());
  host.run_posted();
  EXPECT_EQ(diagnostics, (std::vector<std::string>{"UI_openfile: " + (dir / "work" / "rel.zarni").string() +
                                                   " -> Fenster main"}));
  // "main" is not brought forward here; that happens when a second launch names no project.
  EXPECT_TRUE(host.window_calls.empty());
  EXPECT_EQ(lock_open_file_state(*app)->pending().at("main").name, "rel.zarni");
}

TEST_F(OpenFileTest, SecondLaunchWithoutProjectBringsMainForward) {
  on_second_instance(*app, {"/usr/bin/zarni3d", "notes.txt"}, dir.path().string());
  // The order counts: the window is restored and shown before it gets the focus.
  EXPECT_EQ(host.window_calls, (std::vector<std::string>{"main unminimize", "main show", "main focus"}));
  host.windows.erase("main");
  host.window_calls.clear();
  // Without "main" there is no window to bring forward, and the call does nothing.
  on_second_instance(*app, {"/usr/bin/zarni3d"}, "");
  EXPECT_TRUE(host.window_calls.empty());
}

}  // namespace
}  // namespace quvo
