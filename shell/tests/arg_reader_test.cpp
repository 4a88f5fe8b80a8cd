// The argument reader's values and refusal texts, as a table over the JSON kinds a page can send.
#include <gtest/gtest.h>

#include "ravik/arg_reader.hpp"

namespace ravik {
namespace {

// read_as_text maps these onto the reader's three typed reads. Boolean is the default branch
// there, so a kind added here without its own case would be read as a boolean.
enum class Kind { String, U64, Boolean };

struct Case {
  const char* body;
  Kind kind;
  // For a refusal this holds just the part after the shared prefix, which the loop puts in front
  // before it compares.
  const char* expected;  // the value as JSON text, or the refusal's detail
  bool refused;
};

// Runs the read that the kind asks for and flattens its outcome to one string. The value goes
// through JSON, so the number 5 gives 5 while the text 5 would give "5" with quotes, and a wrong
// type can't pass as the right one.
std::string read_as_text(const ArgReader& reader, Kind kind, bool& refused) {
  // The lambda is generic because the three reads return results of different value types.
  auto render = [&](auto result) -> std::string {
    refused = !result.ok();
    if (!result) return result.error();
    return json(result.value()).dump();
  };
  switch (kind) {
    case Kind::String: return render(reader.string("offset"));
    case Kind::U64: return render(reader.u64("offset"));
    default: return render(reader.boolean("offset"));
  }
}

TEST(ArgReader, ValuesAndRefusalsByKind) {
  const std::string prefix = "invalid args `offset` for command `quvo_read_file_chunk`: ";
  // Rows of the table keep a pointer into this string, so it has to stay alive and unchanged as
  // long as they are used.
  const std::string missing = "command quvo_read_file_chunk missing required key offset";
  // 18446744073709551615 is 2^64 - 1, the largest u64. One more no longer fits an integer, so the
  // JSON parser keeps it as a double and the refusal speaks of a floating point. 5.0 and 1e3 are
  // refused although they are whole numbers, because the kind of the JSON number decides. Keys are
  // case-sensitive, and a body that is an array or null counts as one without the key.
  const Case cases[] = {
      {R"({"offset": 5})", Kind::U64, "5", false},
      {R"({"offset": 0})", Kind::U64, "0", false},
      {R"({"offset": 18446744073709551615})", Kind::U64, "18446744073709551615", false},
      {R"({"offset": 5.5})", Kind::U64, "invalid type: floating point `5.5`, expected u64", true},
      {R"({"offset": 5.0})", Kind::U64, "invalid type: floating point `5.0`, expected u64", true},
      {R"({"offset": 1e3})", Kind::U64, "invalid type: floating point `1000.0`, expected u64", true},
      {R"({"offset": 18446744073709551616})", Kind::U64,
       "invalid type: floating point `18446744073709551616.0`, expected u64", true},
      {R"({"offset": -1})", Kind::U64, "invalid value: integer `-1`, expected u64", true},
      {R"({"offset": "5"})", Kind::U64, "invalid type: string \"5\", expected u64", true},
      {R"({"offset": null})", Kind::U64, "invalid type: unit value, expected u64", true},
      {R"({"offset": [1]})", Kind::U64, "invalid type: sequence, expected u64", true},
      {R"({"offset": {}})", Kind::U64, "invalid type: map, expected u64", true},
      {R"({"offset": "a\"b\n"})", Kind::String, R"("a\"b\n")", false},
      {R"({"offset": null})", Kind::String, "invalid type: unit value, expected a string", true},
      {R"({"offset": true})", Kind::String, "invalid type: boolean `true`, expected a string", true},
      {R"({"offset": 12})", Kind::String, "invalid type: integer `12`, expected a string", true},
      {R"({"offset": false})", Kind::Boolean, "false", false},
      {R"({"offset": 1})", Kind::Boolean, "invalid type: integer `1`, expected a boolean", true},
      {R"({"offset": "true"})", Kind::Boolean, "invalid type: string \"true\", expected a boolean", true},
      {R"({"Offset": 5})", Kind::U64, missing.c_str(), true},
      {R"({})", Kind::U64, missing.c_str(), true},
      {R"([5])", Kind::U64, missing.c_str(), true},
      {R"(null)", Kind::Boolean, missing.c_str(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Payload payload = json::parse(c.body);
    ArgReader reader("quvo_read_file_chunk", payload);
    bool refused = false;
    const std::string text = read_as_text(reader, c.kind, refused);
    EXPECT_EQ(refused, c.refused);
    // The row with -1 expects the prefix followed by "invalid value: integer `-1`, expected u64";
    // the row with 5 expects just "5".
    EXPECT_EQ(text, c.refused ? prefix + c.expected : std::string(c.expected));
  }
}

// The text found in place of a number is quoted with its quote, backslash and tab escaped, so the
// refusal stays on one line. The wrong path value does not matter here, as the call reads len
// alone.
TEST(ArgReader, StringFoundPartEscapesTheText) {
  Payload payload = json::parse(R"({"path": 1, "len": "a\"b\\c\td"})");
  auto len = ArgReader("quvo_read_file_chunk", payload).u64("len");
  EXPECT_EQ(len.error(),
            "invalid args `len` for command `quvo_read_file_chunk`: invalid type: string \"a\\\"b\\\\c\\td\", expected u64");
}

// A bytes body has no keys to look up, so the detail differs from that of a missing key, though
// the prefix with key and command stays the same.
TEST(ArgReader, BytesBodyIsRefusedForEveryKey) {
  Payload payload = Bytes{1, 2, 3};
  auto path = ArgReader("quvo_export_remove", payload).string("path");
  EXPECT_EQ(path.error(),
            "invalid args `path` for command `quvo_export_remove`: command quvo_export_remove expected a value "
            "for key path but the IPC call used a bytes payload");
}

// The types pair with the keys by position, and the values come back as a tuple in that order.
TEST(ArgReader, ReadsInOrderAndStopsAtTheFirstRefusal) {
  // Both path and len have wrong values, yet the error is path's: the order of the keys in the
  // call decides which refusal is seen.
  Payload both_wrong = json::parse(R"({"path": 7, "offset": 1, "len": -3, "extra": true})");
  auto refused = ArgReader("quvo_read_file_chunk", both_wrong).read<std::string, std::uint64_t, std::uint64_t>(
      "path", "offset", "len");
  EXPECT_EQ(refused.error(),
            "invalid args `path` for command `quvo_read_file_chunk`: invalid type: integer `7`, expected a string");

  // The body lists its keys in another order and carries an extra one; neither affects the result.
  Payload good = json::parse(R"({"len": 3, "path": "/x", "offset": 1, "extra": [1]})");
  auto args = ArgReader("quvo_read_file_chunk", good).read<std::string, std::uint64_t, std::uint64_t>(
      "path", "offset", "len");
  // An ASSERT, because the next line dereferences the result and there is no tuple to read after a
  // refusal.
  ASSERT_TRUE(args.ok());
  EXPECT_EQ(*args, std::make_tuple(std::string("/x"), std::uint64_t(1), std::uint64_t(3)));
}

// An empty body is enough, since this refusal concerns state that the application should hold and
// not a key the page sent.
TEST(ArgReader, MissingStateNamesTheArgumentAndTheCommand) {
  Payload payload = json::object();
  EXPECT_EQ(ArgReader("android_app_to_background", payload).missing_state("state", "QuvoAndroid").text,
            "invalid args `state` for command `android_app_to_background`: state QuvoAndroid is not managed");
}

}  // namespace
}  // namespace ravik
