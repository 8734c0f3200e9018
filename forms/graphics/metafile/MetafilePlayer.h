// Playing a parsed metafile's records onto a canvas, stretched to a destination rectangle.
#pragma once

#include "forms/graphics/Canvas.h"
#include "forms/graphics/metafile/MetafileDocument.h"

namespace forms::metafile {

// Draws every record; unknown records are skipped. Throws EInvalidGraphic for a record
// whose parameters do not fit it or for a file past the limits of MetafileLimits.h (the
// same records throw the same way whatever `dest` is, so a file played once at load time
// plays without errors later).
void PlayMetafile(const MetafileDocument& document, TCanvas& canvas, const TRect& dest);

// The players behind PlayMetafile.
class Playback;
void PlayWmfRecord(Playback& playback, std::size_t index);
void PlayEmfRecord(Playback& playback, std::size_t index);

}  // namespace forms::metafile
