// The network client against loopback servers: https with a trusted certificate works, redirects
// are followed only to https, untrusted or mismatching certificates and plain http are refused
// (the plain server never even sees a connection), and proxies come from the environment.
#include "shell/updater/curl_http_client.h"

#include <gtest/gtest.h>

#include "shell/updater/testing/loopback_server.h"
#include "shell/updater/testing/testbed.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

using testing::LoopbackServer;
using testing::Testbed;

// Each test starts with a fresh pair of loopback servers, one holding the testbed's certificate
// and one plain, and a client that trusts the testbed's authority. Transfers run through the sink
// from collect(), which appends chunks to body and notes the total given with each; failure_of()
// uses the same sink and turns an UpdateError into text. A refusal can therefore be checked from
// both ends: by what reached the sink and by what the servers recorded. Nothing resets body or
// totals within a test, so several transfers add up.
class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Declared first because the initializers of server and client below read it, and members are
  // initialized in declaration order.
  const Testbed& testbed = Testbed::shared();
  LoopbackServer server{&testbed.pki};
  LoopbackServer plain_server;
  CurlHttpClient client{CurlHttpClient::Options{.ca_file = testbed.pki.ca_file}};
  std::string body;
  std::vector<std::optional<std::uint64_t>> totals;

  HttpClient::ChunkSink collect() {
    return [this](std::string_view chunk, std::optional<std::uint64_t> total) {
      body += chunk;
      totals.push_back(total);
    };
  }

  // Runs `get` and returns its error text, or "" when it succeeded.
  std::string failure_of(HttpClient& http, const std::string& url) {
    try {
      http.get(url, collect());
      return "";
    } catch (const UpdateError& error) {
      return error.what();
    }
  }
};

TEST_F(CurlHttpClientTest, FetchesOverHttps) {
  std::string file(300000, 'x');
  server.serve("/file.bin", {200, file, {}});
  ::testing::internal::CaptureStderr();
  client.get(server.url("/file.bin"), collect());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(body, file);
  // Without this check the loop below would pass without comparing anything if the sink had never
  // been called.
  ASSERT_FALSE(totals.empty());
  // An empty optional compares unequal to a number, so a chunk without an announced total fails
  // here too.
  for (const auto& total : totals) EXPECT_EQ(total, file.size());
  EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /file.bin"});
}

TEST_F(CurlHttpClientTest, RefusesErrorStatusesWithoutPassingTheBodyOn) {
  server.serve("/gone", {410, "gone", {}});
  EXPECT_NE(failure_of(client, server.url("/missing")).find("status 404"), std::string::npos);
  EXPECT_NE(failure_of(client, server.url("/gone")).find("status 410"), std::string::npos);
  // The 410 response carries the body "gone", so an empty body shows that it was held back from
  // the sink.
  EXPECT_EQ(body, "");
}

TEST_F(CurlHttpClientTest, ChecksTheCertificate) {
  server.serve("/feed.json", {200, "{}", {}});
  CurlHttpClient system_trust;
  // Each case breaks one condition alone: the first asks for the right address without the test
  // authority, the second keeps the authority but uses a host name other than the one in
  // server.url().
  struct Case {
    const char* name;
    HttpClient& http;
    std::string url;
  } cases[] = {
      {"authority not trusted", system_trust, server.url("/feed.json")},
      {"name not in the certificate", client, "https://localhost:" + std::to_string(server.port()) + "/feed.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(failure_of(c.http, c.url), "");
  }
  // The TLS handshake fails before any HTTP is sent, so the server has no request to record.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(body, "");
}

TEST_F(CurlHttpClientTest, FollowsRedirectsWithinHttps) {
  server.redirect("/dl/latest.json", server.url("/dl/1.2.0.json"));
  server.serve("/dl/1.2.0.json", {200, "release", {}});
  client.get(server.url("/dl/latest.json"), collect());
  EXPECT_EQ(body, "release");
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /dl/latest.json", "GET /dl/1.2.0.json"}));
}

TEST_F(CurlHttpClientTest, RefusesPlainHttpIncludingRedirects) {
  plain_server.serve("/feed.json", {200, "{}", {}});
  server.redirect("/feed.json", plain_server.url("/feed.json"));
  EXPECT_NE(failure_of(client, plain_server.url("/feed.json")), "");
  EXPECT_NE(failure_of(client, server.url("/feed.json")), "");
  // Counting connections is stricter than counting requests: a client that connected and then gave
  // up would still be caught.
  EXPECT_EQ(plain_server.connections(), 0);
  EXPECT_EQ(body, "");
}

TEST_F(CurlHttpClientTest, UsesTheProxyOfTheEnvironment) {
  // The plain server plays a proxy that refuses the tunnel: the request must reach it, not the target.
  testing::ScopedEnvironment proxy("https_proxy", plain_server.url(""));
  testing::ScopedEnvironment no_proxy("no_proxy", std::nullopt);
  testing::ScopedEnvironment no_proxy_upper("NO_PROXY", std::nullopt);
  server.serve("/feed.json", {200, "{}", {}});
  std::string target = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_NE(failure_of(client, server.url("/feed.json")), "");
  EXPECT_EQ(plain_server.requests(), std::vector<std::string>{"CONNECT " + target});
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHttpClientTest, EndsTheTransferWithTheSinksError) {
  server.serve("/big", {200, std::string(1 << 20, 'x'), {}});
  int chunks = 0;
  EXPECT_THROW(client.get(server.url("/big"),
                          [&](std::string_view, std::optional<std::uint64_t>) {
                            ++chunks;
                            // A std::length_error is unrelated to UpdateError, so the test proves
                            // that the sink's own exception comes back with its type intact.
                            throw std::length_error("enough");
                          }),
               std::length_error);
  EXPECT_EQ(chunks, 1);
}

}  // namespace
}  // namespace shell::updater
