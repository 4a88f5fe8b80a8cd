// The page decoded ahead: its first request and every later one answer as the table does, and other
// requests in between leave the decoded copy for the page.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "ravik/asset_server.hpp"

namespace ravik {
namespace {

struct PackedFile {
  std::string key;
  std::string content;
};

// A table of Brotli-packed files, as the generator builds one.
class Packed {
 public:
  // Lays the packed files end to end in one vector, in the order given.
  explicit Packed(const std::vector<PackedFile>& files) {
    for (const PackedFile& file : files) {
      std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(file.content.size()) + 16);
      std::size_t size = packed.size();
      EXPECT_TRUE(BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, file.content.size(),
                                        reinterpret_cast<const std::uint8_t*>(file.content.data()), &size,
                                        packed.data()));
      // The offset has to be taken before the insert below, while data_ still ends where this file
      // is going to start.
      entries_.push_back(AssetEntry{file.key, data_.size(), size, file.content.size()});
      data_.insert(data_.end(), packed.begin(), packed.begin() + std::ptrdiff_t(size));
    }
  }
  AssetTable table() const { return AssetTable(entries_, data_); }

 private:
  std::vector<AssetEntry> entries_;
  std::vector<std::uint8_t> data_;
};

std::string text(const AssetResponse& response) { return std::string(response.body.begin(), response.body.end()); }

TEST(AssetServer, AnswersAsTheTableDoesBeforeAndAfterThePageDecodedAhead) {
  // The long run of one letter makes the packed page far smaller than the decoded one, so a mix-up
  // of the two sizes would show in the body.
  const std::string page = "<!DOCTYPE html><html><body>" + std::string(100000, 'x') + "</body></html>";
  const Packed packed({{"/addons/a.js", "let a;"}, {"/index.html", page}});
  const AssetTable table = packed.table();
  // The second argument is the key of the page that the server decodes ahead of the requests.
  AssetServer server(table, "/index.html");

  // The page is asked for after another file, twice in a row, as / and through the fallback of a
  // missing path, so a decoded copy that is used up, or handed out for the wrong path, would be
  // noticed.
  const char* requests[] = {"/addons/a.js", "/index.html", "/index.html", "/", "/addons/a.js", "/missing.js"};
  for (const char* request : requests) {
    // The plain lookup in the table serves as the reference, so status, type and body need no
    // expected values of their own here.
    const AssetResponse expected = resolve_asset(table, request);
    const AssetResponse served = server.answer(request);
    EXPECT_EQ(served.status, expected.status) << request;
    EXPECT_EQ(served.mime_type, expected.mime_type) << request;
    EXPECT_EQ(text(served), text(expected)) << request;
  }
  // The loop compares two answers with each other; this compares with the original text, and after
  // all the other requests have been made.
  EXPECT_EQ(text(server.answer("/index.html")), page);
}

// With no page to decode ahead, the server must give the table's own answer, a 500 that names the
// key, and not an empty page.
TEST(AssetServer, APageMissingFromTheTableIsAnsweredAsWithoutIt) {
  const Packed packed(std::vector<PackedFile>{{"/addons/a.js", "let a;"}});
  const AssetTable table = packed.table();
  AssetServer server(table, "/index.html");
  // Asked twice, because the first request for the page and later ones may be answered in
  // different ways.
  for (int load = 0; load < 2; ++load) {
    const AssetResponse served = server.answer("/index.html");
    EXPECT_EQ(served.status, 500);
    EXPECT_EQ(text(served), "asset not found: index.html");
  }
}

}  // namespace
}  // namespace ravik
