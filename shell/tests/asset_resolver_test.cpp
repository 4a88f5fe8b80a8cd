// Request paths against a small asset table: keys, the fallback to the page, content types, a corrupt
// entry and a table without the page.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ravik/asset_resolver.hpp"

namespace ravik {
namespace {

// An asset table built the way the generator builds one; `corrupt` entries get bytes that do not
// decode.
class FixtureTable {
 public:
  // Packs the files one after another into a single byte vector and notes for each where its bytes
  // start, how many there are and how long the content is unpacked.
  FixtureTable(const std::map<std::string, std::string>& files, const std::set<std::string>& corrupt = {}) {
    for (const auto& [key, content] : files) {
      std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(content.size()) + 16);
      // The encoder reads this as the room in the buffer and overwrites it with the number of
      // bytes it wrote.
      std::size_t size = packed.size();
      if (corrupt.contains(key)) {
        // The entry still gets a matching offset and size, so lookup finds it and the failure
        // arises in decoding.
        packed.assign({0xde, 0xad, 0xbe, 0xef});
        size = packed.size();
      } else {
        // EXPECT and not ASSERT, because ASSERT returns from the function and can't be used in a
        // constructor.
        EXPECT_TRUE(BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, content.size(),
                                          reinterpret_cast<const std::uint8_t*>(content.data()), &size, packed.data()));
      }
      keys_.push_back(key);
      // The offset is the length of the data so far: if the first file packs to 10 bytes, it
      // starts at 0 and the second at 10. The key stays empty until the loop is over.
      entries_.push_back(AssetEntry{{}, data_.size(), size, content.size()});
      // The buffer is larger than what the encoder wrote, so just the first size bytes are taken.
      data_.insert(data_.end(), packed.begin(), packed.begin() + std::ptrdiff_t(size));
    }
    // Adding to keys_ can move the strings already in it, so the entries get their keys once it
    // has stopped growing.
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].key = keys_[i];
  }
  AssetTable table() const { return AssetTable(entries_, data_); }

 private:
  std::vector<std::string> keys_;
  std::vector<AssetEntry> entries_;
  std::vector<std::uint8_t> data_;
};

const std::string page = "<!DOCTYPE html><html><body>page</body></html>";
// The length is given because the text begins with a zero byte; read as a plain C string it would
// be empty.
const std::string wasm("\0asm\1\0\0\0", 8);

TEST(AssetKey, FromRequestPaths) {
  // Query and fragment are cut, a trailing slash is dropped and repeated slashes become one.
  // Backslashes turn into slashes even when they arrive as %5C, so that step follows the
  // percent-decoding. The lone byte E4 is not valid UTF-8 and becomes the replacement character,
  // EF BF BD. Dot segments stay as they are, so such a key names nothing but an entry spelled the
  // same way.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/addons/a.js?v=3#top", "/addons/a.js"},
      {"/addons/dir/", "/addons/dir"},
      {"/addons/my%20file.js", "/addons/my file.js"},
      {"/addons/%E4.js", "/addons/\xEF\xBF\xBD.js"},
      {"/addons/../index.html", "/addons/../index.html"},
      {"/addons/./a.js", "/addons/./a.js"},
      {"/addons\\win\\a.js", "/addons/win/a.js"},
      {"/addons%5Ca.js", "/addons/a.js"},
      {"//double//slash", "/double/slash"},
      {"/C:/x/a.js", "C:/x/a.js"},
  };
  for (const auto& [request, key] : cases) EXPECT_EQ(asset_key(request), key) << request;
}

// A request is tried under its own key, then as a .html file, then as a folder with an index.html:
// /docs finds /docs.html and /guide finds /guide/index.html. What is still not found gets the
// page.
TEST(ResolveAsset, LookupOrderAndTypes) {
  // engine.js holds the same bytes as engine.wasm, to show that content recognised as WebAssembly
  // outweighs the file extension when the type is chosen.
  FixtureTable fixture({{"/index.html", page},
                        {"/addons/a.js", "let a;"},
                        {"/addons/my file.js", "let b;"},
                        {"/addons/LANG_switch/de-de/locale.m1ni.json", "{\"p\":1}"},
                        {"/addons/engine.wasm", wasm},
                        {"/addons/engine.js", wasm},
                        {"/docs.html", "<p>docs</p>"},
                        {"/guide/index.html", "<html>guide</html>"},
                        {"/addons/data.bin", "xyz"},
                        {"/addons/broken.js", "gone"}},
                       {"/addons/broken.js"});
  const AssetTable table = fixture.table();
  struct Case {
    const char* request;
    const char* type;
    // A std::string and not a C string, because the WebAssembly body contains zero bytes and must
    // be compared over its full length.
    std::string body;
  } cases[] = {
      {"/", "text/html", page},
      {"/index.html", "text/html", page},
      {"/addons/a.js?x=1", "text/javascript", "let a;"},
      {"/addons/my%20file.js", "text/javascript", "let b;"},
      {"/addons/LANG_switch/de-de/locale.m1ni.json?t=5", "application/json", "{\"p\":1}"},
      {"/addons/LANG_switch/fr-fr/locale.lathe.json", "text/html", page},
      {"/addons/engine.wasm", "application/wasm", wasm},
      {"/addons/engine.js", "application/wasm", wasm},
      {"/docs", "text/html", "<p>docs</p>"},
      {"/guide", "text/html", "<html>guide</html>"},
      {"/guide/", "text/html", "<html>guide</html>"},
      {"/addons/data.bin", "application/octet-stream", "xyz"},
      {"/addons/../index.html", "text/html", page},
      {"/addons\\a.js", "text/javascript", "let a;"},
      {"/addons/broken.js", "text/html", page},
      {"/no/such.js", "text/html", page},
  };
  for (const Case& c : cases) {
    AssetResponse r = resolve_asset(table, c.request);
    // The fallback also answers 200, so a missing script or locale file shows itself by the type
    // text/html and not by the status.
    EXPECT_EQ(r.status, 200) << c.request;
    EXPECT_EQ(r.mime_type, c.type) << c.request;
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), c.body) << c.request;
  }
}

TEST(ResolveAsset, WithoutThePageAnswers500) {
  // The map type is written out because bare nested braces around a single pair of literals can
  // match more than one constructor.
  FixtureTable fixture(std::map<std::string, std::string>{{"/addons/a.js", "let a;"}});
  AssetResponse r = resolve_asset(fixture.table(), "/missing.js?q");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.mime_type, "text/plain");
  // The text names the key without its leading slash and without the query: /missing.js?q becomes
  // missing.js.
  EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "asset not found: missing.js");
}

TEST(AssetTable, EntriesOutsideTheDataAreMissing) {
  const std::vector<std::uint8_t> data = {1, 2, 3};
  // The numbers are offset, packed size and unpacked size. /a starts inside the three bytes but
  // would end at 2 + 5 = 7, and /b starts beyond them at 9. Both must give the same empty answer
  // as /c, which has no entry at all.
  const AssetEntry entries[] = {{"/a", 2, 5, 1}, {"/b", 9, 1, 1}};
  AssetTable table(entries, data);
  EXPECT_FALSE(table.get("/a"));
  EXPECT_FALSE(table.get("/b"));
  EXPECT_FALSE(table.get("/c"));
}

}  // namespace
}  // namespace ravik
