// The parts of the GTK host that need no display: reading a page's message as a call and writing
// its reply, the names of saved downloads, and the patterns of dialog filters.
#include <gtest/gtest.h>

#include "downloads.hpp"
#include "native_dialogs.hpp"
#include "page_channel.hpp"
#include "temp_dir.hpp"

namespace ravik::gtk {
namespace {
namespace fs = std::filesystem;

TEST(PageChannel, MessagesBecomeCallsOfTheirWindow) {
  // The label and the origin flag come from the caller and not from the message, so a page cannot
  // choose them itself.
  auto call = call_from_message(R"({"command":"quvo_take_opened_file","args":{"a":[1,"x"]}})", "doc-0", false);
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->command, "quvo_take_opened_file");
  EXPECT_EQ(call->window, "doc-0");
  EXPECT_FALSE(call->local_origin);
  EXPECT_EQ(std::get<json>(call->payload), (json{{"a", {1, "x"}}}));

  // "AAH/" stands for the sextets 0, 0, 7 and 63, which join to the bytes 0, 1 and 255. The header
  // must come through still percent-encoded.
  auto raw = call_from_message(R"({"command":"plugin:fs|write_file","bytes":"AAH/","headers":{"path":"%2Ftmp%2Fa"}})",
                               "main", true);
  ASSERT_TRUE(raw.ok()) << raw.error();
  EXPECT_EQ(std::get<Bytes>(raw->payload), (Bytes{0, 1, 255}));
  EXPECT_EQ(raw->headers, (std::map<std::string, std::string>{{"path", "%2Ftmp%2Fa"}}));

  auto bare = call_from_message(R"({"command":"x"})", "main", true);
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(std::get<json>(bare->payload), json::object());

  // In order: no JSON, no object, no command, a command that is no text, a body that is no base64,
  // and a header that is no text.
  const char* refused[] = {"", "[]", R"({"args":{}})", R"({"command":7})", R"({"command":"x","bytes":"***"})",
                           R"({"command":"x","bytes":"AA==","headers":{"path":1}})"};
  for (const char* message : refused) EXPECT_FALSE(call_from_message(message, "main", true).ok()) << message;
}

TEST(PageChannel, RepliesKeepTheirKind) {
  // The text keeps its key order because it is embedded without being parsed.
  EXPECT_EQ(reply_envelope(Reply::json_text(R"({"name":"a","text":"b"})")), R"({"value":{"name":"a","text":"b"}})");
  EXPECT_EQ(reply_envelope(Reply::value(nullptr)), R"({"value":null})");
  EXPECT_EQ(reply_envelope(Reply::bytes({0, 1, 255})), R"({"bytes":"AAH/"})");
  EXPECT_EQ(reply_envelope(Reply::error("Command plugin:updater|check not allowed by ACL")),
            R"({"error":"Command plugin:updater|check not allowed by ACL"})");
  // The lone byte ff is no UTF-8 and becomes the three bytes of U+FFFD.
  EXPECT_EQ(reply_envelope(Reply::error("bad \xff byte")), "{\"error\":\"bad \xef\xbf\xbd byte\"}");
}

TEST(Downloads, NamesStayInTheFolderAndNeverReplaceAFile) {
  // Folders are cut off at either kind of slash and line breaks are dropped. A name with nothing
  // usable left becomes "download".
  const std::pair<const char*, const char*> names[] = {
      {"box.stl", "box.stl"}, {"../../.bashrc", ".bashrc"}, {"a\\b\\c.3mf", "c.3mf"}, {"..", "download"},
      {"", "download"},       {"line\nbreak.txt", "linebreak.txt"},
  };
  for (const auto& [suggested, name] : names) EXPECT_EQ(download_file_name(suggested), name) << suggested;

  // With both "box.stl" and "box (1).stl" taken, the count must go on to 2 and not stop at the
  // first numbered name.
  testing::TempDir dir;
  EXPECT_EQ(free_path_in(dir.path(), "box.stl"), dir / "box.stl");
  testing::write_file(dir / "box.stl", "1");
  testing::write_file(dir / "box (1).stl", "2");
  EXPECT_EQ(free_path_in(dir.path(), "box.stl"), dir / "box (2).stl");
}

TEST(NativeDialogs, FilterPatternsIgnoreLetterCase) {
  // Each letter becomes a bracket pair, while a digit stays as it is. A star within an extension
  // is bracketed to match itself; only the lone "*" stays a wildcard.
  EXPECT_EQ(extension_pattern("stl"), "*.[sS][tT][lL]");
  EXPECT_EQ(extension_pattern("3mf"), "*.3[mM][fF]");
  EXPECT_EQ(extension_pattern("a*b"), "*.[aA][*][bB]");
  EXPECT_EQ(extension_pattern("*"), "*");
}

}  // namespace
}  // namespace ravik::gtk
