// PNG decoding through libpng's simplified API, whose errors stay inside the png_image.
#include "forms/graphics/codecs/PngDecoder.h"

#include <png.h>

#include <bit>
#include <cstring>
#include <string>

#include "forms/Exceptions.h"

namespace forms {
namespace {

// libpng writes the four bytes of a pixel in this order; read back as a native 32-bit
// word they must come out as 0xAARRGGBB.
constexpr png_uint_32 kPixelFormat =
    std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// Owns a png_image; the simplified API reports problems through its `message` field and
// never prints or longjmps into our frames.
class PngImage {
 public:
  PngImage() {
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* operator->() { return &image_; }
  png_image* get() { return &image_; }

  [[noreturn]] void Fail() const {
    throw EInvalidGraphic(std::string("PNG data is invalid: ") + image_.message);
  }

 private:
  png_image image_;
};

}  // namespace

Raster DecodePng(std::span<const std::uint8_t> file) {
  PngImage image;
  if (file.empty()) throw EInvalidGraphic("PNG data is empty");
  if (!png_image_begin_read_from_memory(image.get(), file.data(), file.size())) image.Fail();
  // Checked before anything is allocated for the pixels.
  CheckRasterSize(image->width, image->height);
  const bool hasAlpha = (image->format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image->format = kPixelFormat;
  Raster out = MakeRaster(static_cast<int>(image->width), static_cast<int>(image->height));
  if (!png_image_finish_read(image.get(), nullptr, out.pixels.data(), 0, nullptr)) image.Fail();
  out.hasAlpha = hasAlpha;
  return out;
}

}  // namespace forms
