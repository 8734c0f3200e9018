// Decoder for TIFF files, through libtiff's RGBA interface, reading from memory.
#include "forms/graphics/codecs/TiffDecoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "forms/Exceptions.h"
#include "forms/graphics/codecs/TiffLibrary.h"

namespace forms {
namespace {

// The largest single allocation libtiff may make for its own buffers (a strip or a tile):
// 256 MiB, as large as the largest raster, the cap libtiff's own tools use. The raster is
// ours and checked against the pixel limit separately.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} * 1024 * 1024;

struct MemoryFile {
  const std::uint8_t* data;
  std::uint64_t size;
  std::uint64_t position;
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  MemoryFile& file = FileOf(handle);
  if (count <= 0 || file.position >= file.size) return 0;
  const std::uint64_t n = std::min(static_cast<std::uint64_t>(count), file.size - file.position);
  std::memcpy(buffer, file.data + file.position, static_cast<std::size_t>(n));
  file.position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  const std::uint64_t base = whence == SEEK_CUR   ? file.position
                             : whence == SEEK_END ? file.size
                                                  : 0;
  // Offsets are unsigned; a "negative" one wraps around and lands far past the end, where
  // reads simply return nothing.
  file.position = base + offset;
  return file.position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return FileOf(handle).size; }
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

TiffPtr Open(const TiffLibrary& tiff, MemoryFile& file, ErrorLog& log) {
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(tiff.OpenOptionsAlloc());
  if (!options) throw EInvalidGraphic("TIFF: out of memory");
  tiff.OpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
  tiff.OpenOptionsSetErrorHandlerExtR(options.get(), RecordError, &log);
  tiff.OpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  // "m": never map; the bytes are already in memory and the map procs decline anyway.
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
void ConvertPixels(Raster& raster) {
  for (std::uint32_t& pixel : raster.pixels) {
    std::uint32_t red = TIFFGetR(pixel), green = TIFFGetG(pixel), blue = TIFFGetB(pixel);
    std::uint32_t alpha = raster.hasAlpha ? TIFFGetA(pixel) : 255;
    if (alpha != 0 && alpha != 255) {
      red = Unpremultiply(red, alpha);
      green = Unpremultiply(green, alpha);
      blue = Unpremultiply(blue, alpha);
    }
    pixel = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

}  // namespace

Raster DecodeTiff(std::span<const std::uint8_t> file) {
  const TiffLibrary* const tiff = Tiff();
  if (!tiff) {
    throw EInvalidGraphic("TIFF: the TIFF library (" ORVANTA_TIFF_SONAME ") cannot be loaded");
  }
  MemoryFile memory{file.data(), file.size(), 0};
  ErrorLog log{};
  TiffPtr tif = Open(*tiff, memory, log);
  std::uint32_t width = 0, height = 0;
  if (!tiff->GetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !tiff->GetField(tif.get(), TIFFTAG_IMAGELENGTH, &height)) {
    Fail(log, "the picture has no size");
  }
  CheckRasterSize(width, height);
  char reason[1024] = {};
  if (!tiff->RGBAImageOK(tif.get(), reason)) {
    throw EInvalidGraphic(std::string("TIFF: ") + reason);
  }
  Raster raster = MakeRaster(static_cast<int>(width), static_cast<int>(height));
  if (!tiff->ReadRGBAImageOriented(tif.get(), width, height, raster.pixels.data(),
                                   ORIENTATION_TOPLEFT, 1)) {
    Fail(log, "the picture data could not be read");
  }
  raster.hasAlpha = HasAlpha(*tiff, tif.get());
  ConvertPixels(raster);
  return raster;
}

}  // namespace forms
