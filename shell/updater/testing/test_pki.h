// A certificate authority of the tests' own, made with the openssl tool when a test starts, and a
// server certificate it issued for 127.0.0.1 (an IP address entry only, so the name "localhost"
// does not match it). Clients that trust `ca_file` accept the loopback server; the system's
// authorities do not.
#pragma once

#include <filesystem>

namespace shell::updater::testing {

struct TestPki {
  std::filesystem::path ca_file;
  std::filesystem::path certificate_file;
  std::filesystem::path key_file;
};

TestPki make_test_pki(const std::filesystem::path& folder);

}  // namespace shell::updater::testing
