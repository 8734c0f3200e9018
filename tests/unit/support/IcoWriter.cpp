// Writers of .ico files and their BMP-style images for test fixtures.
#include "support/IcoWriter.h"

namespace forms::test {
namespace {

void Append16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

// The low half goes first, so the bytes land little-endian: 0x01020304 is written as 04 03 02 01.
void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Append16(out, value & 0xFFFF);
  Append16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> WriteIco(const std::vector<IcoEntrySpec>& entries, std::uint16_t reserved,
                                   std::uint16_t type) {
  std::vector<std::uint8_t> out;
  Append16(out, reserved);
  Append16(out, type);
  Append16(out, static_cast<std::uint32_t>(entries.size()));
  // Image data starts after the 6-byte header and the 16-byte entries: with two entries the first
  // image lies at 38.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const IcoEntrySpec& e : entries) {
    out.push_back(e.width);
    out.push_back(e.height);
    out.push_back(e.colorCount);
    out.push_back(0);
    Append16(out, e.planes);
    Append16(out, e.bitCount);
    Append32(out, e.size.value_or(static_cast<std::uint32_t>(e.data.size())));
    Append32(out, e.offset.value_or(offset));
    // Advances by the true data size even when an entry overrides its size or offset, so one false
    // entry leaves the later ones pointing at their own data.
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const IcoEntrySpec& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

std::vector<std::uint8_t> WriteIconDib(DibSpec colour,
                                       const std::vector<std::vector<bool>>& transparent) {
  // `colour` is a private copy, so the caller's spec keeps its height. A 16-row picture is
  // announced as 32 rows: its own and the mask's.
  colour.height *= 2;
  std::vector<std::vector<std::uint32_t>> bits;
  // Each bool becomes the 0 or 1 that a one-bit pixel holds; 1 means transparent.
  for (const auto& row : transparent) bits.emplace_back(row.begin(), row.end());
  const std::vector<std::uint8_t> mask = PackRows(bits, 1);
  colour.pixels.insert(colour.pixels.end(), mask.begin(), mask.end());
  return WriteDib(colour);
}

std::vector<std::uint8_t> WriteIconDib32(const forms::Raster& raster) {
  DibSpec spec;
  spec.width = raster.width;
  spec.height = raster.height;
  spec.bitCount = 32;
  std::vector<std::vector<std::uint32_t>> rows(raster.height);
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) rows[y].push_back(raster.At(x, y));
  }
  spec.pixels = PackRows(rows, 32);
  // The mask is written although the alpha already carries transparency, because WriteIconDib
  // doubles the height and so announces mask rows.
  const std::vector<std::vector<bool>> clear(raster.height, std::vector<bool>(raster.width, false));
  return WriteIconDib(spec, clear);
}

IcoEntrySpec IcoEntry(std::uint8_t size, std::uint16_t bitCount, std::vector<std::uint8_t> data) {
  IcoEntrySpec entry;
  entry.width = entry.height = size;
  entry.bitCount = bitCount;
  entry.data = std::move(data);
  return entry;
}

}  // namespace forms::test
