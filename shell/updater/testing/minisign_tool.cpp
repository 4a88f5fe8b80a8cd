// Key generation and signing through the minisign tool (see minisign_tool.h).
#include "shell/updater/testing/minisign_tool.h"

#include "shell/updater/testing/tools.h"

namespace shell::updater::testing {

// Wraps the minisign command: the constructor writes a key pair into the folder, and the signing
// methods run the tool with the secret file and return the text of the signature it wrote. -W
// makes a key without a password, so no later run has to ask for one.
MinisignKey::MinisignKey(const std::filesystem::path& folder, const std::string& name)
    : folder_(folder), public_file_(folder / (name + ".pub")), secret_file_(folder / (name + ".key")) {
  run_tool({"minisign", "-G", "-W", "-p", public_file_.string(), "-s", secret_file_.string()}, folder_);
}

std::string MinisignKey::public_key_setting() const { return encode_base64(read_file(public_file_)); }

std::string MinisignKey::sign(const std::filesystem::path& file, const std::string& trusted_comment,
                              bool legacy) const {
  std::filesystem::path signature = file.string() + ".minisig";
  std::vector<std::string> argv = {"minisign", "-S", "-s", secret_file_.string(), "-m", file.string(),
                                   "-x", signature.string(), "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  run_tool(argv, folder_);
  return read_file(signature);
}

std::string MinisignKey::sign_content(const std::string& content, const std::string& trusted_comment) const {
  // The counter is shared by all keys of the process, so two keys that use the same folder do not
  // overwrite each other's content files.
  static int count = 0;
  std::filesystem::path file = folder_ / ("content-" + std::to_string(++count));
  write_file(file, content);
  return sign(file, trusted_comment);
}

}  // namespace shell::updater::testing
