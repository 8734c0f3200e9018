// The record loop shared by both kinds of metafile.
#include "forms/graphics/metafile/MetafilePlayer.h"

#include "forms/graphics/metafile/NullCanvas.h"
#include "forms/graphics/metafile/Playback.h"

namespace forms::metafile {
namespace {

// A record's own cost: reading it and changing the state it changes.
constexpr std::int64_t kRecordCost = 16;
// How often a drawing asks whether its canvas is still wanted.
constexpr std::size_t kRecordsBetweenChecks = 64;

void PlayRecords(Playback& playback, const MetafileDocument& document, const TCanvas& canvas,
                 PlaybackReport& report) {
  const bool wmf = document.kind == MetafileKind::Wmf;
  for (std::size_t i = 0; i < document.records.size(); ++i) {
    if (i % kRecordsBetweenChecks == 0 && canvas.Cancelled()) {
      report.stopped = true;
      return;
    }
    playback.Budget().Charge(kRecordCost);
    if (wmf) {
      PlayWmfRecord(playback, i);
    } else {
      PlayEmfRecord(playback, i);
    }
  }
}

}  // namespace

void CheckMetafile(const MetafileDocument& document) {
  NullCanvas canvas;
  Playback playback(document, canvas, {0, 0, document.pixelSize.width, document.pixelSize.height},
                    false);
  PlaybackReport report;
  PlayRecords(playback, document, canvas, report);
}

PlaybackReport PlayMetafile(const MetafileDocument& document, TCanvas& canvas, const TRect& dest) {
  Playback playback(document, canvas, dest, true);
  PlaybackReport report;
  try {
    PlayRecords(playback, document, canvas, report);
  } catch (const DrawingCostSpent&) {
    report.stopped = true;
  }
  report.cost = playback.Budget().Cost();
  return report;
}

}  // namespace forms::metafile
