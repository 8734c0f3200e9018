// The C-style layer around libjpeg's decompressor: every setjmp/longjmp lives behind it.
#pragma once

#include <atomic>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// jpeglib.h uses FILE and size_t without declaring them: it must come after <cstdio>.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "forms/graphics/codecs/JpegCoefficients.h"

namespace forms {
class ByteSource;
}

namespace forms::jpeg {

// The most memory libjpeg may use for its whole-image buffers: the coefficients of a
// progressive or multi-scan file (kept in large buffers), which it must hold for the whole
// picture before the first row comes out. Shown at its own size, a block takes 128 bytes; shown
// at a reduced scale, only what that scale reads of it (10 bytes at 1/8, 26 at 3/8, 58 at 2/8 and
// 5/8, 106 at 4/8 where the arrays would not fit otherwise; see KeptCoefficients). 192 MiB: with
// the toolkit and the screen-sized raster beside them, a progressive picture costs at most about
// 240 MB. On a full-HD screen, a 24-megapixel 4:4:4 photo (3/8) takes 29 MiB, an 8192 x 8192
// 4:4:4 one (2/8) 176 MiB, a 108-megapixel 4:2:0 one (2/8, its colour at 4/8) 182 MiB and a
// 200-megapixel 4:2:0 one (1/8) 120 MiB; a 108-megapixel 4:4:4 one would need 283 MiB. A file
// asking for more fails ("Backing store not supported") before anything is allocated.
inline constexpr long kMaxMemory = 192L * 1024 * 1024;

// Limits on the scans of a progressive (or multi-scan) file. Each scan walks every block of
// its components again, even when it carries next to no data, so a hostile file with
// thousands of tiny scans would take minutes on a large picture. Ordinary progressive files
// have about ten scans and walk each block about six times. kMaxScans is the limit
// libjpeg-turbo's own TurboJPEG interface uses; kMaxBlockPasses bounds the work of a large
// picture to a few full decodes.
inline constexpr int kMaxScans = 500;
inline constexpr int kMaxBlockPasses = 20;

// The file's bytes are handed to libjpeg this many at a time.
inline constexpr std::size_t kInputBytes = 16 * 1024;

// libjpeg's state plus what the callbacks record. It must not move once Open() has run (the
// callbacks find it through the decompressor), and it holds only trivially destructible
// members, so a longjmp may leave any frame that holds it. Start from a value-initialised
// (all-zero) session.
struct Session {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int scanSeen;                     // the scan whose blocks were last counted
  unsigned long long blocksWalked;  // blocks of all scans seen so far
  unsigned long long blockBudget;   // kMaxBlockPasses x the blocks of the picture
  ByteSource* file;                 // where libjpeg's input comes from
  std::uint64_t fileOffset;         // the next byte of it to hand over
  jpeg_source_mgr input;
  JOCTET inputBuffer[kInputBytes];
  CoefficientArrays coefficients;   // a progressive or multi-scan file's, in large buffers
  std::atomic<bool> stopRequested;  // set from another thread: ReadScans ends early
};

// Each step returns false when libjpeg raised an error; `session.message` then says why.
// Open() creates the decompressor on `file` (which must outlive the session) and reads the
// header; the file is read kInputBytes at a time as libjpeg asks for more. A file that ends
// early ends the data (what follows comes out grey); a file found shorter than it was when
// opened, or a read that fails, is an error. Close() must follow, whatever Open() returned.
bool Open(Session& session, ByteSource& file);

// Sets the output scale to numerator/8 and computes the output size into
// info.output_width/output_height.
bool CalcOutputSize(Session& session, unsigned numerator);

// Starts decompression at numerator/8 scale into `space` (4 bytes per pixel): sets up libjpeg
// and allocates what it holds for the picture (the coefficient arrays of a progressive or
// multi-scan file, whose limit is checked here), without reading the image data.
bool Start(Session& session, unsigned numerator, J_COLOR_SPACE space);

// Reads a progressive or multi-scan file's scans, all of them (the picture is not shown scan
// by scan), and sets up the output; nothing for a single-scan file. Must come between Start
// and the first ReadRows: it takes as long as the file's entropy decoding, so it runs where
// the rows are decoded, not where the picture is set up. Fails soon after stopRequested is
// set (from any thread).
bool ReadScans(Session& session);

// Reads the rows from the next one up to (not including) `endRow` into `pixels`, the next row
// first, the rows `stride` bytes apart. Rows the data does not cover come out
// as libjpeg fills them (grey); that is not an error.
bool ReadRows(Session& session, std::uint8_t* pixels, std::size_t stride, unsigned endRow);

// Releases libjpeg's state; safe to call more than once.
void Close(Session& session);

}  // namespace forms::jpeg
