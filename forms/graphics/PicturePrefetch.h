// A picture file's decoding started before the application is up: the toolkit's start and a
// large picture's decoding then run side by side instead of one after the other.
#pragma once

#include <optional>
#include <string>

#include "forms/graphics/PictureFiles.h"

namespace forms {

// Starts `start` on `fileName` on a helper thread, for a raster of at most `cover`; the file's
// stamp is taken here, before the helper reads it. Drops a prefetch started before. Never
// raises: a file that cannot be read, a refused header or an empty cover leave nothing to take
// over, and the load that follows reads the file again and raises what it raises.
void StartPicturePrefetch(std::string fileName, Size cover, PictureFileStart start);

// The prefetched decoding, if it is of `fileName`, was started by `start` for `cover` and the
// file has not changed since; waits for the helper's set-up, not for the decoding. A prefetch
// is taken once: after this call, whatever it returned, none is left.
std::optional<DecodedRaster> TakePicturePrefetch(const std::string& fileName, Size cover,
                                                 PictureFileStart start);

// Takes over the prefetch that matches (TakePicturePrefetch), else starts `start` here.
DecodedRaster TakePrefetchOrStart(const std::string& fileName, Size cover, PictureFileStart start);

// Stops a prefetch nobody took over and frees what it holds.
void DropPicturePrefetch();

}  // namespace forms
