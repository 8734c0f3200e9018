// Uncompressed DIB rows: palette lookups, bit-field scaling and the icon AND mask.
#include "forms/graphics/codecs/DibRows.h"

#include <bit>
#include <cstring>

namespace forms {
namespace {

// One colour channel described by a bit mask, scaled so that a full field reads 255.
class Channel {
 public:
  // A mask of 0x07E0 gives shift 5 and a maximum of 63. A zero mask keeps shift 0, because its 32
  // trailing zeros would be an invalid shift count. max_ is computed from shift_, so shift_ must
  // stay declared before it.
  explicit Channel(std::uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_) {}

  std::uint32_t Scale(std::uint32_t value) const {
    if (max_ == 0) return 0;
    const std::uint32_t field = (value & mask_) >> shift_;
    if (max_ == 255) return field;
    // Adding half the maximum rounds to nearest: 16 in a 5-bit field gives (4080 + 15) / 31 = 132.
    // The product is 64-bit because a wide field times 255 overflows 32 bits.
    return static_cast<std::uint32_t>((std::uint64_t{field} * 255 + max_ / 2) / max_);
  }

  bool Present() const { return max_ != 0; }

 private:
  std::uint32_t mask_;
  int shift_;
  std::uint32_t max_;
};

struct Channels {
  explicit Channels(const DibHeader& h)
      : red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]) {}

  std::uint32_t Pixel(std::uint32_t value) const {
    // Without an alpha mask Scale would return 0, which is fully transparent, so such pixels are
    // made opaque here.
    const std::uint32_t a = alpha.Present() ? alpha.Scale(value) : 0xFF;
    return (a << 24) | (red.Scale(value) << 16) | (green.Scale(value) << 8) | blue.Scale(value);
  }

  Channel red, green, blue, alpha;
};

void DecodeIndexedRow(const std::uint8_t* row, int bits, const std::vector<std::uint32_t>& palette,
                      std::uint32_t* out, int width) {
  const unsigned perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int x = 0; x < width; ++x) {
    // The leftmost pixel sits in the highest bits: at 4 bits per pixel, x = 0 shifts by 4 and x =
    // 1 by 0.
    const unsigned shift = 8 - bits * (x % perByte + 1);
    out[x] = palette[(row[x / perByte] >> shift) & mask];
  }
}

void DecodeMaskedRow(const std::uint8_t* row, int bits, const Channels& channels,
                     std::uint32_t* out, int width) {
  for (int x = 0; x < width; ++x) {
    std::uint32_t value;
    if (bits == 16) {
      value = row[2 * x] | (row[2 * x + 1] << 8);
    } else {
      const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      value = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
              (std::uint32_t{p[3]} << 24);
    }
    out[x] = channels.Pixel(value);
  }
}

void DecodeRgbRow(const std::uint8_t* row, std::uint32_t* out, int width) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four pixels from three words at a time: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
    for (; x + 4 <= width; x += 4) {
      std::uint32_t words[3];
      // Copied rather than read through a cast pointer, since a row need not start on a 4-byte
      // boundary.
      std::memcpy(words, row + 3 * static_cast<std::size_t>(x), sizeof words);
      out[x] = 0xFF000000u | (words[0] & 0xFFFFFFu);
      out[x + 1] = 0xFF000000u | (words[0] >> 24) | ((words[1] & 0xFFFFu) << 8);
      out[x + 2] = 0xFF000000u | (words[1] >> 16) | ((words[2] & 0xFFu) << 16);
      out[x + 3] = 0xFF000000u | (words[2] >> 8);
    }
  }
  // Finishes the up to three pixels left over, or does the whole row on other byte orders. A width
  // of 10 leaves two.
  for (; x < width; ++x) {
    const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
    out[x] = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
}

std::uint64_t LastRowBytes(std::int64_t width, int bitCount) {
  return (static_cast<std::uint64_t>(width) * bitCount + 7) / 8;
}

}  // namespace

// Ten pixels at 24 bits are 240 bits; (240 + 31) / 32 = 8 words, so 32 bytes, of which
// LastRowBytes counts 30.
std::uint64_t DibStride(std::int64_t width, int bitCount) {
  return (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
}

std::uint64_t DibRowBytesNeeded(const DibHeader& h) {
  // Three such rows need 2 * 32 + 30 = 94 bytes, not 96.
  return DibStride(h.width, h.bitCount) * (h.height - 1) + LastRowBytes(h.width, h.bitCount);
}

// The header is held by reference like the palette, so it must outlive the converter too; only the
// masks are copied.
DibRowConverter::DibRowConverter(const DibHeader& h, const std::vector<std::uint32_t>& palette)
    : h_(h), palette_(palette), rowBytes_(LastRowBytes(h.width, h.bitCount)), masks_(h.masks) {}

bool DibRowConverter::HasAlphaField() const {
  return h_.bitCount > 8 && h_.bitCount != 24 && Channel(masks_[3]).Present();
}

// keepAlpha matters only for 16 and 32 bits: 24-bit pixels are already opaque, and indexed ones
// take their alpha from the palette entry.
void DibRowConverter::Convert(const std::uint8_t* row, std::uint32_t* out, bool keepAlpha) const {
  if (h_.bitCount <= 8) {
    DecodeIndexedRow(row, h_.bitCount, palette_, out, h_.width);
  } else if (h_.bitCount == 24) {
    DecodeRgbRow(row, out, h_.width);
  } else {
    DecodeMaskedRow(row, h_.bitCount, Channels(h_), out, h_.width);
    if (!keepAlpha) {
      for (int x = 0; x < h_.width; ++x) out[x] |= 0xFF000000u;
    }
  }
}

void ApplyAndMaskRow(const std::uint8_t* maskRow, std::uint32_t* pixels, int width) {
  for (int x = 0; x < width; ++x) {
    // Bit 7 is the leftmost pixel, so x = 9 tests bit 6 of the second byte. Only alpha is cleared;
    // the colour stays.
    if ((maskRow[x / 8] >> (7 - x % 8)) & 1) pixels[x] &= 0x00FFFFFFu;
  }
}

}  // namespace forms
