// The shell's module calls as the page's bridge makes them: window calls on the calling window, the
// dialogs and what their picks open up, whole-file reads, writes and removals, and the directories.
#include <gtest/gtest.h>

#include <functional>

#include "fake_host.hpp"
#include "ravik/app.hpp"
#include "ravik/plugins.hpp"
#include "temp_dir.hpp"

namespace ravik {
namespace {
namespace fs = std::filesystem;
using testing::invoke_and_wait;
using testing::make_call;

// The bridge's encoding of a path header: every byte outside letters, digits and "/-._" as %XX.
std::string percent_encoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // The cast matters for bytes above 127: where char is signed they are negative, and
    // std::isalnum is undefined for such values.
    if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/-._").find(c) != std::string_view::npos) {
      out += c;
    } else {
      // Room for the percent sign, two hex digits and the terminating zero: a space becomes %20.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      out += buf;
    }
  }
  return out;
}

// Window, dialog and path calls are granted without a scope. The file calls refer to scope 1,
// which covers what lies under the cache and download folders, so a path elsewhere, such as in the
// tests' home folder, has to be opened up by a dialog first.
PermissionTables everything_granted() {
  PermissionTables t;
  for (const char* key : {"plugin:window|close", "plugin:window|minimize", "plugin:window|toggle_maximize",
                          "plugin:window|start_dragging", "plugin:window|is_fullscreen", "plugin:window|set_fullscreen",
                          "plugin:dialog|open", "plugin:dialog|save", "plugin:path|resolve_directory"}) {
    t.allowed[key] = {Grant{std::nullopt, {"*"}, {}}};
  }
  for (const char* key : {"plugin:fs|read_file", "plugin:fs|write_file", "plugin:fs|remove"}) {
    t.allowed[key] = {Grant{1, {"*"}, {}}};
  }
  t.scopes[1] = CommandScope{{json{{"path", "$APPCACHE/**"}}, json{{"path", "$DOWNLOAD/**"}}}, {}};
  return t;
}

// Runs the real application and its plugins against files in a temporary directory, with a fake
// host that supplies the folders and dialog answers and records the window calls.
class BuiltinCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "cache");
    fs::create_directories(dir / "downloads");
    // No scope covers this folder, so it stands for the places a page reaches just through a
    // dialog.
    fs::create_directories(dir / "home");
    host.cache_dir = dir / "cache";
    host.download_dir = dir / "downloads";
    host.windows["main"] = {"ZARNI3D tuvel"};
    // A second window, so that a call which wrongly went to main would show.
    host.windows["doc-0"] = {"ZARNI3D tuvel"};
    ShellSettings settings;
    settings.permissions = everything_granted();
    // Dialog and file calls come from the plugins added here; the window and path calls work
    // without one.
    app = Builder().plugin(dialog_plugin()).plugin(fs_plugin()).build(host, std::move(settings));
  }

  Reply call(std::string command, json body = json::object(), std::string window = "main") {
    return invoke_and_wait(*app, make_call(std::move(command), std::move(body), std::move(window)));
  }
  // A write as the bridge sends it; `path` is the header's (encoded) text.
  Reply write(const std::string& path, std::string_view content, json options = nullptr) {
    // The body is taken up by the file's bytes, so the path and the options travel as headers, the
    // options as JSON text. With null options the header is left out altogether.
    Call c;
    c.command = "plugin:fs|write_file";
    c.window = "main";
    c.payload = Bytes(content.begin(), content.end());
    c.headers["path"] = path;
    if (!options.is_null()) c.headers["options"] = options.dump();
    return invoke_and_wait(*app, std::move(c));
  }
  // Turns a reply into one comparable string. Errors and bytes get a prefix and JSON is dumped, so
  // a command without a result reads null and a text answer keeps its quotes.
  static std::string text(const Reply& r) {
    if (r.is_error()) return "error: " + r.error();
    if (r.is_bytes()) return "bytes: " + std::string(r.bytes().begin(), r.bytes().end());
    return r.value().dump();
  }

  // Members are destroyed in reverse order: the application goes first, while the host it was
  // built with and the directory still exist.
  testing::TempDir dir;
  testing::FakeHost host;
  std::unique_ptr<App> app;
};

// The page sends no window name in the body; the window that the call comes from decides, which is
// why minimize is recorded for doc-0 and the rest for main.
TEST_F(BuiltinCommands, WindowCallsActOnTheCallingWindow) {
  EXPECT_EQ(text(call("plugin:window|minimize", json::object(), "doc-0")), "null");
  EXPECT_EQ(text(call("plugin:window|toggle_maximize")), "null");
  EXPECT_EQ(text(call("plugin:window|start_dragging")), "null");
  EXPECT_EQ(text(call("plugin:window|is_fullscreen")), "false");
  EXPECT_EQ(text(call("plugin:window|set_fullscreen", {{"value", true}})), "null");
  // The value set a line earlier comes back, so the call reached the same window's state.
  EXPECT_EQ(text(call("plugin:window|is_fullscreen")), "true");
  EXPECT_EQ(host.window_calls,
            (std::vector<std::string>{"doc-0 minimize", "main toggle_maximize", "main start_dragging",
                                      "main is_fullscreen", "main set_fullscreen true", "main is_fullscreen"}));
  // A text is not taken for a boolean; the refusal has the same form as that of an application
  // command.
  EXPECT_EQ(text(call("plugin:window|set_fullscreen", {{"value", "yes"}})),
            "error: invalid args `value` for command `plugin:window|set_fullscreen`: invalid type: string \"yes\", "
            "expected a boolean");
}

TEST_F(BuiltinCommands, OpenedFilesBecomeReadableAndNothingElse) {
  const fs::path picked = dir / "home" / "box.zarni", other = dir / "home" / "other.zarni";
  testing::write_file(picked, "{\"objects\":[]}");
  testing::write_file(other, "x");
  // The refusal before the dialog shows that it is the pick, and not the scope, that makes the
  // later read possible.
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", picked.string()}})), "error: path not allowed: " + picked.string());

  // The outer result tells a failed dialog from one that was shown, and the optional tells a pick
  // from a cancelled dialog.
  host.open_answers.push_back(std::optional<std::vector<std::string>>({picked.string()}));
  Reply chosen = call("plugin:dialog|open",
                      json::parse(R"({"multiple": false, "filters": [{"name": ".zarni, .json", "extensions": ["zarni", "json"]}]})"));
  // With multiple set to false the answer is a single path and not a list of one.
  EXPECT_EQ(text(chosen), json(picked.string()).dump());
  ASSERT_EQ(host.open_requests.size(), 1u);
  EXPECT_EQ(host.open_requests[0].filters[0].extensions, (std::vector<std::string>{"zarni", "json"}));

  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", picked.string()}})), "bytes: {\"objects\":[]}");
  // The pick opens up that one file, so its neighbour in the same folder stays closed.
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", other.string()}})), "error: path not allowed: " + other.string());
  // A file picked for opening may be read but not written.
  EXPECT_EQ(text(write(picked.string(), "overwrite")), "error: path not allowed: " + picked.string());
}

// With multiple the answer is a list. A cancelled dialog gives null, which a page can tell from
// the error of a dialog that failed.
TEST_F(BuiltinCommands, OpenDialogAnswers) {
  host.open_answers.push_back(std::optional<std::vector<std::string>>({"/a/x.stl", "/a/y.stl"}));
  EXPECT_EQ(text(call("plugin:dialog|open", {{"multiple", true}})), R"(["/a/x.stl","/a/y.stl"])");
  host.open_answers.push_back(std::optional<std::vector<std::string>>());
  EXPECT_EQ(text(call("plugin:dialog|open")), "null");
  host.open_answers.push_back(fail("no display"));
  EXPECT_EQ(text(call("plugin:dialog|open")), "error: no display");
  // No answer is queued for this call: the malformed filter is refused for its form.
  EXPECT_EQ(text(call("plugin:dialog|open", {{"filters", "zarni"}})),
            "error: dialog option filters must be a list of {name, extensions}");
}

// A name typed without the filter's extension means the file with it: the answer names that file,
// and only that one becomes writable.
TEST_F(BuiltinCommands, SaveTargetIsTheChosenNameWithTheFilterExtension) {
  const fs::path chosen = dir / "home" / "model";
  host.save_answers.push_back(std::optional<std::string>(chosen.string()));
  Reply reply = call("plugin:dialog|save",
                     json::parse(R"({"defaultPath": "model.STL", "filters": [{"name": "STL-Datei", "extensions": ["stl"]}]})"));
  EXPECT_EQ(text(reply), json(chosen.string() + ".stl").dump());
  // The suggested name reaches the host as the page wrote it, capitals included.
  EXPECT_EQ(host.save_requests[0].default_path, "model.STL");

  EXPECT_EQ(text(write(chosen.string() + ".stl", "solid")), "null");
  EXPECT_EQ(testing::read_file(chosen.string() + ".stl"), "solid");
  // The name as typed stays closed, since the answer named model.stl and the right to write goes
  // with that path. The same holds for model.exe.
  EXPECT_EQ(text(write(chosen.string(), "plain")), "error: path not allowed: " + chosen.string());
  EXPECT_EQ(text(write(chosen.string() + ".exe", "x")), "error: path not allowed: " + chosen.string() + ".exe");
  // The reverse of the open dialog: a save target may be written but not read back.
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", chosen.string() + ".stl"}})),
            "error: path not allowed: " + chosen.string() + ".stl");

  // The extension is compared without regard to case, so Teil.STL is kept and does not become
  // Teil.STL.stl.
  const fs::path with_extension = dir / "home" / "Teil.STL";
  host.save_answers.push_back(std::optional<std::string>(with_extension.string()));
  EXPECT_EQ(text(call("plugin:dialog|save", json::parse(R"({"filters": [{"name": "STL-Datei", "extensions": ["stl"]}]})"))),
            json(with_extension.string()).dump());
  // Without a filter there is no extension to add, and the name stays as chosen.
  const fs::path plain = dir / "home" / "notes";
  host.save_answers.push_back(std::optional<std::string>(plain.string()));
  EXPECT_EQ(text(call("plugin:dialog|save")), json(plain.string()).dump());

  host.save_answers.push_back(std::optional<std::string>());
  EXPECT_EQ(text(call("plugin:dialog|save")), "null");
}

// The fall-back of a failed save: a write with `freeName` into the download folder takes a free
// name and says which; it replaces neither the user's files nor the page's own.
TEST_F(BuiltinCommands, AWriteUnderAFreeNameReplacesNothing) {
  const json free_download = {{"baseDir", int(BaseDirectory::Download)}, {"freeName", true}};
  const fs::path folder = dir / "downloads";
  testing::write_file(folder / "box.zarni", "the user's");
  // The number goes before the extension. The next write gets (2), because (1) is now taken, even
  // though the page itself wrote that file. The answer is the full path and not null, as the page
  // can't know the name otherwise.
  EXPECT_EQ(text(write("box.zarni", "first", free_download)), json((folder / "box (1).zarni").string()).dump());
  EXPECT_EQ(text(write("box.zarni", "second", free_download)), json((folder / "box (2).zarni").string()).dump());
  // A name that is not in use is taken as it is, without a number.
  EXPECT_EQ(text(write("neu.stl", "third", free_download)), json((folder / "neu.stl").string()).dump());
  EXPECT_EQ(testing::read_file(folder / "box.zarni"), "the user's");
  EXPECT_EQ(testing::read_file(folder / "box (1).zarni"), "first");
  EXPECT_EQ(testing::read_file(folder / "box (2).zarni"), "second");
  // What it wrote is the page's own, as any other write there.
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", "box (2).zarni"}, {"options", {{"baseDir", 2}}}})), "bytes: second");
  // Looking for a free name does not loosen the scope: a path that leaves the folder is refused,
  // and so is an absolute one.
  EXPECT_EQ(text(write("../escape", "x", free_download)), "error: path not allowed: " + (folder / "../escape").string());
  EXPECT_EQ(text(write("/etc/x", "x", free_download)), "error: path not allowed: /etc/x");
  // Where ../escape would have landed; the refusal must come before anything is written.
  EXPECT_FALSE(fs::exists(dir / "escape"));
}

TEST_F(BuiltinCommands, DownloadAndCacheFoldersTakeWholeFiles) {
  const json download = {{"baseDir", int(BaseDirectory::Download)}};
  EXPECT_EQ(text(write("a_b.zarni", "{}", download)), "null");
  EXPECT_EQ(testing::read_file(dir / "downloads" / "a_b.zarni"), "{}");
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", "a_b.zarni"}, {"options", download}})), "bytes: {}");
  // The refusal shows the path joined to the base folder with its dots still in it.
  EXPECT_EQ(text(write("../escape", "x", download)), "error: path not allowed: " + (dir / "downloads" / "../escape").string());
  // An absolute path is not placed under the base directory but judged as it stands.
  EXPECT_EQ(text(write("/etc/x", "x", download)), "error: path not allowed: /etc/x");
  // An unknown number is an error of its own and does not fall back to some default folder.
  EXPECT_EQ(text(write("x", "x", {{"baseDir", 9}})), "error: unknown base directory 9");

  // The space and the percent sign make the encoding matter: the header carries
  // with%20space%20%25.tmp, and the file must appear under the decoded name. The remove below
  // sends its path in the JSON body, where it is not encoded.
  const std::string in_cache = (dir / "cache" / "with space %.tmp").string();
  EXPECT_EQ(text(write(percent_encoded(in_cache), "cached")), "null");
  EXPECT_EQ(testing::read_file(in_cache), "cached");
  EXPECT_EQ(text(call("plugin:fs|remove", {{"path", in_cache}})), "null");
  EXPECT_FALSE(fs::exists(in_cache));
  // This file was never made, yet the answer is that the path is not allowed, so nothing is said
  // about whether it exists.
  EXPECT_EQ(text(call("plugin:fs|remove", {{"path", (dir / "home" / "x").string()}})),
            "error: path not allowed: " + (dir / "home" / "x").string());
}

// The page's calls on the download folder, as a user's earlier downloads lie there: a new file can be
// made and then read, replaced and removed; a file the page did not write in this run is neither
// read nor replaced nor removed.
TEST_F(BuiltinCommands, TheDownloadFolderKeepsEveryoneElsesFiles) {
  const json download = {{"baseDir", int(BaseDirectory::Download)}};
  const fs::path folder = dir / "downloads";
  // Written straight to disk and not through the application, which is what makes it someone
  // else's file.
  testing::write_file(folder / "report.pdf", "the user's");
  auto refused = [&](const std::string& name) { return "error: path not allowed: " + (folder / name).string(); };
  struct Step {
    const char* what;
    // Kept as a function so that the call is made when the loop reaches the step, not while the
    // table is being built.
    std::function<Reply()> call;
    std::string answer;
  };
  // The steps build on one another and must stay in this order. Removing its own file also ends
  // the page's claim to the name: reading it is then refused as not allowed, not reported as
  // missing, while a new file may be made there.
  const Step steps[] = {
      {"new file", [&] { return write("model.stl", "v1", download); }, "null"},
      {"own file read", [&] { return call("plugin:fs|read_file", {{"path", "model.stl"}, {"options", download}}); }, "bytes: v1"},
      {"own file replaced", [&] { return write("model.stl", "v2", download); }, "null"},
      {"foreign file replaced", [&] { return write("report.pdf", "ours", download); }, refused("report.pdf")},
      {"foreign file read", [&] { return call("plugin:fs|read_file", {{"path", "report.pdf"}, {"options", download}}); },
       refused("report.pdf")},
      {"foreign file removed", [&] { return call("plugin:fs|remove", {{"path", (folder / "report.pdf").string()}}); },
       refused("report.pdf")},
      {"own file removed", [&] { return call("plugin:fs|remove", {{"path", "model.stl"}, {"options", download}}); }, "null"},
      {"removed file read", [&] { return call("plugin:fs|read_file", {{"path", "model.stl"}, {"options", download}}); },
       refused("model.stl")},
      {"removed name made anew", [&] { return write("model.stl", "v3", download); }, "null"},
  };
  for (const Step& step : steps) EXPECT_EQ(text(step.call()), step.answer) << step.what;
  EXPECT_EQ(testing::read_file(folder / "report.pdf"), "the user's");
  EXPECT_EQ(testing::read_file(folder / "model.stl"), "v3");
  // A later run is another run: what this one wrote is no longer its own.
  ShellSettings settings;
  settings.permissions = everything_granted();
  // A new application on the same host and folders starts without any record of earlier writes.
  // The file plugin is enough, since no dialog follows.
  app = Builder().plugin(fs_plugin()).build(host, std::move(settings));
  // The file is there and this run did not write it, so it now counts as someone else's, and v3
  // must survive.
  EXPECT_EQ(text(write("model.stl", "v4", download)), refused("model.stl"));
  EXPECT_EQ(testing::read_file(folder / "model.stl"), "v3");
}

// The missing file lies within the cache scope, so the read is tried and the system's own error
// comes through with its number.
TEST_F(BuiltinCommands, FileCallFailuresAreReported) {
  const std::string missing = (dir / "cache" / "missing").string();
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", missing}})),
            "error: failed to read " + missing + ": No such file or directory (os error 2)");
  // The cache pattern covers what lies below the folder but not the folder itself, even with a
  // slash at the end.
  EXPECT_EQ(text(call("plugin:fs|read_file", {{"path", (dir / "cache").string() + "/"}})),
            "error: path not allowed: " + (dir / "cache").string() + "/");
  // The body is proper bytes, so it is the absent path header alone that leads to the refusal.
  Call no_header = make_call("plugin:fs|write_file");
  no_header.payload = Bytes{1};
  EXPECT_EQ(text(invoke_and_wait(*app, no_header)),
            "error: write_file expects the file's bytes as the body and its path in the header path");
}

// The number 1 stands for the cache folder and 2 for the downloads. A number outside the list and
// a known folder that the host can't supply give different errors.
TEST_F(BuiltinCommands, ResolveDirectory) {
  EXPECT_EQ(text(call("plugin:path|resolve_directory", {{"directory", 1}})), json((dir / "cache").string()).dump());
  EXPECT_EQ(text(call("plugin:path|resolve_directory", {{"directory", 2}})), json((dir / "downloads").string()).dump());
  EXPECT_EQ(text(call("plugin:path|resolve_directory", {{"directory", 3}})), "error: unknown base directory 3");
  // Clearing the folder after the application was built still changes the answer, so the host is
  // asked at the time of the call.
  host.cache_dir.reset();
  EXPECT_EQ(text(call("plugin:path|resolve_directory", {{"directory", 1}})), "error: base directory not available");
}

}  // namespace
}  // namespace ravik
