// The record loop shared by both kinds of metafile.
#include "forms/graphics/metafile/MetafilePlayer.h"

#include "forms/graphics/metafile/Playback.h"

namespace forms::metafile {

void PlayMetafile(const MetafileDocument& document, TCanvas& canvas, const TRect& dest) {
  Playback playback(document, canvas, dest);
  const bool wmf = document.kind == MetafileKind::Wmf;
  for (std::size_t i = 0; i < document.records.size(); ++i) {
    if (wmf) {
      PlayWmfRecord(playback, i);
    } else {
      PlayEmfRecord(playback, i);
    }
  }
}

}  // namespace forms::metafile
