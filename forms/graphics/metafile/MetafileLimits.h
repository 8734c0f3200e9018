// The bounds a metafile must stay within, so that a hostile file cannot hang or exhaust memory.
#pragma once

#include <cstdint>
#include <string>

#include "forms/Exceptions.h"

namespace forms::metafile {

// Real pictures stay far below these; a file beyond one is refused at load time.
inline constexpr std::size_t kMaxRecords = std::size_t{1} << 22;
// The object table has as many entries as the file's header asks for: at most 65535, as
// both headers hold the count in 16 bits. Records naming an index past it are ignored.
inline constexpr int kMaxSaveDepth = 1024;
// Points, characters and shapes drawn in one playback.
inline constexpr std::int64_t kMaxWork = std::int64_t{1} << 24;
// Pixels of all embedded bitmaps together.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 27;

// Counts what one playback does and stops it past the limits.
class WorkBudget {
 public:
  void Spend(std::int64_t work) {
    work_ += work;
    if (work_ > kMaxWork) {
      throw EInvalidGraphic("metafile draws more than " + std::to_string(kMaxWork) +
                            " points, characters and shapes");
    }
  }
  void SpendPixels(std::int64_t pixels) {
    pixels_ += pixels;
    if (pixels_ > kMaxBitmapPixels) {
      throw EInvalidGraphic("metafile embeds bitmaps of more than " +
                            std::to_string(kMaxBitmapPixels) + " pixels in all");
    }
  }

 private:
  std::int64_t work_ = 0;
  std::int64_t pixels_ = 0;
};

}  // namespace forms::metafile
