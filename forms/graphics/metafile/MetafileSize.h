// The picture size in pixels that a metafile's frame gives.
#pragma once

#include "forms/graphics/Raster.h"

namespace forms::metafile {

// Rounds a size at 96 dots per inch to whole pixels, shrunk (proportions kept) to at most
// kMaxPicturePixels. Throws EInvalidGraphic for an empty or non-finite size.
Size PixelSizeOf(double width, double height);

}  // namespace forms::metafile
