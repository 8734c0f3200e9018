// Test helper: makes JPEG files in memory with libjpeg's compressor.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "forms/graphics/Raster.h"

namespace forms::test {

// How the samples are stored in the file.
enum class JpegColour {
  kGrey,   // one component; the pixels' luminance
  kYCbCr,  // the usual photo encoding
  kRgb,    // three components without colour transform (Adobe marker, transform 0)
  kCmyk,   // four inks; with `adobeMarker` stored inverted, as Photoshop does
  kYcck,   // inverted CMYK transformed to YCC plus K (Adobe marker, transform 2)
};

// Chroma subsampling of YCbCr and YCCK files (ignored for the others): k422 halves the colour
// across, k440 down, k420 both ways.
enum class JpegSampling { k444, k422, k440, k420 };

struct JpegOptions {
  JpegColour colour = JpegColour::kYCbCr;
  JpegSampling sampling = JpegSampling::k420;
  bool progressive = false;
  bool arithmetic = false;  // arithmetic instead of Huffman coding
  int quality = 90;
  // Only for kCmyk: false writes plain (non-inverted) inks and no Adobe marker.
  bool adobeMarker = true;
};

// The colour of each pixel as 0x00RRGGBB (the top byte is ignored).
using PixelSource = std::function<std::uint32_t(int x, int y)>;

// Encodes a width x height picture; throws std::runtime_error if libjpeg refuses.
std::vector<std::uint8_t> WriteJpeg(int width, int height, const PixelSource& pixel,
                                    const JpegOptions& options = {});
std::vector<std::uint8_t> WriteJpeg(const Raster& raster, const JpegOptions& options = {});

// Four flat quadrants split at the middle of a width x height picture.
PixelSource Quadrants(int width, int height, std::uint32_t topLeft, std::uint32_t topRight,
                      std::uint32_t bottomLeft, std::uint32_t bottomRight);

// Smooth gradients with edges and a little grain: compresses and decodes like a photo.
PixelSource PhotoLike(int width, int height);

}  // namespace forms::test
