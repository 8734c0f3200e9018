// Blocks held as the coefficients a reduced scale reads plus a bit for each non-zero one, and
// handed back whole.
#include "forms/graphics/codecs/KeptCoefficients.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace forms::jpeg {
namespace {

// Packs 8 x 8 coefficient blocks into records of one 64-bit non-zero mask followed by the
// coefficients a reduced output reads, and rebuilds blocks from them. The constructor fixes the
// list of kept positions once, from the output's size along each side. Storing and loading both
// follow that list, so a record must be loaded by an object built for the same sizes as the one
// that stored it. Values left out come back from the mask alone, as 0 or 1.
bool ReadAlongSide(int side, int frequency) {
  if (side >= DCTSIZE) return true;
  if (side == 2) return frequency == 0 || frequency % 2 == 1;
  if (side == 4) return frequency != 4;
  return frequency < side;
}

// For each byte of non-zero bits, the eight coefficients it stands for: 1 where a bit is set.
using EightCoefficients = std::array<JCOEF, 8>;
// Lets a block be rebuilt eight coefficients per copy: the byte 5 (bits 0 and 2) gives 1, 0, 1, 0,
// 0, 0, 0, 0.
constexpr std::array<EightCoefficients, 256> kOnesForBits = [] {
  std::array<EightCoefficients, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int i = 0; i < 8; ++i) table[bits][i] = static_cast<JCOEF>((bits >> i) & 1);
  }
  return table;
}();

std::uint64_t NonZeroBits(const JCOEF* block) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t bits = 0;
  for (int i = 0; i < DCTSIZE2; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    // Each comparison gives 0 or -1, which signed saturation keeps intact, so 16 results fit in 16
    // bytes, in coefficient order.
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
    // The inversion also sets the bits above the low 16; unmasked, they would mark later
    // coefficients as non-zero.
    bits |= static_cast<std::uint64_t>(~_mm_movemask_epi8(zeros) & 0xFFFF) << i;
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < DCTSIZE2; ++i) bits |= static_cast<std::uint64_t>(block[i] != 0) << i;
  return bits;
#endif
}

}  // namespace

KeptCoefficients::KeptCoefficients(int across, int down) {
  for (int row = 0; row < DCTSIZE; ++row) {
    for (int column = 0; column < DCTSIZE; ++column) {
      if (!ReadAlongSide(down, row) || !ReadAlongSide(across, column)) continue;
      const int position = row * DCTSIZE + column;
      keptBits_ |= std::uint64_t{1} << position;
      positions_[count_++] = static_cast<std::uint8_t>(position);
    }
  }
  // Records are not padded: they are only ever copied in and out.
  recordBytes_ = sizeof(std::uint64_t) + sizeof(JCOEF) * count_;
}

void KeptCoefficients::Store(const JBLOCK* blocks, std::size_t count,
                             unsigned char* records) const {
  for (std::size_t i = 0; i < count; ++i) StoreOne(blocks[i], records + i * recordBytes_);
}

void KeptCoefficients::Load(const unsigned char* records, std::size_t count, JBLOCK* blocks) const {
  for (std::size_t i = 0; i < count; ++i) LoadOne(records + i * recordBytes_, blocks[i]);
}

void KeptCoefficients::StoreOne(const JCOEF* block, unsigned char* record) const {
  const std::uint64_t bits = NonZeroBits(block);
  std::memcpy(record, &bits, sizeof bits);
  auto* kept = record + sizeof bits;
  for (int i = 0; i < count_; ++i) {
    std::memcpy(kept + i * sizeof(JCOEF), block + positions_[i], sizeof(JCOEF));
  }
}

void KeptCoefficients::LoadOne(const unsigned char* record, JCOEF* block) const {
  std::uint64_t bits;
  std::memcpy(&bits, record, sizeof bits);
  // Kept positions are masked out here, so the loop writes 0 there until their true values are
  // copied in.
  const std::uint64_t others = bits & ~keptBits_;
  for (int i = 0; i < DCTSIZE2 / 8; ++i) {
    std::memcpy(block + i * 8, kOnesForBits[(others >> (i * 8)) & 0xFF].data(),
                sizeof(EightCoefficients));
  }
  // Only valid after the loop, which has already overwritten all 64 coefficients with zeros.
  if (bits == 0) return;  // kept ones are zero too
  const auto* kept = record + sizeof bits;
  for (int i = 0; i < count_; ++i) {
    std::memcpy(block + positions_[i], kept + i * sizeof(JCOEF), sizeof(JCOEF));
  }
}

}  // namespace forms::jpeg
