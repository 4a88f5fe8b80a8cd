// The feed updater over a loopback https feed: which releases count as updates, what a check
// fetches, and that a package reaches the installer only whole and verified, with a failed one
// deleted.
#include "shell/updater/feed_updater.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/updater/curl_http_client.h"
#include "shell/updater/release.h"
#include "shell/updater/testing/loopback_server.h"
#include "shell/updater/testing/testbed.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

using testing::LoopbackServer;
using testing::Testbed;

// Runs the updater as version 1.0.0 against a loopback https feed, with the real network client
// but an installer that only records what it is given. A test first publishes a feed and package,
// then lets check() turn the feed into an Update, and passes that to download_and_install(), which
// fetches the package into the temporary folder, verifies it and hands it to the installer.
// Failures surface as UpdateError, which error_of() turns into text so that the cause can be told
// apart. The installer is shared between test and updater, so its records can be read afterwards.
class FeedUpdaterTest : public ::testing::Test {
 protected:
  const Testbed& testbed = Testbed::shared();
  LoopbackServer server{&testbed.pki};
  testing::TempFolder downloads;
  std::shared_ptr<testing::RecordingInstaller> installer = std::make_shared<testing::RecordingInstaller>();
  // Declared last because its initializer uses the server's address, the installer and the
  // download folder, which must exist by then.
  FeedUpdater updater{parse_updater_settings(testing::settings_json(server.url("/feed.json"), testbed.trusted_key)),
                      Version::parse("1.0.0"),
                      std::make_shared<CurlHttpClient>(CurlHttpClient::Options{.ca_file = testbed.pki.ca_file}),
                      installer, downloads.path()};

  std::string error_of(const std::function<void()>& action) {
    try {
      action();
      return "";
    } catch (const UpdateError& error) {
      return error.what();
    }
  }
};

TEST_F(FeedUpdaterTest, OffersOnlyStrictlyNewerReleases) {
  std::string signature = testbed.trusted_key.sign_content("package", "update");
  // The running version is 1.0.0. "1.0.0+rebuild.2" differs from it only in build metadata, which
  // does not count, and "1.0.0-rc.1" ranks below its release. "2.0.0-beta.1" is offered although
  // it is a pre-release, since the major number decides first.
  struct Case {
    const char* version;
    bool offered;
  } cases[] = {{"1.0.0", false}, {"1.0.0+rebuild.2", false}, {"0.9.9", false}, {"1.0.0-rc.1", false},
               {"1.0.1", true},  {"2.0.0-beta.1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    testing::serve_release(server, c.version, "package", signature);
    std::optional<Update> update = updater.check();
    ASSERT_EQ(update.has_value(), c.offered);
    if (update) {
      EXPECT_EQ(update->version.text(), c.version);
      EXPECT_EQ(update->url, server.url("/dl/ZARNI3D-tuvel.run"));
    }
  }
  // A check reads the feed and nothing else.
  EXPECT_EQ(server.requests(), std::vector<std::string>(std::size(cases), "GET /feed.json"));
}

TEST_F(FeedUpdaterTest, RefusesFeedsItCannotUse) {
  std::string signature = testbed.trusted_key.sign_content("package", "update");
  // Newer than the running version and well formed, so the only thing wrong with it is the
  // platform.
  nlohmann::json other_platform{
      {"version", "1.0.1"},
      {"platforms", {{"plan9-mips", {{"url", server.url("/p")}, {"signature", testing::encode_base64(signature)}}}}}};
  // The oversized feed is two braces around max_release_description_bytes spaces, which makes it
  // the limit plus 2 bytes. It would still be valid JSON, so its size alone is the reason to
  // refuse it.
  struct Case {
    const char* name;
    LoopbackServer::Response feed;
    const char* reason;
  } cases[] = {
      {"no package for this platform", {200, other_platform.dump(), {}}, "has no package for"},
      {"oversized feed", {200, "{" + std::string(FeedUpdater::max_release_description_bytes, ' ') + "}", {}},
       "larger than 1 MiB"},
      {"missing feed", {404, "", {}}, "status 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve("/feed.json", c.feed);
    // A check that succeeds yields "", in which no reason is found, so it fails the case just as a
    // wrong reason does.
    EXPECT_NE(error_of([&] { updater.check(); }).find(c.reason), std::string::npos);
  }
}

TEST_F(FeedUpdaterTest, InstallsAVerifiedPackage) {
  std::string package(200000, 'p');
  testing::serve_release(server, "1.0.1", package, testbed.trusted_key.sign_content(package, "ZARNI3D tuvel 1.0.1"));
  std::size_t received = 0;
  int finished = 0;
  std::optional<std::uint64_t> announced;
  // The optional returned by check() lives until the end of this whole statement, so the reference
  // to its Update stays valid throughout the download.
  updater.download_and_install(
      *updater.check(),
      [&](std::size_t length, std::optional<std::uint64_t> total) {
        // Holds for each chunk, so the finished callback cannot come before the last of them.
        EXPECT_EQ(finished, 0);
        received += length;
        announced = total;
      },
      [&] { ++finished; });

  EXPECT_EQ(received, package.size());
  EXPECT_EQ(announced, package.size());
  EXPECT_EQ(finished, 1);
  // Stops the test here if nothing was installed, since the lines below index the first entry.
  ASSERT_EQ(installer->packages.size(), 1u);
  EXPECT_EQ(installer->contents[0], package);
  EXPECT_EQ(installer->packages[0].filename(), "ZARNI3D-tuvel.run");
  // The package lies one level down, in a folder of its own: downloads/<folder>/ZARNI3D-tuvel.run.
  EXPECT_EQ(installer->packages[0].parent_path().parent_path(), downloads.path());
  // Nobody but this user can read the package or put anything beside it.
  namespace fs = std::filesystem;
  // That is mode 0600 for the file, without an execute bit, and 0700 for its folder.
  EXPECT_EQ(fs::status(installer->packages[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(installer->packages[0].parent_path()).permissions(), fs::perms::owner_all);
}

// Streams each address's body in chunks of 100 bytes without announcing its size.
class UnannouncedClient : public HttpClient {
 public:
  // The last chunk holds whatever is left: a body of 250 bytes arrives as 100, 100 and 50. An
  // address missing from bodies throws std::out_of_range, not UpdateError, so error_of() would not
  // mistake it for a refusal.
  void get(const std::string& url, const ChunkSink& sink) override {
    const std::string& body = bodies.at(url);
    for (std::size_t at = 0; at < body.size(); at += 100) sink(std::string_view(body).substr(at, 100), std::nullopt);
  }
  std::map<std::string, std::string> bodies;
};

TEST_F(FeedUpdaterTest, RefusesPackagesLargerThanTheLimit) {
  // Exactly ten of UnannouncedClient's chunks. One byte more arrives as an eleventh chunk of
  // length 1, so the excess shows only at the very end.
  constexpr std::uint64_t limit = 1000;
  auto unannounced = std::make_shared<UnannouncedClient>();
  auto loopback = std::make_shared<CurlHttpClient>(CurlHttpClient::Options{.ca_file = testbed.pki.ca_file});
  const std::string package_url = server.url("/dl/ZARNI3D-tuvel.run");
  // The size becomes known in two ways: the loopback server announces it, while the other client
  // passes no total and leaves the updater to count the bytes received. Both must draw the line at
  // the same byte.
  struct Case {
    const char* name;
    std::shared_ptr<HttpClient> client;
    std::size_t size;
    bool installed;
  } cases[] = {
      {"announced, at the limit", loopback, limit, true},
      {"announced, one byte more", loopback, limit + 1, false},
      {"unannounced, at the limit", unannounced, limit, true},
      {"unannounced, one byte more", unannounced, limit + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The installer is shared by all cases, so the count checked below must start from zero each
    // time.
    installer->packages.clear();
    const std::string package(c.size, 'p');
    const auto signature = minisign::parse_signature_file(testbed.trusted_key.sign_content(package, "1.0.1"));
    // Both sources get the same package, so the rest of the loop need not know which client the
    // case uses.
    unannounced->bodies[package_url] = package;
    testing::serve_release(server, "1.0.1", package, testbed.trusted_key.sign_content(package, "1.0.1"));
    FeedUpdater limited{parse_updater_settings(testing::settings_json(server.url("/feed.json"), testbed.trusted_key)),
                        Version::parse("1.0.0"), c.client, installer, downloads.path(), limit};
    // Built by hand instead of through check(), because UnannouncedClient holds only the package
    // and has no feed to serve.
    const Update update{Version::parse("1.0.1"), package_url, signature};
    // A default-constructed directory_iterator marks the end, so this counts the direct entries of
    // the download folder.
    auto folders = [&] { return std::distance(std::filesystem::directory_iterator(downloads.path()), {}); };
    // Compared with the count before the download rather than with zero, because an earlier case
    // that installed may have left its folder behind.
    const auto folders_before = folders();
    std::string error = error_of([&] { limited.download_and_install(update, [](auto, auto) {}, [] {}); });
    EXPECT_EQ(installer->packages.size(), c.installed ? 1u : 0u);
    if (!c.installed) {
      EXPECT_NE(error.find("larger than 1000 bytes"), std::string::npos) << error;
      EXPECT_EQ(folders(), folders_before);
    }
  }
}

TEST_F(FeedUpdaterTest, DeletesAPackageThatDoesNotVerify) {
  // The signature is genuine but made for other content, so the feed is accepted and the mismatch
  // shows only once the package has been downloaded.
  testing::serve_release(server, "1.0.1", "tampered", testbed.trusted_key.sign_content("original", "1.0.1"));
  std::string error = error_of([&] { updater.download_and_install(*updater.check(), [](auto, auto) {}, [] {}); });
  EXPECT_NE(error.find("signature does not verify"), std::string::npos) << error;
  EXPECT_TRUE(installer->packages.empty());
  // The folder made for the download must be gone as well, not just the file in it.
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
}

TEST(MakeUpdater, RefusesInvalidSettingsAndVersions) {
  std::string settings = testing::settings_json("https://updates.example/dl/ZARNI3D-tuvel-latest.json",
                                                Testbed::shared().trusted_key);
  EXPECT_NE(make_updater(settings, "1.0.0"), nullptr);
  // Two fields only, where Version::parse requires exactly three.
  EXPECT_THROW(make_updater(settings, "1.0"), UpdateError);
  EXPECT_THROW(make_updater("{}", "1.0.0"), UpdateError);
}

// The program's updater trusts the system's authorities unless it is given others: the test feed's
// certificate is refused, and accepted with the test authority.
TEST(MakeUpdater, TrustsTheGivenAuthoritiesInsteadOfTheSystems) {
  const Testbed& testbed = Testbed::shared();
  LoopbackServer server{&testbed.pki};
  std::string feed =
      testing::serve_release(server, "1.0.1", "package", testbed.trusted_key.sign_content("package", "1.0.1"));
  std::string settings = testing::settings_json(feed, testbed.trusted_key);
  // The same settings and version build an updater that works below, so what throws here is the
  // check, not the construction.
  EXPECT_THROW(make_updater(settings, "1.0.0")->check(), UpdateError);
  // The updater is a temporary that is gone after this statement; the Update holds its own values
  // and outlives it.
  std::optional<Update> update = make_updater(settings, "1.0.0", {}, testbed.pki.ca_file)->check();
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->version.text(), "1.0.1");
}

}  // namespace
}  // namespace shell::updater
