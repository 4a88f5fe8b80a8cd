// The extension a save dialog settles: the first filter's extension is appended to a chosen name
// that ends in none of the filters' extensions, in any letter case.
#include <gtest/gtest.h>

#include "ravik/save_name.hpp"

namespace ravik {
namespace {

TEST(SaveName, AppendsTheFilterExtensionWhenTheNameLacksIt) {
  const std::vector<DialogFilter> zarni{{"ZARNI-Datei", {"zarni"}}};
  const std::vector<DialogFilter> meshes{{"3MF-Datei", {"3mf"}}, {"STL-Datei", {"stl", "ast"}}};
  const std::vector<DialogFilter> anything{{"Alle", {"*"}}};
  struct Case {
    const char* chosen;
    const std::vector<DialogFilter>& filters;
    const char* settled;
  };
  const std::vector<DialogFilter> none;
  const Case cases[] = {
      {"/home/u/box", zarni, "/home/u/box.zarni"},
      {"/home/u/box.zarni", zarni, "/home/u/box.zarni"},
      {"/home/u/box.ZARNI", zarni, "/home/u/box.ZARNI"},
      {"/home/u/box.txt", zarni, "/home/u/box.txt.zarni"},
      {"/home/u/boxzarni", zarni, "/home/u/boxzarni.zarni"},
      {"/home/u/box.", zarni, "/home/u/box..zarni"},
      {"/home/u/teil.STL", meshes, "/home/u/teil.STL"},
      {"/home/u/teil.ast", meshes, "/home/u/teil.ast"},
      {"/home/u/teil", meshes, "/home/u/teil.3mf"},
      {"/home/u/notes", none, "/home/u/notes"},
      {"/home/u/notes", anything, "/home/u/notes"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_filter_extension(c.chosen, c.filters), c.settled) << c.chosen;
}

}  // namespace
}  // namespace ravik
