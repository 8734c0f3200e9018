// PNG decoding through libpng's simplified API, whose errors stay inside the png_image.
#include "forms/graphics/codecs/PngDecoder.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// What the row-by-row reader shares with libpng's callbacks, which must not throw: errors
// end in a longjmp back to ReadRows, with the message kept here.
struct RowReading {
  std::span<const std::uint8_t> file;
  std::size_t position = 0;
  char message[200] = {};
  std::optional<RowShrinker> rows;
  std::vector<std::uint32_t> row;
  bool hasAlpha = false;  // an alpha channel or a transparent colour
};

void ReadBytes(png_structp png, png_bytep out, std::size_t count) {
  RowReading& reading = *static_cast<RowReading*>(png_get_io_ptr(png));
  if (count > reading.file.size() - reading.position) png_error(png, "the data is truncated");
  std::memcpy(out, reading.file.data() + reading.position, count);
  reading.position += count;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  RowReading& reading = *static_cast<RowReading*>(png_get_error_ptr(png));
  std::snprintf(reading.message, sizeof reading.message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Whether libpng's row transformations give what the simplified API gives: no interlacing
// (whose passes need the whole picture), at most 8 bits per sample and no gamma to convert
// (none given, or that of sRGB, within the range the simplified API takes for it).
bool RowsMatchTheWholeDecode(png_structp png, png_infop info) {
  png_fixed_point gamma = 45455;  // 1 / 2.2, as sRGB
  if (png_get_valid(png, info, PNG_INFO_gAMA)) png_get_gAMA_fixed(png, info, &gamma);
  return png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
         png_get_bit_depth(png, info) <= 8 && gamma >= 45000 && gamma <= 46000;
}

// The libpng calls, in a frame that holds nothing with a destructor: an error longjmps here.
// Returns false when the picture must be decoded whole instead; throws for bad data.
bool ReadRows(png_structp png, png_infop info, RowReading& reading, Size cover) {
  if (setjmp(png_jmpbuf(png))) {
    throw EInvalidGraphic(std::string("PNG data is invalid: ") + reading.message);
  }
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  CheckRasterSize(width, height);
  if (!RowsMatchTheWholeDecode(png, info)) return false;
  const png_byte colourType = png_get_color_type(png, info);
  const bool alpha =
      (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
    png_set_swap_alpha(png);
  }
  png_read_update_info(png, info);
  reading.hasAlpha = alpha;
  reading.rows.emplace(Size{static_cast<int>(width), static_cast<int>(height)}, cover, !alpha);
  reading.row.resize(width);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, reinterpret_cast<png_bytep>(reading.row.data()), nullptr);
    reading.rows->AddRow(static_cast<int>(y), reading.row.data());
  }
  return true;
}

struct ReadStructFreer {
  png_structp png;
  png_infop info;
  ~ReadStructFreer() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

ShrunkPicture DecodePng(std::span<const std::uint8_t> file, Size cover) {
  if (file.empty()) throw EInvalidGraphic("PNG data is empty");
  RowReading reading;
  reading.file = file;
  ReadStructFreer state{png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning),
                        nullptr};
  if (!state.png) throw EInvalidGraphic("PNG data is invalid: out of memory");
  state.info = png_create_info_struct(state.png);
  if (!state.info) throw EInvalidGraphic("PNG data is invalid: out of memory");
  png_set_read_fn(state.png, &reading, ReadBytes);
  if (ReadRows(state.png, state.info, reading, cover)) {
    ShrunkPicture picture = reading.rows->Finish();
    picture.raster.hasAlpha = reading.hasAlpha;
    return picture;
  }
  // Decoded whole, then shrunk.
  const Raster whole = DecodePng(file);
  RowShrinker rows({whole.width, whole.height}, cover, !whole.hasAlpha);
  for (int y = 0; y < whole.height; ++y) {
    rows.AddRow(y, whole.pixels.data() + static_cast<std::size_t>(y) * whole.width);
  }
  ShrunkPicture picture = rows.Finish();
  picture.raster.hasAlpha = whole.hasAlpha;
  return picture;
}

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
