// Test certificate authority and loopback server certificate (see test_pki.h). Elliptic-curve keys
// keep this to a few milliseconds.
#include "shell/updater/testing/test_pki.h"

#include "shell/updater/testing/tools.h"

namespace shell::updater::testing {
namespace {

// Builds a two-certificate chain with three openssl runs: a self-signed authority, a server key
// with its signing request, and the server certificate signed by that authority. The runs must
// keep this order, since the last reads files that the first two leave in the folder. This text is
// written there first and supplies the extensions, section "ca" for the first run and "server" for
// the last.
constexpr const char* config = R"([req]
distinguished_name = dn
prompt = no
[dn]
CN = Updater Test CA
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
authorityKeyIdentifier = keyid
subjectKeyIdentifier = hash
)";

}  // namespace

TestPki make_test_pki(const std::filesystem::path& folder) {
  write_file(folder / "pki.cnf", config);
  const std::vector<std::string> new_key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto with_key = [&](std::vector<std::string> argv) {
    // The key options go in after the first two words, so "openssl req -x509" becomes "openssl req
    // -newkey … -nodes -x509"; `argv` must hold at least those two.
    argv.insert(argv.begin() + 2, new_key.begin(), new_key.end());
    return argv;
  };
  run_tool(with_key({"openssl", "req", "-x509", "-config", "pki.cnf", "-extensions", "ca", "-days", "2",
                     "-subj", "/CN=Updater Test CA", "-keyout", "ca.key", "-out", "ca.crt"}),
           folder);
  run_tool(with_key({"openssl", "req", "-new", "-config", "pki.cnf", "-subj", "/CN=127.0.0.1",
                     "-keyout", "server.key", "-out", "server.csr"}),
           folder);
  run_tool({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
            "-set_serial", "1", "-days", "2", "-sha256", "-extfile", "pki.cnf", "-extensions", "server",
            "-out", "server.crt"},
           folder);
  return TestPki{folder / "ca.crt", folder / "server.crt", folder / "server.key"};
}

}  // namespace shell::updater::testing
