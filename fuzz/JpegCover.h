// The JPEG fuzz target's input: two bytes that choose the size of the cover the picture is
// decoded for, then the file. The cover is a share of the picture's own size on each axis, so
// that pictures of any size reach every DCT scale (a progressive file's kept coefficients are
// only used below 4/8), at most a full-HD screen, as the program shows pictures.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "forms/graphics/Raster.h"

namespace forms::fuzz {

inline constexpr std::size_t kJpegCoverBytes = 2;
inline constexpr Size kLargestJpegCover{1920, 1080};

// One byte per axis: (byte & 7) + 1 eighths of the picture's side, less byte >> 3 pixels (so
// covers fall on both sides of a scale's boundary), between 1 pixel and the largest cover.
inline Size JpegCover(std::span<const std::uint8_t, kJpegCoverBytes> control, Size stored) {
  const auto side = [](std::uint8_t byte, int stored, int largest) {
    const long long eighths = (byte & 7) + 1;
    const long long share = (stored * eighths + 7) / 8 - (byte >> 3);
    return static_cast<int>(std::clamp<long long>(share, 1, largest));
  };
  return {side(control[0], stored.width, kLargestJpegCover.width),
          side(control[1], stored.height, kLargestJpegCover.height)};
}

// The input that decodes `file` for a cover of `across` and `down` eighths of its size (1 to 8).
inline std::vector<std::uint8_t> JpegInput(int across, int down,
                                           std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(across - 1),
                                     static_cast<std::uint8_t>(down - 1)};
  input.insert(input.end(), file.begin(), file.end());
  return input;
}

}  // namespace forms::fuzz
