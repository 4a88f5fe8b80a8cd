// The two forms of the local origin and where pages may navigate.
#include "ravik/local_origin.hpp"

#include <gtest/gtest.h>

namespace ravik {
namespace {

// Checks how page addresses are built for the two forms of the local origin, and which addresses a
// page may go to; navigation accepts both forms.
TEST(LocalOrigin, TwoFormsTwoOrigins) {
  EXPECT_EQ(local_page_url(true, "index.html"), "ravik://localhost/index.html");
  EXPECT_EQ(local_page_url(false, "index.html"), "ravik://plain.localhost/index.html");
  EXPECT_NE(local_origin(true), local_origin(false));
}

TEST(LocalOrigin, NavigationStaysWithTheOwnPages) {
  // The host has to match as a whole: localhost.example and localhost:8080 start like an own page
  // but are refused. A blob address is judged by the origin inside it, and of the about pages only
  // blank and srcdoc pass.
  const std::pair<const char*, bool> cases[] = {
      {"ravik://localhost/index.html", true},
      {"ravik://plain.localhost/index.html?x#y", true},
      {"ravik://localhost", true},
      {"ravik://localhost#top", true},
      {"blob:ravik://localhost/1b2c", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"ravik://localhost.example/index.html", false},
      {"ravik://localhost:8080/", false},
      {"ravik://other/index.html", false},
      {"blob:https://example.org/1b2c", false},
      {"https://example.org/", false},
      {"http://localhost/", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<b>x</b>", false},
      {"javascript:alert(1)", false},
      {"about:config", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(may_navigate_to(url), allowed) << url;
  // Navigation allows this address, yet it is not a local one.
  EXPECT_FALSE(is_local_url("blob:ravik://localhost/1b2c"));
}

}  // namespace
}  // namespace ravik
