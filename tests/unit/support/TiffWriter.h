// Test helper: makes TIFF files with libtiff's writer, in memory or on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/graphics/Raster.h"

namespace forms::test {

// How a page's pixels are stored.
enum class TiffKind {
  kRgb,                // 8-bit RGB; with JPEG compression stored as YCbCr 4:2:0
  kRgba,               // 8-bit RGB plus unassociated (straight) alpha
  kRgbaPremultiplied,  // 8-bit RGB plus associated alpha, colours multiplied by it
  kGrey,               // 8-bit luminance, 0 = black
  kPalette,            // 8-bit indices into the page's distinct colours (at most 256)
  kBilevel,            // 1 bit per pixel, 1 = black (light pixels become white)
  kCmyk,               // 8-bit inks (photometric "separated")
};

struct TiffPage {
  Raster picture;  // what the page shows, top row first
  TiffKind kind = TiffKind::kRgb;
  std::uint16_t compression = 1;   // libtiff's COMPRESSION_* codes; 1 = none
  std::uint16_t orientation = 1;   // ORIENTATION_*; rows are stored so the page looks right
  std::uint32_t rowsPerStrip = 0;  // 0: libtiff's default
  std::uint32_t tileSize = 0;      // non-zero: square tiles of this size (a multiple of 16)
};

// The pages as one TIFF file, first page first; throws std::runtime_error with libtiff's
// message if it refuses.
std::vector<std::uint8_t> WriteTiff(const std::vector<TiffPage>& pages);

// The same, written to `path`.
void WriteTiffFile(const std::string& path, const std::vector<TiffPage>& pages);

}  // namespace forms::test
