// Decoder for TIFF files, through libtiff's RGBA interface, reading from memory.
#include "forms/graphics/codecs/TiffDecoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/PendingRows.h"
#include "forms/graphics/codecs/TiffLibrary.h"

namespace forms {
namespace {

// The largest single allocation libtiff may make for its own buffers (a strip or a tile):
// 256 MiB, as large as the largest raster, the cap libtiff's own tools use. The raster is
// ours and checked against the pixel limit separately.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} * 1024 * 1024;

// The file as libtiff reads it: a source and the position in it.
struct SourceFile {
  ByteSource& source;
  std::uint64_t position;
};

SourceFile& FileOf(thandle_t handle) { return *static_cast<SourceFile*>(handle); }

// Reads straight into libtiff's buffer; a source that fails to read (a file that cannot be
// read any more) reads as the end of the data, which libtiff reports.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  SourceFile& file = FileOf(handle);
  if (count <= 0) return 0;
  try {
    const std::size_t n = file.source.CopyTo(
        file.position, {static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(count)});
    file.position += n;
    return static_cast<tmsize_t>(n);
  } catch (const std::exception&) {
    return -1;
  }
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  SourceFile& file = FileOf(handle);
  const std::uint64_t base = whence == SEEK_CUR   ? file.position
                             : whence == SEEK_END ? file.source.Size()
                                                  : 0;
  // Offsets are unsigned; a "negative" one wraps around and lands far past the end, where
  // reads simply return nothing.
  file.position = base + offset;
  return file.position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return FileOf(handle).source.Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The first error libtiff reports for the file. Called from C code: it must not throw.
struct ErrorLog {
  char message[512];
};

// The name libtiff puts into some of its messages.
constexpr char kFileName[] = "picture";

// The module (a libtiff function) and the file name are left out: they mean nothing to the
// person looking at the picture.
int RecordError(TIFF*, void* user, const char*, const char* format, va_list args) {
  ErrorLog& log = *static_cast<ErrorLog*>(user);
  if (log.message[0] != '\0') return 1;
  std::vsnprintf(log.message, sizeof log.message, format, args);
  const std::size_t prefix = sizeof kFileName - 1;
  if (std::strncmp(log.message, kFileName, prefix) == 0 &&
      std::strncmp(log.message + prefix, ": ", 2) == 0) {
    std::memmove(log.message, log.message + prefix + 2, std::strlen(log.message + prefix + 2) + 1);
  }
  return 1;  // handled: the global handlers are not called
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { Tiff()->Close(tif); }
};
struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { Tiff()->OpenOptionsFree(options); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

[[noreturn]] void Fail(const ErrorLog& log, const char* fallback) {
  throw EInvalidGraphic(std::string("TIFF: ") + (log.message[0] ? log.message : fallback));
}

TiffPtr Open(const TiffLibrary& tiff, SourceFile& file, ErrorLog& log) {
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(tiff.OpenOptionsAlloc());
  if (!options) throw EInvalidGraphic("TIFF: out of memory");
  tiff.OpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
  tiff.OpenOptionsSetErrorHandlerExtR(options.get(), RecordError, &log);
  tiff.OpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  // "m": never map; the file is read through its source and the map procs decline anyway.
  TiffPtr tif(tiff.ClientOpenExt(kFileName, "rm", &file, ReadProc, WriteProc, SeekProc, CloseProc,
                                 SizeProc, MapProc, UnmapProc, options.get()));
  if (!tif) Fail(log, "not a TIFF file");
  return tif;
}

bool HasAlpha(const TiffLibrary& tiff, TIFF* tif) {
  std::uint16_t count = 0;
  std::uint16_t* kinds = nullptr;
  if (!tiff.GetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0) return false;
  return kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
}

std::uint32_t Unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
  return std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha);
}

// libtiff packs A, B, G, R from the top byte down, and its colours are always multiplied by
// alpha; the raster wants 0xAARRGGBB with straight colours.
void ConvertPixels(std::span<std::uint32_t> pixels, bool hasAlpha) {
  for (std::uint32_t& pixel : pixels) {
    std::uint32_t red = TIFFGetR(pixel), green = TIFFGetG(pixel), blue = TIFFGetB(pixel);
    std::uint32_t alpha = hasAlpha ? TIFFGetA(pixel) : 255;
    if (alpha != 0 && alpha != 255) {
      red = Unpremultiply(red, alpha);
      green = Unpremultiply(green, alpha);
      blue = Unpremultiply(blue, alpha);
    }
    pixel = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

// The most memory one band of decoded rows may take beside libtiff's own buffers.
constexpr std::uint64_t kMaxBandBytes = std::uint64_t{8} << 20;

// Rows decoded at a time: whole strips or rows of tiles (libtiff decodes those whole anyway),
// at least 16 rows, and fewer only where a single strip or tile row is itself very large.
std::uint32_t BandRows(const TiffLibrary& tiff, TIFF* tif, std::uint32_t width,
                       std::uint32_t height) {
  std::uint32_t unit = 0;
  if (!tiff.GetField(tif, TIFFTAG_TILELENGTH, &unit) &&
      !tiff.GetField(tif, TIFFTAG_ROWSPERSTRIP, &unit)) {
    unit = height;
  }
  unit = std::clamp<std::uint32_t>(unit, 1, height);
  const std::uint64_t fit = std::max<std::uint64_t>(1, kMaxBandBytes / (std::uint64_t{width} * 4));
  if (unit > fit) return static_cast<std::uint32_t>(fit);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(fit / unit * unit, height));
}

// Whether rows stored per `orientation` come out bottom row first when turned upright (libtiff
// turns the transposed orientations as their unswapped counterparts).
bool StoredBottomUp(std::uint16_t orientation) {
  return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
         orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

// Whether libtiff's conversion of `image` can be fed one stored row at a time: stripped,
// interleaved samples, no subsampled or JPEG-coded colour (whose conversion works on blocks of
// rows). Then even a single huge compressed strip is decoded a row at a time.
bool ConvertsRowByRow(const TiffLibrary& tiff, TIFF* tif, const TIFFRGBAImage& image) {
  std::uint16_t compression = COMPRESSION_NONE;
  tiff.GetField(tif, TIFFTAG_COMPRESSION, &compression);
  return !tiff.IsTiled(tif) && image.isContig && image.put.contig != nullptr &&
         image.photometric != PHOTOMETRIC_YCBCR && compression != COMPRESSION_JPEG &&
         compression != COMPRESSION_OJPEG;
}

// Whether rows stored per `orientation` come out mirrored when turned upright (libtiff turns
// the transposed orientations as their unswapped counterparts).
bool StoredRightToLeft(std::uint16_t orientation) {
  return orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
         orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
}

// The most samples a pixel may have, and bytes a stored row may take (16 MB: 5.5 million RGB
// pixels; a photo's rows take tens of kilobytes).
constexpr std::uint16_t kMaxSamplesPerPixel = 16;
constexpr std::uint64_t kMaxStoredRowBytes = std::uint64_t{1} << 24;
// Pixels of a row converted at once where it is converted in pieces.
constexpr std::uint32_t kPieceWidth = 1 << 16;

struct ImageEnder {
  void operator()(TIFFRGBAImage* image) const { Tiff()->RGBAImageEnd(image); }
};

// A TIFF file whose header and image set-up libtiff has checked, its rows still to decode.
// Stripped images of interleaved samples are converted a stored row at a time (even a single
// huge compressed strip), others a band of whole strips or rows of tiles at a time (libtiff
// decodes those whole anyway).
class PendingTiff final : public PendingRows {
 public:
  // `owned`, if any, is `source`, kept for as long as the rows are decoded.
  PendingTiff(const TiffLibrary& tiff, std::unique_ptr<ByteSource> owned, ByteSource& source,
              Size cover)
      : tiff_(tiff), owned_(std::move(owned)), file_{source, 0}, tif_(Open(tiff, file_, log_)) {
    std::uint32_t width = 0, height = 0;
    if (!tiff.GetField(tif_.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !tiff.GetField(tif_.get(), TIFFTAG_IMAGELENGTH, &height)) {
      Fail(log_, "the picture has no size");
    }
    CheckRasterSize(width, height);
    std::uint16_t samples = 1, bits = 1;
    tiff.GetField(tif_.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    tiff.GetField(tif_.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    // No picture has more (colour, alpha and a few extra channels): a header claiming 65,535
    // asks for gigabytes a row.
    if (samples == 0 || samples > kMaxSamplesPerPixel) {
      throw EInvalidGraphic("TIFF: unsupported number of samples per pixel");
    }
    bitsPerPixel_ = std::uint64_t{samples} * bits;
    char reason[1024] = {};
    if (!tiff.RGBAImageOK(tif_.get(), reason)) {
      throw EInvalidGraphic(std::string("TIFF: ") + reason);
    }
    if (!tiff.RGBAImageBegin(&image_, tif_.get(), 1, reason)) {
      throw EInvalidGraphic(std::string("TIFF: ") + reason);
    }
    ender_.reset(&image_);
    image_.req_orientation = ORIENTATION_TOPLEFT;
    hasAlpha_ = HasAlpha(tiff, tif_.get());
    bottomUp_ = StoredBottomUp(image_.orientation);
    rows_.emplace(Size{static_cast<int>(width), static_cast<int>(height)}, cover, !hasAlpha_);
    rows_->Output()->hasAlpha = hasAlpha_;
    if (ConvertsRowByRow(tiff, tif_.get(), image_)) {
      const auto scanline = static_cast<std::uint64_t>(tiff.ScanlineSize64(tif_.get()));
      if (scanline > kMaxStoredRowBytes) throw EInvalidGraphic("TIFF: rows too long");
      stored_.resize(static_cast<std::size_t>(scanline));
      mirrored_ = StoredRightToLeft(image_.orientation);
      // A row much wider than the screen is converted and averaged a piece at a time.
      pieces_ = !mirrored_ && width > kPieceWidth && rows_->TakesPieces();
      pixels_.resize(pieces_ ? kPieceWidth : width);
    } else {
      bandRows_ = BandRows(tiff, tif_.get(), width, height);
      band_.resize(static_cast<std::size_t>(bandRows_) * width);
    }
  }
  bool DecodeMore() override {
    if (bandRows_ == 0) {
      DecodeStoredRow();
      ++next_;
    } else {
      next_ += DecodeBand();
    }
    return next_ < image_.height;
  }

  RowShrinker& Rows() override { return *rows_; }
  bool TopRowFirst() const override { return !bottomUp_; }

 private:
  // Row `next_` as stored, through libtiff's own conversion for the image's kind of pixels.
  void DecodeStoredRow() {
    const std::uint32_t width = image_.width;
    if (tiff_.ReadScanline(tif_.get(), stored_.data(), next_, 0) < 0) {
      Fail(log_, "the picture data could not be read");
    }
    if (pieces_) {
      for (std::uint32_t x = 0; x < width; x += kPieceWidth) {
        const std::uint32_t count = std::min(kPieceWidth, width - x);
        // kPieceWidth is a multiple of 8: every piece starts on a whole byte.
        std::uint8_t* from = stored_.data() + std::uint64_t{x} * bitsPerPixel_ / 8;
        image_.put.contig(&image_, pixels_.data(), x, next_, count, 1, 0, 0, from);
        const std::span<std::uint32_t> piece(pixels_.data(), count);
        ConvertPixels(piece, hasAlpha_);
        const int y = static_cast<int>(bottomUp_ ? image_.height - 1 - next_ : next_);
        rows_->AddRowPiece(y, static_cast<int>(x), piece.data(), static_cast<int>(count));
      }
      return;
    }
    image_.put.contig(&image_, pixels_.data(), 0, next_, width, 1, 0, 0, stored_.data());
    if (mirrored_) std::reverse(pixels_.begin(), pixels_.end());
    ConvertPixels(pixels_, hasAlpha_);
    AddStoredRow(next_, pixels_.data());
  }

  // The band of rows stored from `next_` on; returns how many rows it holds. libtiff turns
  // each band upright, so a bottom-up band's last row is the first stored one: its rows go to
  // the shrinker from the end.
  std::uint32_t DecodeBand() {
    const std::uint32_t width = image_.width;
    const std::uint32_t count = std::min(bandRows_, image_.height - next_);
    image_.row_offset = static_cast<int>(next_);
    image_.col_offset = 0;
    if (!tiff_.RGBAImageGet(&image_, band_.data(), width, count)) {
      Fail(log_, "the picture data could not be read");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t bandRow = bottomUp_ ? count - 1 - i : i;
      const std::span<std::uint32_t> pixels(band_.data() + std::size_t{bandRow} * width, width);
      ConvertPixels(pixels, hasAlpha_);
      AddStoredRow(next_ + i, pixels.data());
    }
    return count;
  }

  void AddStoredRow(std::uint32_t stored, const std::uint32_t* pixels) {
    const int y = static_cast<int>(stored);
    rows_->AddRow(bottomUp_ ? static_cast<int>(image_.height) - 1 - y : y, pixels);
  }

  const TiffLibrary& tiff_;
  const std::unique_ptr<ByteSource> owned_;
  SourceFile file_;
  ErrorLog log_{};
  TiffPtr tif_;
  TIFFRGBAImage image_{};
  std::unique_ptr<TIFFRGBAImage, ImageEnder> ender_;  // ends the image before the file closes
  bool hasAlpha_ = false;
  bool bottomUp_ = false;
  bool mirrored_ = false;
  bool pieces_ = false;  // rows converted a piece at a time
  std::uint64_t bitsPerPixel_ = 0;
  std::optional<RowShrinker> rows_;
  std::uint32_t next_ = 0;  // the next stored row
  // Row by row.
  std::vector<std::uint8_t> stored_;
  std::vector<std::uint32_t> pixels_;
  // Band by band.
  std::uint32_t bandRows_ = 0;
  PixelBuffer band_;
};

const TiffLibrary& LoadedTiff() {
  const TiffLibrary* const tiff = Tiff();
  if (!tiff) {
    throw EInvalidGraphic("TIFF: the TIFF library (" ORVANTA_TIFF_SONAME ") cannot be loaded");
  }
  return *tiff;
}

}  // namespace

ShrunkPicture DecodeTiff(ByteSource& source, Size cover) {
  PendingTiff pending(LoadedTiff(), nullptr, source, cover);
  return DecodeRowsLeft(pending);
}

std::unique_ptr<PendingRows> StartTiff(std::unique_ptr<ByteSource> file, Size cover) {
  ByteSource& source = *file;
  return std::make_unique<PendingTiff>(LoadedTiff(), std::move(file), source, cover);
}

Raster DecodeTiff(std::span<const std::uint8_t> file) {
  MemoryBytes source(file, "TIFF file");
  return DecodeTiff(source, {}).raster;
}

}  // namespace forms
