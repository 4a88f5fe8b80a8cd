// A PNG icon as RGBA pixels, row by row from the top, four bytes per pixel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "ravik/result.hpp"

namespace appctx {

struct RgbaImage {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> pixels;
};

ravik::Result<RgbaImage> read_png_rgba(const std::filesystem::path& file);

}  // namespace appctx
