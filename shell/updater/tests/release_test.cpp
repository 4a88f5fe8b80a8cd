// The release description: the running platform's package is found among others, unknown members
// are ignored, and a description that is wrong anywhere is refused as a whole.
#include "shell/updater/release.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/updater/testing/testbed.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

using nlohmann::json;
using testing::Testbed;

// Builds release descriptions as JSON in memory and passes their text to
// parse_release_description(), with no server or download involved. SetUp() signs a small file and
// keeps the base64 of the signature file, which package() then pairs with any address a test
// needs. One signature can serve them all, because the parser sees only the description and has no
// package to compare it with.
class ReleaseTest : public ::testing::Test {
 protected:
  std::string signature_setting;

  void SetUp() override {
    const Testbed& testbed = Testbed::shared();
    // sign() works on a file, so the package must be on disk first.
    testing::write_file(testbed.folder / "package.run", "package");
    signature_setting = testing::encode_base64(testbed.trusted_key.sign(testbed.folder / "package.run", "1.2.0"));
  }

  json package(const std::string& url) const { return json{{"url", url}, {"signature", signature_setting}}; }
};

TEST_F(ReleaseTest, ReadsEveryPlatformsPackage) {
  json description{{"version", "1.2.0"},
                   {"notes", "Faster booleans"},
                   {"pub_date", "2025-03-01T12:00:00Z"},
                   {"platforms",
                    {{"windows-x86_64", package("https://dl.example/tuvel-1.2.0.msi")},
                     {running_platform(), package("https://dl.example/tuvel-1.2.0.run")}}}};
  Release release = parse_release_description(description.dump());
  EXPECT_EQ(release.version.text(), "1.2.0");
  // Both entries are kept, not only the one for the running platform. The assertion also stops the
  // test before the lookups below.
  ASSERT_EQ(release.packages.size(), 2u);
  EXPECT_EQ(release.packages.at(running_platform()).url, "https://dl.example/tuvel-1.2.0.run");
  // The comment comes from inside the signature file, so finding it here shows that the setting
  // was decoded and parsed rather than stored as text.
  EXPECT_EQ(release.packages.at(running_platform()).signature.trusted_comment, "1.2.0");
}

TEST_F(ReleaseTest, RefusesInvalidDescriptions) {
  json good_package = package("https://dl.example/p.run");
  // Supplies a valid version, so that whatever is wrong with a case lies in its platforms.
  auto with_platforms = [](json platforms) { return json{{"version", "1.2.0"}, {"platforms", platforms}}.dump(); };
  // Only the error type is checked below, so each case carries a single fault. "-" fails as
  // base64, whereas the encoded "x" decodes properly and fails only as a signature file. In the
  // last case the running platform's own package is good, yet the plain http address of the other
  // platform must sink the whole description.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", "<html>502 Bad Gateway</html>"},
      {"not an object", "[]"},
      {"no version", json{{"platforms", {{running_platform(), good_package}}}}.dump()},
      {"loose version", json{{"version", "v1.2"}, {"platforms", {{running_platform(), good_package}}}}.dump()},
      {"version not a string", json{{"version", 2}, {"platforms", {{running_platform(), good_package}}}}.dump()},
      {"no platforms", json{{"version", "1.2.0"}}.dump()},
      {"platforms not an object", with_platforms(json::array({good_package}))},
      {"package not an object", with_platforms({{running_platform(), "https://dl.example/p.run"}})},
      {"plain http package", with_platforms({{running_platform(), package("http://dl.example/p.run")}})},
      {"no signature", with_platforms({{running_platform(), {{"url", "https://dl.example/p.run"}}}})},
      {"signature not base64",
       with_platforms({{running_platform(), {{"url", "https://dl.example/p.run"}, {"signature", "-"}}}})},
      {"signature not a signature file",
       with_platforms({{running_platform(),
                        {{"url", "https://dl.example/p.run"}, {"signature", testing::encode_base64("x")}}}})},
      {"another platform broken",
       with_platforms({{running_platform(), good_package}, {"windows-x86_64", package("http://dl.example/p.msi")}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(parse_release_description(c.text), UpdateError);
  }
}

}  // namespace
}  // namespace shell::updater
