// PNG decoding through libpng's simplified API, whose errors stay inside the png_image.
#include "forms/graphics/codecs/PngDecoder.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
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
// end in a longjmp back to the function that entered libpng, with the message kept here.
struct RowReading {
  ByteSource* file = nullptr;
  std::uint64_t position = 0;
  char message[200] = {};
};

void ReadBytes(png_structp png, png_bytep out, std::size_t count) {
  RowReading& reading = *static_cast<RowReading*>(png_get_io_ptr(png));
  char failure[sizeof reading.message] = {};
  bool failed = false;
  std::size_t copied = 0;
  try {
    copied = reading.file->CopyTo(reading.position, std::span<std::uint8_t>(out, count));
  } catch (const std::exception& error) {
    std::snprintf(failure, sizeof failure, "%s", error.what());
    failed = true;
  }
  // Outside the handler: the longjmp must not leave an exception behind.
  if (failed) png_error(png, failure);
  if (copied < count) png_error(png, "the data is truncated");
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

// What the header says.
struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool alpha = false;   // an alpha channel or a transparent colour
  bool byRows = false;  // false: the picture must be decoded whole
};

// The most pixels of a PNG decoded whole (interlaced, 16 bits a sample or gamma to convert):
// 64 MB of them, far more than any icon.
constexpr std::uint64_t kMostWholePixels = std::uint64_t{1} << 24;

[[noreturn]] void FailWith(const RowReading& reading) {
  throw EInvalidGraphic(std::string("PNG data is invalid: ") + reading.message);
}

// Each function that enters libpng sets where its errors return, in a frame that holds
// nothing with a destructor. Reads the header and, where the rows can be read one by one,
// sets libpng up to give them as 0xAARRGGBB words.
void ReadHeader(png_structp png, png_infop info, RowReading& reading, PngHeader& header) {
  if (setjmp(png_jmpbuf(png))) FailWith(reading);
  png_read_info(png, info);
  header.width = png_get_image_width(png, info);
  header.height = png_get_image_height(png, info);
  CheckRasterSize(header.width, header.height);
  const png_byte colourType = png_get_color_type(png, info);
  header.alpha =
      (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  header.byRows = RowsMatchTheWholeDecode(png, info);
  if (!header.byRows) return;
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
}

void ReadRow(png_structp png, RowReading& reading, std::uint32_t* row) {
  if (setjmp(png_jmpbuf(png))) FailWith(reading);
  png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
}

// PNG data whose header has been read, its rows read one by one through libpng, or decoded
// whole when libpng cannot give them as the whole decode would.
class PendingPng final : public PendingRows {
 public:
  PendingPng(std::unique_ptr<ByteSource> file, Size cover) : file_(std::move(file)) {
    if (file_->Size() == 0) throw EInvalidGraphic("PNG data is empty");
    reading_.file = file_.get();
    state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading_, OnError, OnWarning);
    if (!state_.png) throw EInvalidGraphic("PNG data is invalid: out of memory");
    state_.info = png_create_info_struct(state_.png);
    if (!state_.info) throw EInvalidGraphic("PNG data is invalid: out of memory");
    png_set_read_fn(state_.png, &reading_, ReadBytes);
    ReadHeader(state_.png, state_.info, reading_, header_);
    // A picture decoded whole holds all its pixels at once, however small it is shown.
    if (!header_.byRows && std::uint64_t{header_.width} * header_.height > kMostWholePixels) {
      throw EInvalidGraphic(
          "PNG: an interlaced or 16-bit picture of more than 16,777,216 pixels");
    }
    rows_.emplace(Size{static_cast<int>(header_.width), static_cast<int>(header_.height)}, cover,
                  !header_.alpha);
    rows_->Output()->hasAlpha = header_.alpha;
    if (header_.byRows) row_.resize(header_.width);
  }

  bool DecodeMore() override {
    if (!header_.byRows) return DecodeWhole();
    ReadRow(state_.png, reading_, row_.data());
    rows_->AddRow(next_, row_.data());
    return ++next_ < static_cast<int>(header_.height);
  }
  RowShrinker& Rows() override { return *rows_; }
  bool TopRowFirst() const override { return true; }

 private:
  struct ReadStructFreer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructFreer() { png_destroy_read_struct(&png, &info, nullptr); }
  };

  // Decodes the picture whole, then hands every row over at once.
  bool DecodeWhole() {
    const Raster whole = DecodePng(file_->Bytes(0, file_->Size()));
    if (whole.width != static_cast<int>(header_.width) ||
        whole.height != static_cast<int>(header_.height)) {
      throw EInvalidGraphic("PNG data is invalid: the picture's size changed while decoding");
    }
    for (int y = 0; y < whole.height; ++y) {
      rows_->AddRow(y, whole.pixels.data() + static_cast<std::size_t>(y) * whole.width);
    }
    return false;
  }

  const std::unique_ptr<ByteSource> file_;
  RowReading reading_;
  ReadStructFreer state_;
  PngHeader header_;
  std::optional<RowShrinker> rows_;
  std::vector<std::uint32_t> row_;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<PendingRows> StartPng(std::unique_ptr<ByteSource> file, Size cover) {
  return std::make_unique<PendingPng>(std::move(file), cover);
}

ShrunkPicture DecodePng(std::span<const std::uint8_t> file, Size cover) {
  return DecodeRowsLeft(*StartPng(std::make_unique<MemoryBytes>(file, "PNG data"), cover));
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
