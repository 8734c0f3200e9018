// A picture decoded on a helper thread, top row first: its first rows can be drawn while the
// decoder is still at work on the rows below them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "forms/graphics/Raster.h"

namespace forms {

// What writes a raster's rows, a few at a time, from the top down (or from the bottom up).
class RowDecoder {
 public:
  virtual ~RowDecoder() = default;
  // Writes rows from `firstRow` on (at least one, while rows are left) and returns the row
  // after the last one written. Throws when the rest of the data cannot be decoded. Rows are
  // counted in the order the decoder writes them: from the bottom when it writes bottom first.
  virtual int DecodeRows(Raster& raster, int firstRow) = 0;
  // Whether the rows are written top row first, so that each becomes final as it is written.
  // Rows written bottom first (a picture stored upside down) become final all together, once
  // the last of them is written.
  virtual bool TopRowFirst() const { return true; }
  // Asks a decoder busy in a long step before its rows (a progressive JPEG's scans, seconds for
  // a large file) to end it soon: DecodeRows then throws. Called on another thread than
  // DecodeRows, while it may run.
  virtual void Stop() {}
};

// Rows a decoder could not write (its data failed after the picture's set-up): mid grey, as a
// decoder shows a picture whose data ends early.
inline constexpr std::uint32_t kUndecodedPixel = 0xFF808080u;

class RasterDecoding {
 public:
  // Starts `decoder` on `raster` (its size set, its pixels allocated and not yet written) on a
  // helper thread; where no thread can be started, decodes it all here and now.
  RasterDecoding(std::shared_ptr<Raster> raster, std::unique_ptr<RowDecoder> decoder);
  // Stops the decoder at its next rows (or in a long step, RowDecoder::Stop) and waits for
  // it: a picture dropped before its decoding ended costs no more than a few rows.
  ~RasterDecoding();
  RasterDecoding(const RasterDecoding&) = delete;
  RasterDecoding& operator=(const RasterDecoding&) = delete;

  // Waits until at least the first `rows` rows are final (all of them, if `rows` is more) and
  // returns how many are; WaitForRows(0) only asks. Every row is final once the decoding has
  // ended, also when its data failed: the rows it could not decode are kUndecodedPixel.
  int WaitForRows(int rows) const;
  void WaitUntilDecoded() const { WaitForRows(height_); }
  // The same, waiting at most `most`: for a waiter that must be able to give up.
  int WaitForRowsAtMost(int rows, std::chrono::milliseconds most) const;

 private:
  void Run();
  void Publish(int finalRows);

  std::shared_ptr<Raster> raster_;
  std::unique_ptr<RowDecoder> decoder_;  // reset under mutex_ once the decoding has ended
  const int height_;
  mutable std::mutex mutex_;
  mutable std::condition_variable rowsChanged_;
  int finalRows_ = 0;  // guarded by mutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it starts once everything above exists
};

// A picture as a decoder hands it over: its raster, whole or still being written by
// `decoding` (its size and transparency set before), and the picture's own size, which the
// raster may be smaller than (empty: the raster's).
struct DecodedRaster {
  std::shared_ptr<const Raster> raster;
  std::shared_ptr<const RasterDecoding> decoding;
  Size size;
};

}  // namespace forms
