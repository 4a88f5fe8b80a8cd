// PNG decoding through libpng's simplified reading interface, converting any colour type to RGBA.
#include "png_icon.hpp"

#include <png.h>

#include <cstring>

namespace appctx {

// Reads the header first to learn the dimensions, sizes the pixel buffer from them, then decodes
// into it; either step's failure becomes a message with libpng's own text.
ravik::Result<RgbaImage> read_png_rgba(const std::filesystem::path& file) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    return ravik::fail("cannot read the icon " + file.string() + ": " + image.message);
  }
  // Must precede PNG_IMAGE_SIZE, which computes from the format: a 2x2 RGBA image takes 16 bytes.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return ravik::fail("cannot decode the icon " + file.string() + ": " + message);
  }
  return out;
}

}  // namespace appctx
