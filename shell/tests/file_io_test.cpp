// Whole-file writes: a replacement is a new file renamed over the old one (so what is there stays
// whole until the new bytes are complete, and keeps its permissions), and a write under a free name
// takes the first name that nobody has and never replaces anything.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "ravik/file_io.hpp"
#include "temp_dir.hpp"

namespace ravik {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFileReplace, WritesANewFileAndRenamesItOverTheOld) {
  TempDir dir;
  const fs::path file = dir.path() / "box.zarni", link = dir.path() / "kept-by-a-link";
  testing::write_file(file, "old content that is longer");
  ::chmod(file.c_str(), 0640);
  // A second name of the old file still shows the old bytes: they were never truncated or overwritten.
  fs::create_hard_link(file, link);

  ASSERT_TRUE(write_whole_file(file, "new").ok());
  EXPECT_EQ(testing::read_file(file), "new");
  EXPECT_EQ(testing::read_file(link), "old content that is longer");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"box.zarni", "kept-by-a-link"})) << "nothing left beside it";

  const fs::path fresh = dir.path() / "fresh.stl";
  ASSERT_TRUE(write_whole_file(fresh, "").ok());
  EXPECT_EQ(testing::read_file(fresh), "");
}

TEST(WholeFileReplace, FailuresLeaveEverythingAsItWas) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  testing::write_file(dir.path() / "folder" / "inside", "x");
  auto onto_folder = write_whole_file(dir.path() / "folder", "data");
  ASSERT_FALSE(onto_folder.ok());
  EXPECT_EQ(onto_folder.error(), "Is a directory (os error 21)");
  auto no_parent = write_whole_file(dir.path() / "missing" / "file", "data");
  ASSERT_FALSE(no_parent.ok());
  EXPECT_EQ(no_parent.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder"}));
  EXPECT_EQ(names_in(dir.path() / "folder"), (std::vector<std::string>{"inside"}));
}

// A file nobody may write (0444, the user's own, in a folder they may write) stays as it is, also
// for the superuser, whom the rename alone would let replace it.
TEST(WholeFileReplace, LeavesAWriteProtectedFileAsItIs) {
  TempDir dir;
  const fs::path file = dir.path() / "box.zarni";
  testing::write_file(file, "kept");
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(write_protected(file));
  auto refused = write_whole_file(file, "new");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Permission denied (os error 13)");
  EXPECT_EQ(testing::read_file(file), "kept");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"box.zarni"}));

  ::chmod(file.c_str(), 0644);
  EXPECT_FALSE(write_protected(file));
  EXPECT_FALSE(write_protected(dir.path() / "missing"));
  EXPECT_TRUE(write_whole_file(file, "new").ok());
}

TEST(FreeName, NumbersTheNameBeforeItsExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"box.zarni", "box (3).zarni"}, {"archive.tar.gz", "archive.tar (3).gz"}, {"notes", "notes (3)"}, {".hidden", ".hidden (3)"}};
  for (const auto& [name, numbered] : cases) EXPECT_EQ(numbered_file_name(name, 3), numbered) << name;
}

TEST(FreeName, TakesTheFirstFreeNameOnceAllowed) {
  TempDir dir;
  const fs::path folder = dir.path();
  testing::write_file(folder / "box.zarni", "theirs");
  fs::create_symlink(folder / "nowhere", folder / "box (1).zarni");
  testing::write_file(folder / "box (3).zarni", "also theirs");
  std::vector<std::string> asked;
  auto allowed = [&](const fs::path& candidate) -> Status {
    asked.push_back(candidate.filename().string());
    return {};
  };
  auto written = create_under_free_name(folder, "box.zarni", "ours", allowed);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written, folder / "box (2).zarni");
  EXPECT_EQ(testing::read_file(*written), "ours");
  EXPECT_EQ(asked, (std::vector<std::string>{"box (2).zarni"})) << "only free names are asked about";
  EXPECT_EQ(testing::read_file(folder / "box.zarni"), "theirs");
  EXPECT_EQ(testing::read_file(folder / "box (3).zarni"), "also theirs");
  EXPECT_FALSE(fs::exists(folder / "nowhere"));

  auto failed = create_under_free_name(folder / "missing", "x.stl", "y", [](const fs::path&) { return Status(); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "No such file or directory (os error 2)");
  auto refused = create_under_free_name(folder, "x.stl", "y", [](const fs::path& p) -> Status { return fail("no: " + p.filename().string()); });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no: x.stl");
  EXPECT_FALSE(fs::exists(folder / "x.stl"));
}

}  // namespace
}  // namespace ravik
