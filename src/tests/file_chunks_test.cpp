// The chunk commands through the dispatcher: reads at every position with the 1 MiB cap, writes and
// their base64 faults, removals, argument refusals, and the refusal of every path that is not an
// export temporary file in the cache folder.
#include "program_fixture.hpp"
#include "ravik/base64.hpp"

namespace quvo {
namespace {
namespace fs = std::filesystem;
using ravik::json;
using ravik::testing::read_file;
using ravik::testing::write_file;

// The helpers send each request through call(), so argument parsing, the path check and the file
// access are tested together, and a test checks the reply exactly as the page would get it.
class FileChunks : public testing::ProgramTest {
 protected:
  // Builds a path that the path check accepts: directly in the cache folder, with the export
  // prefix and the .tmp ending. It creates nothing, so a test that needs the file has to write it
  // first.
  std::string temp(const std::string& tag) { return (dir / "cache" / ("zarni3d-export-" + tag + ".tmp")).string(); }
  ravik::Reply read(const std::string& path, std::uint64_t offset, std::uint64_t len) {
    return call("quvo_read_file_chunk", {{"path", path}, {"offset", offset}, {"len", len}});
  }
  // The offset is taken as json so that a signed literal and an unsigned one above the signed
  // range both keep their number type on the way to the command.
  ravik::Reply write(const std::string& path, json offset, const std::string& data) {
    return call("quvo_export_write_chunk", {{"path", path}, {"offset", offset}, {"dataB64", data}});
  }
  static std::string b64(std::string_view s) {
    return ravik::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  }
};

TEST_F(FileChunks, ReadsAtEveryPosition) {
  const std::string path = temp("read");
  write_file(path, "0123456789");
  // The file holds 10 bytes. Offset 8 with length 4 leaves two bytes, so the reply is the short
  // "89"; offset 10 is exactly the end and 500 lies past it, and both give an empty string, not an
  // error.
  const std::tuple<std::uint64_t, std::uint64_t, std::string> cases[] = {
      {0, 4, "0123"}, {3, 4, "3456"}, {8, 4, "89"}, {9, 4, "9"}, {10, 4, ""}, {500, 4, ""}, {2, 0, ""}, {0, 100, "0123456789"},
  };
  for (const auto& [offset, len, expected] : cases) {
    // The expected side is dumped as JSON because text() gives the reply in its JSON form, with
    // the quotes around the base64.
    EXPECT_EQ(text(read(path, offset, len)), json(b64(expected)).dump()) << offset << "+" << len;
  }
  EXPECT_EQ(read(path, 8, 4).value(), "ODk=");  // two bytes: one "="
  EXPECT_EQ(read(path, 9, 4).value(), "OQ==");  // one byte: "=="
}

TEST_F(FileChunks, AReadNeverReturnsMoreThanOneMebibyte) {
  const std::string path = temp("big");
  // The file is 4096 bytes longer than the cap, so a reply of cap size comes from the cap and not
  // from the end of the file.
  write_file(path, std::string(1048576 + 4096, 'x'));
  // 1048576 bytes are 349525 full groups of three and one byte over, so 349526 groups of four
  // characters: 1398104.
  EXPECT_EQ(read(path, 0, 5000000).value().get<std::string>().size(), 1398104u);
  // Below the cap the asked length holds: 786432 / 3 * 4 = 1048576 characters, without padding.
  EXPECT_EQ(read(path, 0, 786432).value().get<std::string>().size(), 1048576u);
}

TEST_F(FileChunks, ReadFailures) {
  const std::string missing = temp("missing"), folder = temp("folder");
  // The folder bears an export file's name, so it passes the path check and the failure comes from
  // the file system.
  fs::create_directory(folder);
  write_file(temp("short"), "abc");
  // The replies are fetched while this array is built, so the folder and the short file must exist
  // before it. A length of 0 on a missing file still fails, which shows that the file is opened
  // even when no bytes are wanted. The last offset is 2^63, one more than a signed 64-bit file
  // offset can hold: it passes as u64 and fails at the seek.
  const std::pair<ravik::Reply, std::string> cases[] = {
      {read(missing, 0, 1), "error: Datei nicht lesbar (" + missing + "): No such file or directory (os error 2)"},
      {read(missing, 0, 0), "error: Datei nicht lesbar (" + missing + "): No such file or directory (os error 2)"},
      {read(folder, 0, 1), "error: Datei nicht lesbar (" + folder + "): Is a directory (os error 21)"},
      {read(temp("short"), 9223372036854775808ull, 1),
       "error: seek auf Offset 9223372036854775808 fehlgeschlagen: Invalid argument (os error 22)"},
  };
  for (const auto& [reply, expected] : cases) EXPECT_EQ(text(reply), expected);
}

TEST_F(FileChunks, ArgumentsAreReadInOrderBeforeAnyFileIsOpened) {
  const std::string cmd = "quvo_read_file_chunk";
  // The second case has a wrong path and a wrong len, and the reply names the path: the first bad
  // argument in the order path, offset, len decides.
  const std::pair<json, std::string> cases[] = {
      {{{"path", temp("x")}, {"len", 1}},
       "invalid args `offset` for command `quvo_read_file_chunk`: command quvo_read_file_chunk missing required key offset"},
      {{{"path", 1}, {"offset", 0}, {"len", "x"}},
       "invalid args `path` for command `quvo_read_file_chunk`: invalid type: integer `1`, expected a string"},
      {{{"path", nullptr}, {"offset", 0}, {"len", 1}},
       "invalid args `path` for command `quvo_read_file_chunk`: invalid type: unit value, expected a string"},
      {{{"path", temp("x")}, {"offset", 5.5}, {"len", 1}},
       "invalid args `offset` for command `quvo_read_file_chunk`: invalid type: floating point `5.5`, expected u64"},
      {{{"path", temp("x")}, {"offset", -1}, {"len", 1}},
       "invalid args `offset` for command `quvo_read_file_chunk`: invalid value: integer `-1`, expected u64"},
      {{{"path", temp("x")}, {"offset", "5"}, {"len", 1}},
       "invalid args `offset` for command `quvo_read_file_chunk`: invalid type: string \"5\", expected u64"},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(text(call(cmd, body)), "error: " + expected) << body.dump();
  EXPECT_EQ(text(call("quvo_export_write_chunk", {{"path", temp("x")}, {"offset", 1.5}, {"dataB64", "AA=="}})),
            "error: invalid args `offset` for command `quvo_export_write_chunk`: invalid type: floating point `1.5`, "
            "expected u64");
  EXPECT_EQ(text(call("quvo_export_remove", {{"path", 3}})),
            "error: invalid args `path` for command `quvo_export_remove`: invalid type: integer `3`, expected a string");
  // The refused write carried valid base64, so a file here would mean that it was created before
  // the offset had been checked.
  EXPECT_FALSE(fs::exists(temp("x")));
}

TEST_F(FileChunks, WritesPiecesAtTheirOffsets) {
  const std::string path = temp("write");
  // "AA==" is one zero byte. The reply is the offset plus the bytes written, which is where the
  // next piece goes: 0 + 1 = 1, then 1 + 1 = 2.
  EXPECT_EQ(text(write(path, 0, "AA==")), "1");
  EXPECT_EQ(text(write(path, 1, "AA==")), "2");
  EXPECT_EQ(read_file(path), std::string(2, '\0'));

  write_file(path, "a much longer old content");
  // A write at offset 0 starts the file anew: without the truncation the tail of the longer old
  // content would remain behind "new". A write at a later offset keeps what is there.
  EXPECT_EQ(text(write(path, 0, b64("new"))), "3");
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(text(write(path, 3, b64("er"))), "5");
  EXPECT_EQ(read_file(path), "newer");

  const std::string gap = temp("gap");
  // Writing past the end creates the file and fills the four skipped bytes with zeros; the reply
  // is 4 + 1 = 5.
  EXPECT_EQ(text(write(gap, 4, b64("x"))), "5");
  EXPECT_EQ(read_file(gap), std::string(4, '\0') + "x");

  const std::string piece(262144, 'p');
  EXPECT_EQ(text(write(temp("piece"), 0, b64(piece))), "262144");
  EXPECT_EQ(text(write(temp("piece"), 262144, b64(piece))), "524288");
  EXPECT_EQ(fs::file_size(temp("piece")), 524288u);
}

TEST_F(FileChunks, WriteFailuresLeaveNoFile) {
  const std::string path = temp("bad"), deep = (dir / "cache" / "missing-dir" / "zarni3d-export-1.tmp").string();
  // "AB==" stands for one byte, but B (character code 66) sets bits beyond that byte, so the
  // strict decoder refuses it. The line break in the last case is code 10 at index 4, and it is
  // not skipped.
  const std::pair<std::string, std::string> cases[] = {
      {"", "leerer Chunk"},
      {"AA", "Base64-Decoding fehlgeschlagen: Invalid padding"},
      {"AB==", "Base64-Decoding fehlgeschlagen: Invalid last symbol 66, offset 1."},
      {"AAAA\nAAAA", "Base64-Decoding fehlgeschlagen: Invalid symbol 10, offset 4."},
  };
  for (const auto& [data, expected] : cases) EXPECT_EQ(text(write(path, 0, data)), "error: " + expected) << data;
  // The pieces above were sent for offset 0, which would create the file, so its absence shows
  // that the data is decoded before anything is opened.
  EXPECT_FALSE(fs::exists(path));
  // The name and the cache folder pass the path check, but the parent folder is missing, and a
  // write does not create it.
  EXPECT_EQ(text(write(deep, 0, "AA==")),
            "error: Temp-Datei nicht anlegbar (" + deep + "): No such file or directory (os error 2)");
  EXPECT_EQ(text(write(path, 9223372036854775808ull, "AA==")),
            "error: seek auf Offset 9223372036854775808 fehlgeschlagen: Invalid argument (os error 22)");
}

TEST_F(FileChunks, RemovalSucceedsWhenTheFileIsGone) {
  const std::string path = temp("rm");
  write_file(path, "x");
  // On POSIX systems removing a file needs write permission on its folder, not on the file, so a
  // read-only file goes too.
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_EQ(text(call("quvo_export_remove", {{"path", path}})), "null");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(text(call("quvo_export_remove", {{"path", path}})), "null");
  // A missing parent folder counts as gone in the same way as a missing file.
  EXPECT_EQ(text(call("quvo_export_remove", {{"path", (dir / "cache" / "no-dir" / "zarni3d-export-1.tmp").string()}})),
            "null");
  const std::string folder = temp("folder");
  fs::create_directory(folder);
  EXPECT_EQ(text(call("quvo_export_remove", {{"path", folder}})),
            "error: Temp-Datei nicht löschbar (" + folder + "): Is a directory (os error 21)");
  EXPECT_TRUE(fs::exists(folder));
}

TEST_F(FileChunks, EveryPathOutsideTheExportFilesIsRefused) {
  fs::create_directories(dir / "home");
  const std::string outside = (dir / "home" / "zarni3d-export-1.tmp").string();
  write_file(outside, "secret");
  write_file(dir / "cache" / "notes.txt", "mine");
  fs::create_symlink(outside, temp("link"));
  // Most of these paths have the right file name and fail by their place: another folder, a link
  // in the cache that leads out of it, a way out through "..", and a bare relative name. notes.txt
  // is the reverse, the right folder with a wrong name.
  const std::string paths[] = {
      outside,
      (dir / "cache" / "notes.txt").string(),
      temp("link"),
      (dir / "cache" / ".." / "home" / "zarni3d-export-1.tmp").string(),
      "zarni3d-export-1.tmp",
      "/etc/passwd",
  };
  for (const std::string& path : paths) {
    const std::string refusal = "error: Zugriff verweigert (" + path + "): nur Export-Dateien im Cache-Ordner der App";
    EXPECT_EQ(text(read(path, 0, 10)), refusal);
    EXPECT_EQ(text(write(path, 0, "AA==")), refusal);
    EXPECT_EQ(text(call("quvo_export_remove", {{"path", path}})), refusal);
  }
  // A write at offset 0 that followed the link or the ".." would have replaced this content.
  EXPECT_EQ(read_file(outside), "secret");
  EXPECT_EQ(read_file(dir / "cache" / "notes.txt"), "mine");
  // is_symlink looks at the link itself, so this also shows that the refused removal left the link
  // in place.
  EXPECT_TRUE(fs::is_symlink(temp("link")));
}

TEST_F(FileChunks, CallsAtOnceGetTheirOwnReplies) {
  write_file(temp("a"), "aaaa");
  write_file(temp("b"), "bb");
  auto first = ravik::testing::invoke_async(
      *app, ravik::testing::make_call("quvo_read_file_chunk", {{"path", temp("a")}, {"offset", 0}, {"len", 4}}));
  auto second = ravik::testing::invoke_async(
      *app, ravik::testing::make_call("quvo_read_file_chunk", {{"path", temp("b")}, {"offset", 0}, {"len", 4}}));
  // Both calls are started before either is awaited, and the later one is awaited first. The
  // contents differ, so swapped replies would show.
  EXPECT_EQ(second->wait().value(), b64("bb"));
  EXPECT_EQ(first->wait().value(), b64("aaaa"));
}

}  // namespace
}  // namespace quvo
