// A test's own update feed for the desktop tests (tests/desktop/update-end.test.mjs), made with the
// updater tests' helpers: in FOLDER it makes a certificate authority of its own (ca.crt) and a
// signing key, serves on 127.0.0.1 over https a release of version 999.0.0 whose package is the file
// PACKAGE, signed with that key, and writes the updater settings that name the feed and the key
// (settings.json). It then prints "ready", serves until its standard input ends, and prints the
// requests it was sent, one a line.
#include <filesystem>
#include <iostream>
#include <string>

#include "shell/updater/testing/loopback_server.h"
#include "shell/updater/testing/minisign_tool.h"
#include "shell/updater/testing/test_pki.h"
#include "shell/updater/testing/testbed.h"
#include "shell/updater/testing/tools.h"

namespace testing = shell::updater::testing;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: update-feed FOLDER PACKAGE\n";
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    const std::string package = testing::read_file(argv[2]);
    const testing::TestPki pki = testing::make_test_pki(folder);
    const testing::MinisignKey key(folder, "feed");
    testing::LoopbackServer server(&pki);
    const std::string feed =
        testing::serve_release(server, "999.0.0", package, key.sign_content(package, "999.0.0"));
    testing::write_file(folder / "settings.json", testing::settings_json(feed, key));
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    for (const std::string& request : server.requests()) std::cout << request << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "update-feed: " << e.what() << '\n';
    return 1;
  }
}
