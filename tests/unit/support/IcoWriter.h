// Writers of .ico files and their BMP-style images for test fixtures.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "forms/graphics/Raster.h"
#include "support/BmpWriter.h"

namespace forms::test {

// One directory entry and the image it points at.
struct IcoEntrySpec {
  std::uint8_t width = 0;  // as stored: 0 means 256
  std::uint8_t height = 0;
  std::uint8_t colorCount = 0;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 0;
  std::vector<std::uint8_t> data;       // a DIB with its AND mask, or a whole PNG file
  std::optional<std::uint32_t> size;    // overrides the data's true size
  std::optional<std::uint32_t> offset;  // overrides where the data was put
};

// A square entry of `size` pixels (0 for 256) holding `data`.
IcoEntrySpec IcoEntry(std::uint8_t size, std::uint16_t bitCount, std::vector<std::uint8_t> data);

// The directory, then every entry's data in order.
std::vector<std::uint8_t> WriteIco(const std::vector<IcoEntrySpec>& entries,
                                   std::uint16_t reserved = 0, std::uint16_t type = 1);

// An icon image: `colour` describes the picture at its real height (the header gets it
// doubled), followed by the AND mask in which the pixels marked true (top row first) are
// transparent.
std::vector<std::uint8_t> WriteIconDib(DibSpec colour,
                                       const std::vector<std::vector<bool>>& transparent);

// A 32-bit BI_RGB icon image carrying the raster's alpha, with an all-clear AND mask.
std::vector<std::uint8_t> WriteIconDib32(const forms::Raster& raster);

}  // namespace forms::test
