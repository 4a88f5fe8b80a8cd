// Canonical paths and the places file calls may reach: dialog picks by access, scope folders, and no
// way out through "..", relative names or links.
#include <gtest/gtest.h>

#include "fake_host.hpp"
#include "ravik/file_access.hpp"
#include "ravik/file_io.hpp"
#include "temp_dir.hpp"

namespace ravik {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// Covers the way of a path from its text to the disk: canonical_path and is_below work on names,
// FileAccess::check decides about a path, an access and a command's scope, and write_whole_file in
// CreateNew mode does the write. The check depends on state: picks, noted writes and noted
// removals change what later calls allow. A CheckedPath with true as its second value marks a free
// name in the download folder, which may be created but not replaced. The fixture uses real
// folders, because links have to be resolved on disk.
TEST(CanonicalPath, RefusesRelativePathsAndDotDot) {
  EXPECT_FALSE(canonical_path("").ok());
  EXPECT_FALSE(canonical_path("rel/x").ok());
  EXPECT_FALSE(canonical_path("/tmp/../etc/passwd").ok());
  EXPECT_FALSE(canonical_path("/tmp/a/..").ok());
  EXPECT_EQ(*canonical_path("/tmp/./x//y/"), fs::path("/tmp/x/y"));
}

TEST(CanonicalPath, IsBelowMeansStrictlyInside) {
  EXPECT_TRUE(is_below("/a/b/c", "/a/b"));
  EXPECT_TRUE(is_below("/a/b/c", "/a"));
  EXPECT_FALSE(is_below("/a/b", "/a/b"));
  // Whole components are compared, not characters: /a/bc starts with the text /a/b but is its
  // sibling.
  EXPECT_FALSE(is_below("/a/bc", "/a/b"));
  EXPECT_FALSE(is_below("/a", "/a/b"));
}

class FileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(cache);
    fs::create_directories(downloads);
    fs::create_directories(outside);
    host.cache_dir = cache;
    host.download_dir = downloads;
  }
  Result<CheckedPath> check(const fs::path& p, Access a) { return files.check(p.string(), a, scope); }

  // Members are initialised in this order: the three folders are built from dir, and files is
  // built from host.
  TempDir dir;
  fs::path cache = dir / "cache";
  fs::path downloads = dir / "downloads";
  fs::path outside = dir / "outside";
  testing::FakeHost host;
  FileAccess files{host};
  // The first list allows, the second denies. $APPCACHE stands for host.cache_dir and $DOWNLOAD
  // for host.download_dir.
  CommandScope scope{{json{{"path", "$APPCACHE/**"}}, json{{"path", "$DOWNLOAD/**"}}}, {}};
};

TEST_F(FileAccessTest, ScopeFoldersAllowEverythingBelowThem) {
  EXPECT_EQ(*check(cache / "x.tmp", Access::Write), CheckedPath{cache / "x.tmp"});
  // Neither new nor deep exists, so a path passes even when its parent folders are missing.
  EXPECT_TRUE(check(cache / "new" / "deep" / "x", Access::Read).ok());
  EXPECT_EQ(*check(downloads / "model.stl", Access::Write), (CheckedPath{downloads / "model.stl", true}));
  // In turn: the scope folder itself, a folder outside, a sibling whose name merely starts with
  // "cache", a way out through "..", and a system file. The error repeats the path as the caller
  // gave it.
  const fs::path refused[] = {cache, outside / "x", dir / "cache2" / "x", cache / ".." / "outside" / "x", "/etc/passwd"};
  for (const auto& p : refused) {
    auto r = check(p, Access::Read);
    ASSERT_FALSE(r.ok()) << p;
    EXPECT_EQ(r.error(), "path not allowed: " + p.string());
  }
}

TEST_F(FileAccessTest, LinksOutOfAFolderAreRefused) {
  testing::write_file(outside / "secret", "s");
  fs::create_symlink(outside / "secret", cache / "link");
  fs::create_directory_symlink(outside, cache / "dirlink");
  EXPECT_FALSE(check(cache / "link", Access::Read).ok());
  EXPECT_FALSE(check(cache / "dirlink" / "secret", Access::Read).ok());
  // new-file does not exist, so there is no file to resolve; the link in its parent folder has to
  // be noticed instead.
  EXPECT_FALSE(check(cache / "dirlink" / "new-file", Access::Write).ok());
}

TEST_F(FileAccessTest, PicksAllowTheirOwnAccessOnly) {
  // Neither file is created: a pick is matched by its path and needs nothing on disk.
  const fs::path opened = outside / "box.zarni", saved = outside / "export.stl";
  files.allow_picked(opened.string(), Access::Read);
  files.allow_picked(saved.string(), Access::Write);
  EXPECT_TRUE(check(opened, Access::Read).ok());
  EXPECT_FALSE(check(opened, Access::Write).ok());
  EXPECT_TRUE(check(saved, Access::Write).ok());
  EXPECT_FALSE(check(saved, Access::Read).ok());
  EXPECT_FALSE(check(outside / "other.zarni", Access::Read).ok());
  // The same file named another way is the same pick.
  EXPECT_TRUE(check(outside / "." / "box.zarni", Access::Read).ok());
}

TEST_F(FileAccessTest, DenyValuesWinAndMissingFoldersAllowNothing) {
  CommandScope with_deny = scope;
  // The denied folder lies inside $DOWNLOAD, which the scope allows, so both lists match and the
  // deny has to win.
  with_deny.deny.push_back(json{{"path", "$DOWNLOAD/private/**"}});
  EXPECT_FALSE(files.check((downloads / "private" / "x").string(), Access::Read, with_deny).ok());
  EXPECT_TRUE(files.check((downloads / "public" / "x").string(), Access::Write, with_deny).ok());
  // With no folder behind $APPCACHE its entry matches nothing, rather than everything. The empty
  // scope below allows nothing either.
  host.cache_dir.reset();
  EXPECT_FALSE(check(cache / "x", Access::Read).ok());
  EXPECT_FALSE(files.check((cache / "x").string(), Access::Read, CommandScope{}).ok());
}

// In the download folder only what this run wrote is the page's; everything else there is another
// program's or the user's. A pick stays what it is, also there.
TEST_F(FileAccessTest, TheDownloadFolderIsTheRunsOwnOnlyWhereItWrote) {
  testing::write_file(downloads / "foreign.stl", "theirs");
  // The link's target is missing, so fs::exists would call the name free. It must count as taken,
  // or a write through it would create downloads/nowhere.
  fs::create_symlink(downloads / "nowhere", downloads / "dangling.stl");
  const fs::path fresh = downloads / "fresh.stl", foreign = downloads / "foreign.stl";
  EXPECT_EQ(*check(fresh, Access::Write), (CheckedPath{fresh, true}));
  for (Access access : {Access::Read, Access::Remove}) EXPECT_FALSE(check(fresh, access).ok());
  for (Access access : {Access::Read, Access::Write, Access::Remove}) {
    EXPECT_FALSE(check(foreign, access).ok());
    EXPECT_FALSE(check(downloads / "dangling.stl", access).ok());
  }
  // The note alone makes the path the run's own; no file is written here. Reading and removing now
  // pass, and the create-only mark is gone until note_removed brings it back.
  files.note_written(fresh);
  for (Access access : {Access::Read, Access::Write, Access::Remove}) EXPECT_EQ(*check(fresh, access), CheckedPath{fresh});
  files.note_removed(fresh);
  EXPECT_EQ(*check(fresh, Access::Write), (CheckedPath{fresh, true}));
  files.allow_picked(foreign.string(), Access::Write);
  EXPECT_EQ(*check(foreign, Access::Write), CheckedPath{foreign});
  // A write pick covers removal too, and it carries no create-only mark although the file was
  // there before.
  EXPECT_EQ(*check(foreign, Access::Remove), CheckedPath{foreign});
  // The cache folder is the application's own: nothing of this applies there.
  testing::write_file(cache / "old.tmp", "x");
  EXPECT_EQ(*check(cache / "old.tmp", Access::Remove), CheckedPath{cache / "old.tmp"});
}

// A name taken between the check and the write, by a file or a link, is left as it is.
TEST_F(FileAccessTest, ACreatingWriteNeverReplaces) {
  testing::write_file(downloads / "late.stl", "theirs");
  fs::create_symlink(outside / "target", downloads / "link.stl");
  for (const char* name : {"late.stl", "link.stl"}) {
    auto written = write_whole_file(downloads / name, "ours", WriteMode::CreateNew);
    ASSERT_FALSE(written.ok()) << name;
    EXPECT_EQ(written.error(), "File exists (os error 17)");
  }
  EXPECT_EQ(testing::read_file(downloads / "late.stl"), "theirs");
  // Had the write followed link.stl, it would have created this file outside the download folder.
  EXPECT_FALSE(fs::exists(outside / "target"));
  ASSERT_TRUE(write_whole_file(downloads / "new.stl", "ours", WriteMode::CreateNew).ok());
  EXPECT_EQ(testing::read_file(downloads / "new.stl"), "ours");
}

}  // namespace
}  // namespace ravik
