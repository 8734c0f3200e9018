// Playing a parsed metafile's records onto a canvas, stretched to a destination rectangle.
#pragma once

#include <cstdint>

#include "forms/graphics/Canvas.h"
#include "forms/graphics/metafile/MetafileDocument.h"

namespace forms::metafile {

// Only checks the records: draws nothing, decodes no bitmap, reads each bitmap's header once
// for the drawings after it. Throws EInvalidGraphic for a record whose parameters do not fit
// it or for a file past the limits of MetafileLimits.h. A document is checked once, before it
// is drawn or shared.
void CheckMetafile(const MetafileDocument& document);

// How a drawing went: its cost (see kMaxDrawingCost) and whether it stopped early, because
// the cost was spent or the canvas was given up.
struct PlaybackReport {
  std::int64_t cost = 0;
  bool stopped = false;
};

// Draws every record of a checked document; unknown records are skipped. The records that
// passed the check draw without errors at any size; past the drawing cost the drawing stops,
// keeping what it drew. Documents that are not changed may be drawn on several threads at once.
PlaybackReport PlayMetafile(const MetafileDocument& document, TCanvas& canvas, const TRect& dest);

// The players behind PlayMetafile.
class Playback;
void PlayWmfRecord(Playback& playback, std::size_t index);
void PlayEmfRecord(Playback& playback, std::size_t index);

}  // namespace forms::metafile
