// The generated program source: one C++ file that defines `quvo::asset_table()` and
// `quvo::build_app_context()`, and one data file with every byte those refer to (the window icon's
// pixels, the page scripts, the compressed assets). The source pulls the data file in with the
// assembler's .incbin, so a front-end of any size costs the compiler nothing; the source itself only
// holds the configuration and the small table of asset keys and offsets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets.hpp"
#include "config.hpp"
#include "png_icon.hpp"

namespace appctx {

struct Slot {
  std::uint64_t offset;
  std::uint64_t size;
};

struct ContextData {
  std::vector<std::uint8_t> bytes;
  Slot icon;
  std::vector<Slot> page_scripts;
  std::vector<Slot> assets;
};

ravik::Result<ContextData> lay_out_data(const RgbaImage& icon, const std::vector<std::filesystem::path>& page_scripts,
                                        const std::vector<PackedAsset>& assets);

std::string emit_source(const ContextConfig& config, const RgbaImage& icon, const ContextData& data,
                        const std::vector<PackedAsset>& assets, const std::filesystem::path& data_file);

// A C++ string literal of any bytes.
std::string cpp_string(std::string_view bytes);

}  // namespace appctx
