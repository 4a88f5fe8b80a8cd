// The front-end files for the asset table: every regular file below the page folder, keyed by its
// path below that folder with "/" separators and a leading "/", in byte order of the keys, each
// compressed as one standard Brotli stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ravik/result.hpp"

namespace appctx {

struct PackedAsset {
  std::string key;
  std::uint64_t size;
  std::vector<std::uint8_t> compressed;
};

ravik::Result<std::vector<std::filesystem::path>> page_files(const std::filesystem::path& page_dir);
std::string asset_key_of(const std::filesystem::path& page_dir, const std::filesystem::path& file);
ravik::Result<std::vector<PackedAsset>> pack_assets(const std::filesystem::path& page_dir, int quality);

}  // namespace appctx
