// Standard base64: the encoder's padding and the strict decoder's faults, each at its position.
#include <gtest/gtest.h>

#include "ravik/base64.hpp"

namespace ravik {
namespace {

// Goes both ways. One byte fills two symbols and needs two padding signs, two bytes need one and
// three need none: f is 01100110, split into 011001 and 10 with four zero bits added, which gives
// Zg==. The last pair covers bytes above 127 and the symbol /.
TEST(Base64, EncodesWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [plain, encoded] : cases) {
    const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64_encode(bytes), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.ok()) << encoded;
    EXPECT_EQ(*decoded, bytes);
  }
}

TEST(Base64, DecodingFaults) {
  // Symbols are given by their character code and offsets count from 0. In AB== the B is 000001,
  // but just its first two bits belong to the byte and the other four must be zero, so B is
  // refused. A single symbol left over after groups of four has six bits, too few for a byte,
  // hence the length errors for 1 and 5. Line breaks, spaces and the - of the URL alphabet are
  // refused too, and so is padding in the wrong place.
  const std::pair<const char*, const char*> cases[] = {
      {"AA", "Invalid padding"},
      {"AAA", "Invalid padding"},
      {"AA=", "Invalid padding"},
      {"AB==", "Invalid last symbol 66, offset 1."},
      {"AAB=", "Invalid last symbol 66, offset 2."},
      {"AA==\n", "Invalid symbol 10, offset 4."},
      {"AA\nA", "Invalid symbol 10, offset 2."},
      {"AA A", "Invalid symbol 32, offset 2."},
      {"A-==", "Invalid symbol 45, offset 1."},
      {"A", "Invalid input length: 1"},
      {"AAAAA", "Invalid input length: 5"},
      {"AAAA=", "Invalid symbol 61, offset 4."},
      {"AA===", "Invalid symbol 61, offset 4."},
      {"A=AA", "Invalid symbol 61, offset 1."},
      {"=AAA", "Invalid symbol 61, offset 0."},
  };
  for (const auto& [text, error] : cases) {
    auto decoded = base64_decode(text);
    ASSERT_FALSE(decoded.ok()) << text;
    EXPECT_EQ(decoded.error(), error) << text;
  }
}

// Empty input is a success with no bytes, unlike a single symbol, which is a length error.
TEST(Base64, EmptyTextIsNoBytes) {
  auto decoded = base64_decode("");
  ASSERT_TRUE(decoded.ok());
  EXPECT_TRUE(decoded->empty());
}

}  // namespace
}  // namespace ravik
