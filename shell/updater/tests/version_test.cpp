// Strict parsing and precedence of release versions: what decides whether an offered release is
// newer than the running one.
#include "shell/updater/version.h"

#include <gtest/gtest.h>

#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

// Exercises Version::parse() and the comparison operators on plain strings. Accepted versions must
// give back their exact text, including build metadata, even though that part has no say in
// comparisons. The largest number accepted is 18446744073709551615, the top of 64 bits, and one
// more is refused.
TEST(Version, AcceptsSemanticVersions) {
  for (const char* text : {"1.0.0", "0.0.0", "10.20.30", "1.0.0-rc.1", "1.0.0-alpha-1.0",
                           "1.0.0-0.3.7", "1.0.0+build.5", "1.0.0-rc.1+sha.5114f85",
                           "18446744073709551615.0.0"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Version::parse(text).text(), text);
  }
}

TEST(Version, RefusesAnythingLoose) {
  // "-1.0.0" fails because the first dash starts the pre-release and leaves no core before it;
  // likewise "1.-1.0" leaves "1.", which has only two fields.
  for (const char* text : {"", "1", "1.0", "1.0.0.0", "v1.0.1", "01.0.0", "1.00.0", "1.0.01",
                           "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+", "1.0.0+a+b", "1.0.0 ",
                           " 1.0.0", "1.0.x", "1.0.0-\xc3\xa4", "-1.0.0", "1.-1.0",
                           "18446744073709551616.0.0"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Version::parse(text), UpdateError);
  }
}

TEST(Version, OrdersByPrecedence) {
  // Ascending, as the standard's own example chain plus numeric (not textual) fields.
  const std::vector<std::string> ascending = {
      "0.9.9",         "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2",  "1.0.0-beta.11", "1.0.0-rc.1",   "1.0.0",            "1.0.1",
      "1.1.0",         "1.2.0",         "1.10.0",       "2.0.0"};
  // Compares each of the 14 versions with all of them, 196 pairs, so both directions and equality
  // with itself are covered.
  for (std::size_t i = 0; i < ascending.size(); ++i)
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(ascending[i] + " vs " + ascending[j]);
      EXPECT_EQ(Version::parse(ascending[i]) <=> Version::parse(ascending[j]), i <=> j);
    }
}

TEST(Version, IgnoresBuildMetadata) {
  // C++ does not derive == from a hand-written <=>, so equality is checked in its own right.
  EXPECT_EQ(Version::parse("1.0.0+a"), Version::parse("1.0.0+b"));
  EXPECT_EQ(Version::parse("1.0.0+a"), Version::parse("1.0.0"));
}

}  // namespace
}  // namespace shell::updater
