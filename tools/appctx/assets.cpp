// Walking the page folder and compressing its files; files are compressed in parallel on a few
// threads, since the largest (the page, the engine modules) dominate the build step.
#include "assets.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

namespace appctx {
namespace fs = std::filesystem;

// The key is the path below the page folder with forward slashes: page/js/app.js under page gives
// "/js/app.js". The paths are compared as text, without the disk, so both must be written from the
// same starting point.
std::string asset_key_of(const fs::path& page_dir, const fs::path& file) {
  return "/" + file.lexically_relative(page_dir).generic_string();
}

// Directory order is unspecified; sorting by key gives the same list for the same tree.
ravik::Result<std::vector<fs::path>> page_files(const fs::path& page_dir) {
  std::error_code ec;
  if (!fs::is_directory(page_dir, ec)) return ravik::fail("the page folder does not exist: " + page_dir.string());
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(page_dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  // A failed step also ends the loop, so only this check tells a broken listing from a finished
  // one.
  if (ec) return ravik::fail("cannot list " + page_dir.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(), [&](const fs::path& a, const fs::path& b) {
    return asset_key_of(page_dir, a) < asset_key_of(page_dir, b);
  });
  return files;
}

ravik::Result<std::vector<PackedAsset>> pack_assets(const fs::path& page_dir, int quality) {
  auto files = page_files(page_dir);
  if (!files) return std::move(files).take_error();
  std::vector<PackedAsset> assets(files->size());
  std::vector<std::string> errors(files->size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The shared counter hands each index to one thread, which writes only that slot of vectors
    // sized beforehand, so no lock is needed and results keep the sorted order.
    for (std::size_t i; (i = next++) < files->size();) {
      const fs::path& file = (*files)[i];
      std::ifstream in(file, std::ios::binary);
      const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A file that did not open has neither state.
      if (!in.good() && !in.eof()) {
        errors[i] = "cannot read " + file.string();
        continue;
      }
      std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 64);
      // Goes in as the room available and comes back as the compressed length, to which the buffer
      // is then cut.
      std::size_t size = out.size();
      if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                 reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data())) {
        errors[i] = "cannot compress " + file.string();
        continue;
      }
      out.resize(size);
      assets[i] = PackedAsset{asset_key_of(page_dir, file), content.size(), std::move(out)};
    }
  };
  // The core count may be reported as 0, which becomes 1; 16 becomes 4.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  // Read only after the joins. The first error in key order is returned, whichever thread failed
  // first, and then no assets are.
  for (const auto& e : errors) {
    if (!e.empty()) return ravik::fail(e);
  }
  return assets;
}

}  // namespace appctx
