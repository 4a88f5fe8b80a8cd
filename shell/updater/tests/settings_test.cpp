// The updater settings: the one form the application context writes is read; every other form,
// plain http and requests for more than is supported included, is refused.
#include "shell/updater/settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/updater/base64.h"
#include "shell/updater/testing/testbed.h"
#include "shell/updater/update_error.h"

namespace shell::updater {
namespace {

using nlohmann::json;
using testing::Testbed;

// Feeds settings text to parse_updater_settings() and looks at the endpoint and key that come out,
// or at the refusal. The accepted form is a JSON object with a list of exactly one https address
// and a base64 key file. The key is recognized by its id, which the key file's own text also
// contains.
TEST(UpdaterSettings, ReadsTheEndpointAndKey) {
  const Testbed& testbed = Testbed::shared();
  UpdaterSettings settings = parse_updater_settings(
      testing::settings_json("https://updates.example/dl/ZARNI3D-tuvel-latest.json", testbed.trusted_key));
  EXPECT_EQ(settings.endpoint, "https://updates.example/dl/ZARNI3D-tuvel-latest.json");
  std::string key_file = decode_base64(testbed.trusted_key.public_key_setting(), "test");
  EXPECT_NE(key_file.find(minisign::key_id_text(settings.public_key.key_id)), std::string::npos);
}

TEST(UpdaterSettings, RefusesOtherForms) {
  std::string key = Testbed::shared().trusted_key.public_key_setting();
  // A valid list shared by the cases whose fault lies elsewhere, so that the endpoint cannot be
  // what gets them refused.
  json endpoint = json::array({"https://updates.example/feed.json"});
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not JSON", "{endpoints"},
      {"not an object", json::array({endpoint, key}).dump()},
      {"no endpoints", json{{"pubkey", key}}.dump()},
      {"no endpoint in the list", json{{"endpoints", json::array()}, {"pubkey", key}}.dump()},
      {"two endpoints",
       json{{"endpoints", {"https://a.example/f.json", "https://b.example/f.json"}}, {"pubkey", key}}.dump()},
      {"endpoint not a string", json{{"endpoints", json::array({42})}, {"pubkey", key}}.dump()},
      {"plain http endpoint", json{{"endpoints", json::array({"http://updates.example/f.json"})}, {"pubkey", key}}.dump()},
      {"other scheme", json{{"endpoints", json::array({"ftp://updates.example/f.json"})}, {"pubkey", key}}.dump()},
      {"relative address", json{{"endpoints", json::array({"dl/f.json"})}, {"pubkey", key}}.dump()},
      {"NUL in the address",
       json{{"endpoints", json::array({std::string("https://a.example") + '\0' + ".evil/"})}, {"pubkey", key}}.dump()},
      {"no key", json{{"endpoints", endpoint}}.dump()},
      {"key not base64", json{{"endpoints", endpoint}, {"pubkey", "RWQ*"}}.dump()},
      {"key not a key file", json{{"endpoints", endpoint}, {"pubkey", testing::encode_base64("hello")}}.dump()},
      {"unsupported switch",
       json{{"endpoints", endpoint}, {"pubkey", key}, {"dangerousInsecureTransportProtocol", true}}.dump()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(parse_updater_settings(c.text), UpdateError);
  }
}

}  // namespace
}  // namespace shell::updater
