// Shared test keys and the settings and release texts of the update tests (see testbed.h).
#include "shell/updater/testing/testbed.h"

#include <nlohmann/json.hpp>

#include "shell/updater/base64.h"

#include "shell/updater/release.h"
#include "shell/updater/testing/loopback_server.h"

namespace shell::updater::testing {

// Builds the shared fixtures and composes the texts that the update tests feed to the updater. The
// folder is the first member, so it exists before the PKI and the keys are written into it. The
// helpers that alter a signature file split it into lines, change one and join them again.
Testbed::Testbed()
    : pki(make_test_pki(folder.path())),
      trusted_key(folder.path(), "trusted"),
      other_key(folder.path(), "other") {}

const Testbed& Testbed::shared() {
  // Made on the first call, once even if several threads arrive together; if the set-up throws,
  // the next call tries again.
  static const Testbed testbed;
  return testbed;
}

std::string settings_json(const std::string& endpoint, const MinisignKey& key) {
  return nlohmann::json{{"endpoints", nlohmann::json::array({endpoint})}, {"pubkey", key.public_key_setting()}}.dump();
}

std::string release_json(const std::string& version, const std::string& package_url,
                         const std::string& signature_file) {
  nlohmann::json package{{"url", package_url}, {"signature", encode_base64(signature_file)}};
  return nlohmann::json{{"version", version}, {"notes", "test release"},
                        {"platforms", {{running_platform(), package}}}}
      .dump();
}

std::string with_flipped_signature_byte(const std::string& signature_file) {
  std::vector<std::string> lines = split_lines(signature_file);
  std::string bytes = decode_base64(lines.at(1), "the signature line");
  // The decoded line holds a 2-byte algorithm, an 8-byte key id and the 64 signature bytes, so
  // byte 40 lies within the signature. Algorithm and key id stay intact, and the signature itself
  // is what no longer matches.
  bytes.at(40) ^= 0x01;
  lines[1] = encode_base64(bytes);
  return join_lines(lines);
}

std::string with_trusted_comment(const std::string& signature_file, const std::string& comment) {
  std::vector<std::string> lines = split_lines(signature_file);
  // The global signature on the last line is left as it was, so it no longer covers the comment.
  lines.at(2) = "trusted comment: " + comment;
  return join_lines(lines);
}

std::string serve_release(LoopbackServer& server, const std::string& version, const std::string& package,
                          const std::string& signature_file) {
  server.serve("/dl/ZARNI3D-tuvel.run", {200, package, {}});
  server.serve("/feed.json", {200, release_json(version, server.url("/dl/ZARNI3D-tuvel.run"), signature_file), {}});
  return server.url("/feed.json");
}

void RecordingInstaller::start(const std::filesystem::path& package) {
  packages.push_back(package);
  contents.push_back(read_file(package));
  if (next_) next_->start(package);
}

}  // namespace shell::updater::testing
