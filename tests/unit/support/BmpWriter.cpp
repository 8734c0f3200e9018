// Writers of BMP files and bare DIBs for test fixtures.
#include "support/BmpWriter.h"

#include <algorithm>

namespace forms::test {
namespace {

// Stores the low 16 bits of the value, low byte first. A field that would not fit whole is
// skipped, which lets Header write the same fields for every header size: with 16 bytes, the
// compression field at 16 is dropped.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  if (at + 2 > out.size()) return;
  out[at] = value & 0xFF;
  out[at + 1] = (value >> 8) & 0xFF;
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  if (at + 4 > out.size()) return;
  for (int i = 0; i < 4; ++i) out[at + i] = (value >> (8 * i)) & 0xFF;
}

// Grows the buffer before writing, so the bounds check in Put32 always passes here.
void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  Put32(out, out.size() - 4, value);
}

// Fields a header of this size has room for are filled in; the rest stay zero. A hostile
// size field is written as given, but the bytes behind it are capped.
std::vector<std::uint8_t> Header(const DibSpec& spec) {
  // At least 4 bytes, so the size field itself fits; a declared size of 0xFFFFFFF0 gets just 256
  // bytes behind it.
  std::vector<std::uint8_t> out(std::clamp<std::uint32_t>(spec.headerSize, 4, 256), 0);
  Put32(out, 0, spec.headerSize);
  // The 12-byte header has 16-bit width and height at other offsets, so larger values lose their
  // upper bits, and it ends after the bit count.
  if (spec.headerSize == 12) {
    Put16(out, 4, static_cast<std::uint32_t>(spec.width));
    Put16(out, 6, static_cast<std::uint32_t>(spec.height));
    Put16(out, 8, spec.planes);
    Put16(out, 10, spec.bitCount);
    return out;
  }
  Put32(out, 4, static_cast<std::uint32_t>(spec.width));
  Put32(out, 8, static_cast<std::uint32_t>(spec.height));
  Put16(out, 12, spec.planes);
  Put16(out, 14, spec.bitCount);
  Put32(out, 16, spec.compression);
  Put32(out, 20, static_cast<std::uint32_t>(spec.pixels.size()));
  Put32(out, 32, spec.colorsUsed);
  if (spec.headerSize > 40) {
    // A 52-byte header has room for three masks; a fourth would start at 52 and is dropped by
    // Put32.
    for (std::size_t i = 0; i < spec.masks.size(); ++i) Put32(out, 40 + 4 * i, spec.masks[i]);
  }
  return out;
}

std::vector<std::uint8_t> HeaderMasksPalette(const DibSpec& spec) {
  std::vector<std::uint8_t> out = Header(spec);
  // These masks lie outside the header's declared size, between it and the palette.
  if (spec.headerSize == 40) {
    for (std::uint32_t mask : spec.masks) Append32(out, mask);
  }
  for (std::uint32_t colour : spec.palette) {
    out.push_back(colour & 0xFF);
    out.push_back((colour >> 8) & 0xFF);
    out.push_back((colour >> 16) & 0xFF);
    if (spec.headerSize != 12) out.push_back(0);
  }
  return out;
}

// Indices are ORed in from the high bits down, so the row must start zeroed and a value must fit
// in `bitCount` bits or it spills into its neighbours. At 4 bits, x = 3 starts at bit 12: byte 1,
// shift 0, the low half.
void PutValue(std::vector<std::uint8_t>& row, int bitCount, std::size_t x, std::uint32_t value) {
  if (bitCount <= 8) {
    const std::size_t bit = x * bitCount;
    row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - bitCount - bit % 8));
    return;
  }
  // Low byte first, so 0xAARRGGBB is stored as blue, green, red and, at 32 bits, alpha.
  for (int i = 0; i < bitCount / 8; ++i) row[x * bitCount / 8 + i] = (value >> (8 * i)) & 0xFF;
}

std::vector<std::vector<std::uint32_t>> Rows(const Raster& raster, std::uint32_t keep) {
  std::vector<std::vector<std::uint32_t>> rows(raster.height);
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) rows[y].push_back(raster.At(x, y) & keep);
  }
  return rows;
}

}  // namespace

std::vector<std::uint8_t> WriteDib(const DibSpec& spec) {
  std::vector<std::uint8_t> out = HeaderMasksPalette(spec);
  out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
  return out;
}

std::vector<std::uint8_t> WriteBmp(const DibSpec& spec, std::optional<std::uint32_t> pixelOffset,
                                   std::uint32_t gap) {
  const std::vector<std::uint8_t> front = HeaderMasksPalette(spec);
  std::vector<std::uint8_t> out;
  out.reserve(14 + front.size() + gap + spec.pixels.size());
  out.resize(14, 0);
  out[0] = 'B';
  out[1] = 'M';
  const std::uint32_t start = static_cast<std::uint32_t>(14 + front.size() + gap);
  Put32(out, 2, static_cast<std::uint32_t>(start + spec.pixels.size()));
  // An override changes this field alone; the pixels still go at `start`, which is 14 + 40 = 54
  // for a plain 24-bit file.
  Put32(out, 10, pixelOffset.value_or(start));
  out.insert(out.end(), front.begin(), front.end());
  out.insert(out.end(), gap, 0xEE);
  out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
  return out;
}

std::vector<std::uint8_t> PackRows(const std::vector<std::vector<std::uint32_t>>& rows,
                                   int bitCount, bool topDown) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& values = rows[topDown ? i : rows.size() - 1 - i];
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12
    // bytes.
    std::vector<std::uint8_t> row((values.size() * bitCount + 31) / 32 * 4, 0);
    for (std::size_t x = 0; x < values.size(); ++x) PutValue(row, bitCount, x, values[x]);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint8_t> WriteBmp24(const forms::Raster& raster) {
  DibSpec spec;
  spec.width = raster.width;
  spec.height = raster.height;
  // Bottom-up rows match the positive height; the spec's defaults supply the 40-byte header and 24
  // bits.
  spec.pixels = PackRows(Rows(raster, 0x00FFFFFF), 24);
  return WriteBmp(spec);
}

std::vector<std::uint8_t> WriteBmp32(const forms::Raster& raster) {
  DibSpec spec;
  spec.headerSize = 124;
  spec.width = raster.width;
  spec.height = raster.height;
  spec.bitCount = 32;
  spec.compression = 3;
  // Each mask names the bits where PackRows leaves that channel of an 0xAARRGGBB pixel, so the
  // values need no reordering.
  spec.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  spec.pixels = PackRows(Rows(raster, 0xFFFFFFFF), 32);
  return WriteBmp(spec);
}

}  // namespace forms::test
