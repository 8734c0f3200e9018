// A JPEG decoding started before the application is up: the toolkit's start and a large
// photo's decoding then run side by side instead of one after the other.
#pragma once

#include <optional>
#include <string>

#include "forms/graphics/codecs/JpegDecoder.h"

namespace forms {

// Starts reading and decoding `fileName` on a helper thread, at the smallest scale that
// still covers `cover`; the file's stamp is taken here, before the helper reads it. Drops a
// prefetch started before. Never raises: a file that cannot be read, a malformed header or
// an empty cover leave nothing to take over, and the load that follows reads the file again
// and raises what it raises.
void StartJpegPrefetch(std::string fileName, Size cover);

// The prefetched decoding, if it is of `fileName`, the file has not changed since the
// prefetch started, and it was started for `cover`; waits for the helper's set-up, not for the
// decoding. A prefetch is taken once: after this call, whatever it returned, none is left.
std::optional<StartedJpegDecoding> TakeJpegPrefetch(const std::string& fileName, Size cover);

// Stops a prefetch nobody took over and frees what it holds.
void DropJpegPrefetch();

}  // namespace forms
