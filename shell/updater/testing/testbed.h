// What the update tests share: a folder, the test PKI, a trusted and an unrelated minisign key
// (made once per test process), and the texts the updater reads, written from the test's values:
// the settings JSON and a release description that offers one package for the running platform.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/updater/installer.h"

#include "shell/updater/testing/minisign_tool.h"
#include "shell/updater/testing/test_pki.h"
#include "shell/updater/testing/tools.h"

namespace shell::updater::testing {

class LoopbackServer;

struct Testbed {
  TempFolder folder;
  TestPki pki;
  MinisignKey trusted_key;
  MinisignKey other_key;

  static const Testbed& shared();

 private:
  Testbed();
};

std::string settings_json(const std::string& endpoint, const MinisignKey& key);

// `signature_file` is the signature file's text; the description carries it base64-encoded.
std::string release_json(const std::string& version, const std::string& package_url,
                         const std::string& signature_file);

// A signature file with one byte of its package signature flipped, or with another trusted comment.
std::string with_flipped_signature_byte(const std::string& signature_file);
std::string with_trusted_comment(const std::string& signature_file, const std::string& comment);

// Serves `package` at /dl/ZARNI3D-tuvel.run and, at /feed.json, a release description of
// `version` that offers it with `signature_file`. Returns the feed's address.
std::string serve_release(LoopbackServer& server, const std::string& version, const std::string& package,
                          const std::string& signature_file);

// Records every package it is asked to start, with the package's content at that moment, then
// hands it to `next`, if any.
class RecordingInstaller : public Installer {
 public:
  explicit RecordingInstaller(std::shared_ptr<Installer> next = nullptr) : next_(std::move(next)) {}
  void start(const std::filesystem::path& package) override;

  std::vector<std::filesystem::path> packages;
  std::vector<std::string> contents;

 private:
  std::shared_ptr<Installer> next_;
};

}  // namespace shell::updater::testing
