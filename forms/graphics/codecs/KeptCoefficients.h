// A block of coefficients held as only what a reduced-size output needs of it.
//
// Shown at a reduced scale, a block's inverse transform reads a few of its 64 coefficients: the
// low frequencies, N x N of them for an N x N output. The others only matter while the file's
// later scans are read, and there only whether each is zero: a refining scan codes one more
// bit for every coefficient already non-zero and skips the zero ones. So a block is held as
// the coefficients the output reads and one bit for each of the 64 (non-zero or not); when the
// block is handed back to the decoder, a coefficient it does not keep reads as 1 where it was
// non-zero and as 0 where it was zero, which decodes every later scan as the true values would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// jpeglib.h uses FILE and size_t without declaring them: it must come after <cstdio>.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace forms::jpeg {

class KeptCoefficients {
 public:
  // What an output of `across` x `down` pixels per block reads, as libjpeg's inverse transforms
  // of those sizes do: the first N frequencies along a side of N pixels, except sides of 2
  // (frequencies 0, 1, 3, 5 and 7) and 4 (all but 4), whose transforms take the odd
  // frequencies too, and all 8 from 8 on.
  KeptCoefficients() = default;
  KeptCoefficients(int across, int down);

  // Bytes of one held block: the bits, then the kept coefficients.
  std::size_t RecordBytes() const { return recordBytes_; }

  // Whether holding blocks this way saves memory worth the copying: at most half a whole block.
  bool Worthwhile() const { return recordBytes_ <= sizeof(JBLOCK) / 2; }
  // Whether it saves memory at all (at 4/8: 106 bytes instead of 128).
  bool Smaller() const { return recordBytes_ < sizeof(JBLOCK); }

  // Holds `count` blocks in as many records, one after the other, and back.
  void Store(const JBLOCK* blocks, std::size_t count, unsigned char* records) const;
  void Load(const unsigned char* records, std::size_t count, JBLOCK* blocks) const;

 private:
  void StoreOne(const JCOEF* block, unsigned char* record) const;
  void LoadOne(const unsigned char* record, JCOEF* block) const;

  std::uint64_t keptBits_ = 0;  // bit p for natural position p
  int count_ = 0;
  std::uint8_t positions_[DCTSIZE2] = {};  // the kept ones, in natural order
  std::size_t recordBytes_ = 0;
};

}  // namespace forms::jpeg
