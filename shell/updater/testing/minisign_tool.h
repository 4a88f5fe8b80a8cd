// Signing keys made with the minisign tool when a test starts, and signatures made with them, so the
// updater is checked against the tool's real output rather than against files of its own making.
#pragma once

#include <filesystem>
#include <string>

namespace shell::updater::testing {

class MinisignKey {
 public:
  // Makes an unencrypted key pair named `name` in `folder`.
  MinisignKey(const std::filesystem::path& folder, const std::string& name);

  // The public key file, base64-encoded as the updater settings carry it.
  std::string public_key_setting() const;

  // Signs `file` (prehashed, or in the legacy form) and returns the signature file's text.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment,
                   bool legacy = false) const;
  // The same for `content`, written to a file of its own first.
  std::string sign_content(const std::string& content, const std::string& trusted_comment) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path public_file_;
  std::filesystem::path secret_file_;
};

}  // namespace shell::updater::testing
