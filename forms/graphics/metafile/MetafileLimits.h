// The bounds a metafile must stay within, so that a hostile file cannot hang or exhaust memory.
#pragma once

#include <cstdint>
#include <string>

#include "forms/Exceptions.h"

namespace forms::metafile {

// Real pictures stay far below these; a file beyond one is refused at load time.
inline constexpr std::size_t kMaxRecords = std::size_t{1} << 22;
// The object table has as many entries as the file's header asks for: at most 65535, as
// both headers hold the count in 16 bits. Records naming an index past it are ignored.
inline constexpr int kMaxSaveDepth = 1024;
// Points, characters and shapes in one playback: what the records make, whatever the size
// they are drawn at.
inline constexpr std::int64_t kMaxWork = std::int64_t{1} << 24;
// Declared pixels of all embedded bitmaps together.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 27;

// What drawing one picture may cost, in units of about one pixel written by a plain fill.
// Every record, object and canvas call is charged, shapes by the pixels they touch after
// clipping, so the cost follows the drawing time whatever the records ask for. A playback
// that reaches it stops there, keeping what it drew: even then a picture over a whole
// 1920x1080 screen is drawn in a fraction of a second.
inline constexpr std::int64_t kMaxDrawingCost = std::int64_t{1} << 28;

// Pixels of all pattern brushes one drawing makes: they live as long as the drawing may select
// them. A drawing that would make more stops there.
inline constexpr std::int64_t kMaxPatternPixels = std::int64_t{1} << 23;

// Thrown inside a playback whose drawing cost is spent; the player ends the playback there.
struct DrawingCostSpent {};

// Counts what one playback does: the records' own work (the same at every size; past its
// limits the picture is refused) and the drawing cost (past it the drawing stops).
class WorkBudget {
 public:
  // A budget that only checks the records (the playback at load time draws nothing) does not
  // count drawing.
  explicit WorkBudget(bool countsDrawing) : countsDrawing_(countsDrawing) {}

  void Spend(std::int64_t work) {
    work_ += work;
    if (work_ > kMaxWork) {
      throw EInvalidGraphic("metafile draws more than " + std::to_string(kMaxWork) +
                            " points, characters and shapes");
    }
  }
  void SpendPixels(std::int64_t pixels) {
    pixels_ += pixels;
    if (pixels_ > kMaxBitmapPixels) {
      throw EInvalidGraphic("metafile embeds bitmaps of more than " +
                            std::to_string(kMaxBitmapPixels) + " pixels in all");
    }
  }
  // Charged before the drawing it pays for, so the drawing that would pass the limit is
  // never done.
  void Charge(std::int64_t cost) {
    if (!countsDrawing_) return;
    cost_ += cost;
    if (cost_ > kMaxDrawingCost) throw DrawingCostSpent{};
  }
  void ChargePattern(std::int64_t pixels) {
    patternPixels_ += pixels;
    if (patternPixels_ > kMaxPatternPixels) throw DrawingCostSpent{};
  }
  bool CountsDrawing() const { return countsDrawing_; }
  std::int64_t Cost() const { return cost_; }

 private:
  bool countsDrawing_;
  std::int64_t work_ = 0;
  std::int64_t pixels_ = 0;
  std::int64_t cost_ = 0;
  std::int64_t patternPixels_ = 0;
};

}  // namespace forms::metafile
