// The generator's pieces: asset keys and packing, the data layout and the literals of the source.
#include <gtest/gtest.h>

#include "emit.hpp"
#include "ravik/asset_table.hpp"
#include "temp_dir.hpp"

namespace appctx {
namespace {
namespace fs = std::filesystem;
using ravik::testing::write_file;

// Packs a small page folder and reads it back through the runtime's AssetTable, so packing, layout
// and lookup are tested against each other; a second test covers the string literals of the
// generated source.
TEST(PackAssets, KeysEveryFileBelowThePageFolderInByteOrder) {
  ravik::testing::TempDir dir;
  fs::create_directories(dir / "addons" / "LANG_switch" / "de-de");
  write_file(dir / "index.html", "<!DOCTYPE html>" + std::string(5000, 'x'));
  write_file(dir / "addons" / "LANG_switch" / "de-de" / "basis.json", "{}");
  // Byte order puts "Z" (90) before "a" (97). The file is empty to show that an empty asset is
  // still found.
  write_file(dir / "addons" / "Z.js", "");
  write_file(dir / "addons" / "a.js", "let a;");
  auto packed = pack_assets(dir.path(), 5);
  ASSERT_TRUE(packed.ok()) << packed.error();
  std::vector<std::string> keys;
  for (const auto& a : *packed) keys.push_back(a.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/addons/LANG_switch/de-de/basis.json", "/addons/Z.js", "/addons/a.js",
                                            "/index.html"}));

  // One RGBA pixel is four bytes, expected at the very start of the data.
  RgbaImage icon{1, 1, {1, 2, 3, 4}};
  auto data = lay_out_data(icon, {}, *packed);
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data->icon.offset, 0u);
  EXPECT_EQ(data->icon.size, 4u);
  std::vector<ravik::AssetEntry> entries;
  for (std::size_t i = 0; i < packed->size(); ++i) {
    entries.push_back({(*packed)[i].key, data->assets[i].offset, data->assets[i].size, (*packed)[i].size});
  }
  ravik::AssetTable table(entries, data->bytes);
  auto page = table.get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(std::string(page->begin(), page->end()), "<!DOCTYPE html>" + std::string(5000, 'x'));
  auto empty = table.get("/addons/Z.js");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(pack_assets(dir / "missing", 5).ok());
}

TEST(EmitSource, StringLiteralsTakeAnyBytes) {
  EXPECT_EQ(cpp_string("plain"), "\"plain\"");
  EXPECT_EQ(cpp_string("a\"b\\c\n"), "\"a\\\"b\\\\c\\012\"");
  // An octal escape ends after three digits, so the "1" after \244 stays a character of its own; a
  // hexadecimal escape would swallow it.
  EXPECT_EQ(cpp_string("\xc3\xa4" "1"), "\"\\303\\2441\"");
}

}  // namespace
}  // namespace appctx
