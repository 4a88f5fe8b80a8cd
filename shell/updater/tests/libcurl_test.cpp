// libcurl is not loaded until the updater first needs it, and then works: a process of the updater
// starts without it, and reading an address opens it. The check runs in a fresh process of its own
// (a death test re-executed, not forked), since another test of the same run may have opened it.
#include "shell/updater/libcurl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "shell/updater/https_url.h"

namespace shell::updater {
namespace {

bool libcurl_loaded() { return dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(LibcurlDeathTest, IsOpenedOnFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (libcurl_loaded()) {
          std::fputs("loaded before its first use\n", stderr);
          std::exit(1);
        }
        if (!is_https_url("https://updates.example.org/feed.json") || is_https_url("http://example.org/")) {
          std::fputs("the address check is wrong\n", stderr);
          std::exit(1);
        }
        if (!libcurl_loaded()) {
          std::fputs("not loaded after its first use\n", stderr);
          std::exit(1);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace shell::updater
