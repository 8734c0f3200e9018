// Test helper: makes TIFF files with libtiff's writer, in memory or on disk.
#include "support/TiffWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

namespace forms::test {
namespace {

// A growable in-memory file: libtiff seeks back and reads while it links directories.
struct MemoryStream {
  // Encodes pages as TIFF by driving libtiff over a byte vector. WriteTiff opens a client handle
  // whose callbacks work on one MemoryStream, then for each page builds a PageEncoder, sets the
  // fields, writes strips or tiles and ends the directory. The fields come first because libtiff
  // derives its row and tile sizes from them. PageEncoder turns pixels into stored samples, and
  // the same object supplies the palette indices and the colour map, so the two agree. Failures
  // surface as exceptions that carry libtiff's first error text.
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
};

MemoryStream& StreamOf(thandle_t handle) { return *static_cast<MemoryStream*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
  MemoryStream& s = StreamOf(handle);
  // A position at or past the end yields 0 bytes rather than wrapping below zero. With 10 bytes
  // stored and the position at 8, a request for 4 returns 2.
  const std::uint64_t available = s.position < s.bytes.size() ? s.bytes.size() - s.position : 0;
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), available);
  if (n > 0) std::memcpy(buffer, s.bytes.data() + s.position, n);
  s.position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
  MemoryStream& s = StreamOf(handle);
  const std::uint64_t end = s.position + static_cast<std::uint64_t>(count);
  // Grows only when the write passes the end, so patching an earlier offset keeps what follows.
  // Writing 4 bytes at position 12 of an 8-byte stream makes it 16 long, with bytes 8 to 11 zero.
  if (end > s.bytes.size()) s.bytes.resize(end);
  if (count > 0) std::memcpy(s.bytes.data() + s.position, buffer, static_cast<size_t>(count));
  s.position = end;
  return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  MemoryStream& s = StreamOf(handle);
  const std::uint64_t base = whence == SEEK_CUR   ? s.position
                             : whence == SEEK_END ? s.bytes.size()
                                                  : 0;
  // The offset is unsigned, so a backward seek arrives as a huge number and the sum wraps round to
  // the right place: 100 plus the wrapped form of -20 gives 80.
  s.position = base + offset;
  return s.position;
}

// Nothing to release: the stream belongs to WriteTiff, which still needs its bytes after the
// handle is closed.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return StreamOf(handle).bytes.size(); }
// Returning 0 declines memory mapping, so libtiff reads through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int RecordError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  char* message = static_cast<char*>(user);
  // Keeps only the first error, as later ones are often consequences of it. A nonzero return tells
  // libtiff that the message is dealt with, so its global handler stays silent.
  if (message[0] != '\0') return 1;
  // snprintf returns the length it wanted, which can exceed the buffer. Clamping 300 to 255 leaves
  // one byte, enough for the terminating NUL. The 256 must match the array in WriteTiff.
  const int used = std::snprintf(message, 256, "%s: ", module ? module : "libtiff");
  std::vsnprintf(message + std::clamp(used, 0, 255),
                 static_cast<size_t>(256 - std::clamp(used, 0, 255)), format, args);
  return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

std::uint8_t Luminance(std::uint32_t argb) {
  const std::uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
  // The weights add up to 1000 and the 500 rounds to nearest: white gives 255 and pure red (76245
  // + 500) / 1000 = 76.
  return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Everything needed to turn one stored row of a page into samples.
class PageEncoder {
 public:
  // Holds a reference, so the page must outlive the encoder. For a palette page it numbers the
  // distinct colours in order of first appearance, ignoring alpha; a 257th colour throws, since an
  // index is one byte.
  explicit PageEncoder(const TiffPage& page) : page_(page) {
    if (page.kind != TiffKind::kPalette) return;
    for (std::uint32_t pixel : page.picture.pixels) {
      const std::uint32_t rgb = pixel & 0xFFFFFF;
      if (index_.count(rgb) == 0) {
        if (index_.size() == 256) throw std::runtime_error("TiffWriter: more than 256 colours");
        index_.emplace(rgb, static_cast<std::uint8_t>(index_.size()));
      }
    }
  }

  std::uint16_t Samples() const {
    switch (page_.kind) {
      case TiffKind::kRgb:
        return 3;
      case TiffKind::kRgba:
      case TiffKind::kRgbaPremultiplied:
      case TiffKind::kCmyk:
        return 4;
      default:
        return 1;
    }
  }

  std::uint16_t Photometric() const {
    switch (page_.kind) {
      case TiffKind::kRgb:
        // A JPEG page is stored as YCbCr although PackPixel supplies RGB; the colour mode set in
        // SetFields makes libtiff convert.
        return page_.compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;
      case TiffKind::kRgba:
      case TiffKind::kRgbaPremultiplied:
        return PHOTOMETRIC_RGB;
      case TiffKind::kGrey:
        return PHOTOMETRIC_MINISBLACK;
      case TiffKind::kPalette:
        return PHOTOMETRIC_PALETTE;
      case TiffKind::kBilevel:
        return PHOTOMETRIC_MINISWHITE;
      case TiffKind::kCmyk:
        return PHOTOMETRIC_SEPARATED;
    }
    return PHOTOMETRIC_RGB;
  }

  // Colour map with 256 entries per channel, 16 bits each.
  std::vector<std::uint16_t> ColourMap() const {
    std::vector<std::uint16_t> map(3 * 256, 0);
    for (const auto& [rgb, i] : index_) {
      // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and 255 becomes
      // 65535. Unused entries stay black.
      map[i] = static_cast<std::uint16_t>((rgb >> 16 & 0xFF) * 257);
      map[256 + i] = static_cast<std::uint16_t>((rgb >> 8 & 0xFF) * 257);
      map[512 + i] = static_cast<std::uint16_t>((rgb & 0xFF) * 257);
    }
    return map;
  }

  // Samples of stored row `row`, columns [x0, x0 + count), packed into `out`.
  void PackRow(std::uint32_t row, std::uint32_t x0, std::uint32_t count, std::uint8_t* out) const {
    for (std::uint32_t i = 0; i < count; ++i) PackPixel(Pixel(x0 + i, row), i, out);
  }

 private:
  // The picture's pixel shown at stored column `x`, row `y` under the page's orientation.
  std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) const {
    // Mirroring and flipping undo themselves, so the same formula serves either direction. For a
    // picture 10 wide with top-right orientation, stored column 0 takes picture column 9.
    // Orientations not named here are stored as if top-left.
    const int o = page_.orientation;
    const bool mirror = o == ORIENTATION_TOPRIGHT || o == ORIENTATION_BOTRIGHT;
    const bool flip = o == ORIENTATION_BOTRIGHT || o == ORIENTATION_BOTLEFT;
    const int w = page_.picture.width, h = page_.picture.height;
    return page_.picture.At(mirror ? w - 1 - static_cast<int>(x) : static_cast<int>(x),
                            flip ? h - 1 - static_cast<int>(y) : static_cast<int>(y));
  }

  void PackPixel(std::uint32_t argb, std::uint32_t i, std::uint8_t* out) const {
    const std::uint8_t a = static_cast<std::uint8_t>(argb >> 24);
    std::uint8_t rgb[3] = {static_cast<std::uint8_t>(argb >> 16),
                           static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb)};
    switch (page_.kind) {
      case TiffKind::kRgb:
        std::copy(rgb, rgb + 3, out + i * 3);
        break;
      case TiffKind::kRgbaPremultiplied:
        // Scales the colour by the opacity, then falls through to the copy below: 200 at alpha 128
        // becomes (25600 + 127) / 255 = 100.
        for (std::uint8_t& c : rgb) c = static_cast<std::uint8_t>((c * a + 127) / 255);
        [[fallthrough]];
      case TiffKind::kRgba:
        std::copy(rgb, rgb + 3, out + i * 4);
        out[i * 4 + 3] = a;
        break;
      case TiffKind::kGrey:
        out[i] = Luminance(argb);
        break;
      case TiffKind::kPalette:
        out[i] = index_.at(argb & 0xFFFFFF);
        break;
      case TiffKind::kBilevel:
        // The leftmost pixel takes the highest bit: pixel 10 sets 0x20 in byte 1. A set bit is
        // dark, which fits the min-is-white photometric. Bits are only ever set, so the caller
        // must clear the buffer first.
        if (Luminance(argb) < 128) out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        break;
      case TiffKind::kCmyk: {
        // Black is what the brightest channel lacks, and the other inks are relative to that
        // channel. RGB (200, 100, 0) gives C 0, M 128, Y 255, K 55. Pure black has a top of 0 and
        // is handled apart to avoid dividing by zero.
        const int top = std::max({rgb[0], rgb[1], rgb[2]});
        for (int c = 0; c < 3; ++c) {
          out[i * 4 + c] =
              static_cast<std::uint8_t>(top == 0 ? 0 : ((top - rgb[c]) * 255 + top / 2) / top);
        }
        out[i * 4 + 3] = static_cast<std::uint8_t>(255 - top);
        break;
      }
    }
  }

  const TiffPage& page_;
  std::map<std::uint32_t, std::uint8_t> index_;
};

void Check(int ok, const char* message) {
  if (!ok) throw std::runtime_error(std::string("TiffWriter: ") + message);
}

void SetFields(TIFF* tif, const TiffPage& page, const PageEncoder& encoder, bool multiPage) {
  const bool bilevel = page.kind == TiffKind::kBilevel;
  Check(
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(page.picture.width)) &&
          TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(page.picture.height)) &&
          TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8) &&
          TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, encoder.Samples()) &&
          TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
          TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, encoder.Photometric()) &&
          TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation) &&
          TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression),
      "refused a basic field");
  if (multiPage) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  if (page.kind == TiffKind::kRgba || page.kind == TiffKind::kRgbaPremultiplied) {
    const std::uint16_t alpha[] = {page.kind == TiffKind::kRgba
                                       ? std::uint16_t{EXTRASAMPLE_UNASSALPHA}
                                       : std::uint16_t{EXTRASAMPLE_ASSOCALPHA}};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, alpha);
  }
  if (page.kind == TiffKind::kPalette) {
    // libtiff takes the map as three separate arrays, whose length follows from the bits per
    // sample set above.
    const std::vector<std::uint16_t> map = encoder.ColourMap();
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  if (page.kind == TiffKind::kCmyk) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  // The JPEG tags are known to libtiff only once the compression has been set, so this must stay
  // after the basic fields.
  if (page.compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    if (encoder.Photometric() == PHOTOMETRIC_YCBCR) {
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
  }
  if (page.tileSize != 0) {
    Check(TIFFSetField(tif, TIFFTAG_TILEWIDTH, page.tileSize) &&
              TIFFSetField(tif, TIFFTAG_TILELENGTH, page.tileSize),
          "refused the tile size");
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                 page.rowsPerStrip != 0 ? page.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
  }
}

void WriteStrips(TIFF* tif, const TiffPage& page, const PageEncoder& encoder) {
  // The size is right only after SetFields, since it follows from width, depth and samples per
  // pixel.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  for (int y = 0; y < page.picture.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    encoder.PackRow(static_cast<std::uint32_t>(y), 0,
                    static_cast<std::uint32_t>(page.picture.width), row.data());
    Check(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) >= 0,
          "could not write a row");
  }
}

void WriteTiles(TIFF* tif, const TiffPage& page, const PageEncoder& encoder) {
  const std::uint32_t size = page.tileSize;
  const auto w = static_cast<std::uint32_t>(page.picture.width);
  const auto h = static_cast<std::uint32_t>(page.picture.height);
  const auto rowBytes = static_cast<std::size_t>(TIFFTileRowSize(tif));
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
  for (std::uint32_t ty = 0; ty < h; ty += size) {
    for (std::uint32_t tx = 0; tx < w; tx += size) {
      std::fill(tile.begin(), tile.end(), 0);
      // Tiles at the right and bottom edges are filled only as far as the picture reaches and stay
      // zero beyond. With a width of 100 and tiles of 64, the second tile gets 36 columns, yet it
      // is still written at full size.
      for (std::uint32_t i = 0; i < size && ty + i < h; ++i) {
        encoder.PackRow(ty + i, tx, std::min(size, w - tx), tile.data() + i * rowBytes);
      }
      Check(TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(),
                                 static_cast<tmsize_t>(tile.size())) >= 0,
            "could not write a tile");
    }
  }
}

}  // namespace

std::vector<std::uint8_t> WriteTiff(const std::vector<TiffPage>& pages) {
  // The stream and the message buffer are declared before the handle so that they outlive it:
  // closing may still write to the one and report into the other, also when an exception unwinds.
  MemoryStream stream;
  char message[256] = {};
  std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), RecordError, message);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "w", &stream, ReadProc,
                                                          WriteProc, SeekProc, CloseProc, SizeProc,
                                                          MapProc, UnmapProc, options.get()));
  try {
    Check(tif != nullptr, "could not open the output");
    for (const TiffPage& page : pages) {
      const PageEncoder encoder(page);
      SetFields(tif.get(), page, encoder, pages.size() > 1);
      if (page.tileSize != 0) {
        WriteTiles(tif.get(), page, encoder);
      } else {
        WriteStrips(tif.get(), page, encoder);
      }
      // Ends this page's directory; the fields set next belong to a new one.
      Check(TIFFWriteDirectory(tif.get()), "could not write a directory");
    }
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + " (" + message + ")");
  }
  // Closing flushes what libtiff still holds into the stream, so it has to happen before the bytes
  // are moved out.
  tif.reset();
  return std::move(stream.bytes);
}

void WriteTiffFile(const std::string& path, const std::vector<TiffPage>& pages) {
  // Encoding finishes before the file is opened, so a page that cannot be encoded leaves an
  // existing file untouched.
  const std::vector<std::uint8_t> bytes = WriteTiff(pages);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("TiffWriter: could not write " + path);
}

}  // namespace forms::test
