// Strict UTF-8 errors (position and length of the bad sequence) and the lenient decode that puts
// U+FFFD in place of each.
#include <gtest/gtest.h>

#include "ravik/utf8.hpp"

namespace ravik {
namespace {

// Checks the strict and the lenient reading on the same kinds of bad input: check_utf8 gives
// nothing for valid text and otherwise describes the first error, while decode_utf8_lossy replaces
// and reads on.
TEST(Utf8, StrictErrors) {
  // The length counts the bytes that fitted before the break: in e2 82 ( the first two do, so it
  // is 2. Input that merely ends too early is called incomplete.
  const std::pair<std::string, const char*> cases[] = {
      {"ok \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80", nullptr},
      {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xc3(", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xe2\x82(", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"x\xf0\x9f\x98(", "invalid utf-8 sequence of 3 bytes from index 1"},
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // a surrogate
      {"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
      {"abc\xe2\x82", "incomplete utf-8 byte sequence from index 3"},
      {"\xf0", "incomplete utf-8 byte sequence from index 0"},
  };
  for (const auto& [bytes, error] : cases) {
    auto result = check_utf8(bytes);
    if (!error) {
      EXPECT_FALSE(result) << bytes;
    } else {
      ASSERT_TRUE(result) << bytes;
      EXPECT_EQ(result->text(), error);
    }
  }
}

TEST(Utf8, LenientDecodeReplacesEachBadSequence) {
  EXPECT_EQ(decode_utf8_lossy("a\xffz"), "a\xef\xbf\xbdz");
  // e2 82 becomes one mark, not two; the bracket stays and ff gets its own.
  EXPECT_EQ(decode_utf8_lossy("\xe2\x82(\xff"), "\xef\xbf\xbd(\xef\xbf\xbd");
  EXPECT_EQ(decode_utf8_lossy("end\xe2\x82"), "end\xef\xbf\xbd");
  EXPECT_EQ(decode_utf8_lossy("\xc3\xa4"), "\xc3\xa4");
}

}  // namespace
}  // namespace ravik
