// The coefficient arrays libjpeg keeps for a whole progressive (or multi-scan) picture, held
// in the library's large buffers instead of libjpeg's own heap blocks.
//
// Every scan of such a file walks all of these arrays again (137 MiB for a 24-megapixel 4:4:4
// photo held whole). In small pages that is tens of thousands of page faults and TLB misses,
// which cost more than the entropy decoding itself; a large buffer is placed on whole large
// pages where the system gives them and comes already zeroed, so libjpeg's clearing of each
// row before its first use costs nothing more. Where the picture is shown at a reduced scale,
// each block is held as what that scale reads of it (KeptCoefficients): half the memory
// or less (a fifth at 3/8), and as much less for the system to find and clear.
#pragma once

#include <cstddef>
#include <cstdio>

// jpeglib.h uses FILE and size_t without declaring them: it must come after <cstdio>.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "forms/graphics/codecs/KeptCoefficients.h"

namespace forms::jpeg {

// A row of a window of kept blocks (below): which row of the array it holds, if any yet, and
// whether libjpeg may have changed it.
struct WindowSlot {
  JDIMENSION row;
  bool changed;
};

// One component's array: its rows of blocks, one block after another in a single buffer, each
// block whole or, at a reduced scale, as what the scale keeps of it.
struct CoefficientArray {
  unsigned char* records;   // the buffer, null until the arrays are realised
  std::size_t recordBytes;  // of one block: sizeof(JBLOCK) where blocks are held whole
  std::size_t bytes;        // the buffer's size
  JDIMENSION rowCount;      // rows of blocks
  JDIMENSION blocksPerRow;
  JDIMENSION maxAccess;  // the most rows libjpeg asks for at once
  // Whole blocks: a pointer to each row's first block. Kept ones: the rows handed out last,
  // which point into `window`.
  JBLOCKARRAY rows;
  KeptCoefficients kept;  // what a block keeps, where blocks are not held whole
  // Kept blocks are handed out whole from maxAccess rows of blocks; row r goes to the window's
  // row r % maxAccess; a changed row is written back to the buffer when another row takes its
  // place.
  JBLOCKROW window;
  WindowSlot* slots;  // one for each of the window's rows
  char* releasedTo;   // the rows before this, read for the last time, were given back
};

// The arrays of one decompressor and the memory manager's methods they replace. Plain data:
// it lives in the session, which a longjmp may leave. Start from a value-initialised one.
struct CoefficientArrays {
  CoefficientArray arrays[MAX_COMPONENTS];
  int count;
  std::size_t limit;  // the most all arrays together may take
  // The whole input is read: the output pass reads each array once, top to bottom, and the
  // rows above the first one it asks for are given back to the system as it goes.
  bool inputRead;
  // libjpeg's own methods, which the replacements call on for what is not theirs.
  void (*realize)(j_common_ptr);
  void (*freePool)(j_common_ptr, int);
  void (*selfDestruct)(j_common_ptr);
};

struct Session;

// Makes the session's decompressor, just created, keep its whole-picture coefficient arrays
// in large buffers (`session.coefficients`). The arrays together may take at most `limit`
// bytes: a file that needs more fails, before anything is allocated, with libjpeg's own error
// for a picture that does not fit its memory ("Backing store not supported").
void KeepCoefficientsInLargeBuffers(Session& session, std::size_t limit);

}  // namespace forms::jpeg
